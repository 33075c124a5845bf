// Requests through a real tinyproxy named by http_proxy / https_proxy: the connection check, the
// resolver request, a page resolution with the real extractor, a transfer with a dropped
// connection and its resume, and the helper update all reach the local servers through the
// proxy (its log shows them); hosts in no_proxy go direct; a proxy that is down or wants
// credentials is named in the failure.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include "ReleaseFixture.h"
#include "Tinyproxy.h"
#include "download/resolve/BuiltinResolver.h"
#include "download/resolve/ResolverClient.h"
#include "download/transfer/HttpGetFile.h"
#include "helpers/HelperLookup.h"
#include "helpers/HelperUpdater.h"
#include "platform/Proxy.h"
#include "shell/TXNetDetect.h"
#include "support/LocalHttpServer.h"
#include "support/ManualTimer.h"
#include "support/RkTest.h"

using rktest::HttpRequest;
using rktest::HttpResponse;
using rktest::LocalHttpServer;
using rktest::Tinyproxy;

namespace {

constexpr int kWait = 30000;
constexpr const char* kVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                      "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Sets the proxy variables (the extractor inherits them) and installs the factory from them,
// as each program does at its start.
void useProxy(const QString& proxy, const QString& noProxy = {}) {
  for (const char* name : kVariables) qunsetenv(name);
  if (!proxy.isEmpty()) {
    qputenv("http_proxy", proxy.toUtf8());
    qputenv("https_proxy", proxy.toUtf8());
  }
  if (!noProxy.isEmpty()) qputenv("no_proxy", noProxy.toUtf8());
  platform::InstallProxyFactory();
}

QByteArray bodyOf(int size) {
  QByteArray b(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) b[i] = char(i * 13 % 251);
  return b;
}

struct TransferResult {
  bool ok = false;
  QString reason;
  int retries = 0;
};

// Runs a transfer to its end, ticking each wait between tries by hand.
TransferResult runTransfer(const QString& url, const QString& file) {
  download::HttpGetFile transfer;
  transfer.setTimers(rktest::ManualTimers());
  transfer.setURL(url);
  transfer.setFileName(file);
  TransferResult result;
  bool ended = false;
  QObject::connect(&transfer, &download::HttpGetFile::doneFile, [&] { ended = result.ok = true; });
  QObject::connect(&transfer, &download::HttpGetFile::failed, [&](const QString& reason, bool) {
    ended = true;
    result.reason = reason;
  });
  transfer.start();
  for (int i = 0; i <= download::HttpGetFile::kMaxRetries + 1 && !ended; ++i) {
    if (!QTest::qWaitFor(
            [&] { return ended || (transfer.retryTimer() && transfer.retryTimer()->isActive()); },
            kWait))
      break;
    if (!ended) rktest::manual(*transfer.retryTimer()).tick();
  }
  result.retries = transfer.retries();
  if (!ended) result.reason = "no end";
  return result;
}

// A file server on 127.0.0.1 over TLS, its certificate made for the test and trusted by it.
class TlsFileServer {
 public:
  explicit TlsFileServer(QByteArray body) : body_(std::move(body)) {
    const QString dir = rktest::homeDir();
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                              "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj",
                              "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                              dir + "/tls.key", "-out", dir + "/tls.crt"});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return;
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(dir + "/tls.crt");
    const QSslKey key(rktest::readFile(dir + "/tls.key"), QSsl::Ec);
    if (certs.isEmpty() || key.isNull()) return;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certs.first());
    config.setPrivateKey(key);
    server_.setSslConfiguration(config);
    QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    trusted.addCaCertificate(certs.first());
    QSslConfiguration::setDefaultConfiguration(trusted);
    QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, &server_, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          request_ += s->readAll();
          if (!request_.contains("\r\n\r\n")) return;
          ++requests;
          s->write("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " +
                   QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
          s->disconnectFromHost();
        });
      }
    });
    ready_ = server_.listen(QHostAddress::LocalHost);
  }
  bool ready() const { return ready_; }
  quint16 port() const { return server_.serverPort(); }
  int requests = 0;

 private:
  QSslServer server_;
  QByteArray body_;
  QByteArray request_;
  bool ready_ = false;
};

}  // namespace

class TestNetworkProxy : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanup();
  void cleanupTestCase();
  void connectionCheck();
  void resolverRequest();
  void pageResolutionWithTheExtractor();
  void transferDropAndResume_data();
  void transferDropAndResume();
  void transferOverHttpsTunnels();
  void helperUpdate();
  void proxyNamedInFailures_data();
  void proxyNamedInFailures();

 private:
  helpers::UpdateOutcome runUpdate(rktest::ReleaseServer& server);
  QString resolveWith(const QString& what, const QString& address, bool* found);

  std::unique_ptr<rktest::SigningKey> release_;
};

void TestNetworkProxy::initTestCase() {
  release_ = std::make_unique<rktest::SigningKey>("release");
  qunsetenv("RK_EXTRACTOR");
}

void TestNetworkProxy::cleanup() {
  useProxy({});
  // An updated stand-in extractor would answer every later resolution.
  QDir(helpers::HelpersFolder()).removeRecursively();
}

void TestNetworkProxy::cleanupTestCase() { release_.reset(); }

void TestNetworkProxy::connectionCheck() {
  Tinyproxy proxy;
  QVERIFY2(proxy.error().isEmpty(), qPrintable(proxy.error()));
  LocalHttpServer server([](const HttpRequest&) { return HttpResponse{204, {}}; });
  useProxy(proxy.address());
  qputenv("RK_CONNECTION_CHECK_ADDRESS", (server.base() + "generate_204").toUtf8());
  shell::TXNetDetect detect;
  QSignalSpy report(&detect, &shell::TXNetDetect::OnConnectionStatus);
  QVERIFY(report.wait(kWait));
  QCOMPARE(report.first().value(0).toBool(), true);
  QCOMPARE(proxy.requestsTo(server.port()), 1);
  QCOMPARE(server.requests().size(), 1);
}

void TestNetworkProxy::resolverRequest() {
  Tinyproxy proxy;
  QVERIFY2(proxy.error().isEmpty(), qPrintable(proxy.error()));
  LocalHttpServer server([](const HttpRequest& r) {
    return r.url().path() == "/getvideourl.php"
               ? HttpResponse{200,
                              "<VideoURLMP4>http://media.example/v.mp4</VideoURLMP4>"
                              "<VideoName>Sea</VideoName>"}
               : HttpResponse{404, {}};
  });
  useProxy(proxy.address());
  download::ResolverClient client;
  client.setBase(server.base());
  download::ResolverValues values;
  QString message;
  QVERIFY2(client.Resolve("http://site.example/watch?v=1", &values, &message), qPrintable(message));
  QCOMPARE(values.MP4, QString("http://media.example/v.mp4"));
  QCOMPARE(values.Title, QString("Sea"));
  QCOMPARE(proxy.requestsTo(server.port()), 1);
}

// The built-in resolver: its own page read goes through the factory, the real extractor through
// the variables it inherits; both reach the page by the proxy.
void TestNetworkProxy::pageResolutionWithTheExtractor() {
  Tinyproxy proxy;
  QVERIFY2(proxy.error().isEmpty(), qPrintable(proxy.error()));
  LocalHttpServer server([](const HttpRequest& r) {
    if (r.url().path() == "/watch") {
      HttpResponse page{200,
                        "<!DOCTYPE html><html><head><title>Harbour</title></head><body>"
                        "<video src=\"/harbour.mp4\"></video></body></html>"};
      page.contentType = "text/html; charset=utf-8";
      return page;
    }
    HttpResponse media{200, bodyOf(20000)};
    media.contentType = "video/mp4";
    return media;
  });
  useProxy(proxy.address());
  download::BuiltinResolver resolver;
  const download::Resolution r = resolver.ResolveAndWait(server.base() + "watch");
  QVERIFY2(r.Found, qPrintable(r.Reason));
  QCOMPARE(r.Values.MP4, server.base() + "harbour.mp4");
  // The resolver's own page read and the extractor's, both by the proxy.
  QVERIFY2(proxy.requestsTo(server.port()) >= 2, qPrintable(proxy.log()));
  QCOMPARE(proxy.requestsTo(server.port()), server.requests().size());
}

void TestNetworkProxy::transferDropAndResume_data() {
  QTest::addColumn<QString>("credentials");  // the proxy's user:password, in its address too
  QTest::addColumn<bool>("exempt");          // no_proxy names the media host
  QTest::newRow("through the proxy") << "" << false;
  QTest::newRow("through a proxy with a password") << "clip:s3cr.t" << false;
  QTest::newRow("host in no_proxy goes direct") << "" << true;
}

// The media server drops the first answer at 40 %; the next try continues the file with Range
// through the proxy.
void TestNetworkProxy::transferDropAndResume() {
  QFETCH(QString, credentials);
  QFETCH(bool, exempt);
  const QString user = credentials.section(':', 0, 0);
  const QString password = credentials.section(':', 1);
  // CONNECT to 443 alone, as the shipped configuration: plain HTTP must be a proxy request.
  Tinyproxy proxy({{443}, user, password});
  QVERIFY2(proxy.error().isEmpty(), qPrintable(proxy.error()));
  const QByteArray body = bodyOf(300000);
  LocalHttpServer server;
  server.setHandler([&](const HttpRequest& r) {
    const bool first = server.requests().size() == 1;
    return LocalHttpServer::FileAnswer(r, body, "\"v1\"", first ? body.size() * 4 / 10 : -1);
  });
  const QString encoded =
      credentials.isEmpty()
          ? QString()
          : user + ':' + QString::fromLatin1(QUrl::toPercentEncoding(password, {}, "."));
  useProxy(proxy.address(encoded), exempt ? "localhost, 127.0.0.1" : "");

  const QString file = rktest::homeDir() + "/proxied.mp4";
  QFile::remove(file);
  const TransferResult result = runTransfer(server.base() + "clip.mp4", file);
  QVERIFY2(result.ok, qPrintable(result.reason));
  QCOMPARE(result.retries, 1);
  QCOMPARE(rktest::readFile(file), body);
  QCOMPARE(server.requests().size(), 2);
  QVERIFY(server.requests()[1].headers.value("range").startsWith("bytes="));
  QCOMPARE(server.requests()[1].headers.value("range"),
           "bytes=" + QByteArray::number(body.size() * 4 / 10) + "-");
  QCOMPARE(proxy.requestsTo(server.port()), exempt ? 0 : 2);
  // The proxy's credentials are for the proxy alone.
  QVERIFY(!server.requests()[0].headers.contains("proxy-authorization"));
}

// HTTPS goes through CONNECT, which this proxy allows to the server's port alone.
void TestNetworkProxy::transferOverHttpsTunnels() {
  const QByteArray body = bodyOf(120000);
  TlsFileServer server(body);
  QVERIFY(server.ready());
  Tinyproxy proxy({{server.port()}, {}, {}});
  QVERIFY2(proxy.error().isEmpty(), qPrintable(proxy.error()));
  useProxy(proxy.address());
  const QString file = rktest::homeDir() + "/tunnelled.mp4";
  const TransferResult result =
      runTransfer(QString("https://127.0.0.1:%1/clip.mp4").arg(server.port()), file);
  QVERIFY2(result.ok, qPrintable(result.reason));
  QCOMPARE(rktest::readFile(file), body);
  QCOMPARE(server.requests, 1);
  QVERIFY2(proxy.log().contains(QString("CONNECT 127.0.0.1:%1 ").arg(server.port())),
           qPrintable(proxy.log()));
}

helpers::UpdateOutcome TestNetworkProxy::runUpdate(rktest::ReleaseServer& server) {
  helpers::UpdateSetup s;
  s.Folder = helpers::HelpersFolder();
  s.ExtractorRelease = QUrl(server.extractorBase());
  s.RuntimeRelease = QUrl(server.runtimeBase());
  s.Installed = helpers::OwnExtractorPath();
  s.InstallRuntime = false;
  helpers::HelperUpdater updater(s, release_->publicKey());
  QSignalSpy finished(&updater, &helpers::HelperUpdater::finished);
  updater.start();
  if (!finished.wait(kWait)) return {false, false, false, "no answer"};
  return updater.outcome();
}

void TestNetworkProxy::helperUpdate() {
  Tinyproxy proxy;
  QVERIFY2(proxy.error().isEmpty(), qPrintable(proxy.error()));
  const QString args = rktest::homeDir() + "/extractor.args";
  QDir(helpers::HelpersFolder()).removeRecursively();
  QVERIFY(QDir().mkpath(helpers::HelpersFolder()));
  QVERIFY(rktest::writeProgram(helpers::OwnExtractorPath(),
                               rktest::StandInExtractor("2024.01.05", args)));
  rktest::ReleaseServer server;
  const QByteArray fresh =
      rktest::StandInExtractor(QDate::currentDate().toString("yyyy.MM.dd"), args);
  server.extractor.putSignedExtractor(fresh, *release_);
  useProxy(proxy.address());

  const helpers::UpdateOutcome outcome = runUpdate(server);
  QVERIFY2(outcome.Ok, qPrintable(outcome.Message));
  QCOMPARE(rktest::readFile(helpers::OwnExtractorPath()), fresh);
  QCOMPARE(proxy.requestsTo(server.http().port()), 3);  // sums, signature, program
}

// Resolves with the service client ("resolver") or the built-in resolver ("page"); the message
// for the user.
QString TestNetworkProxy::resolveWith(const QString& what, const QString& address, bool* found) {
  QString message;
  download::ResolverValues values;
  if (what == "resolver") {
    download::ResolverClient client;
    client.setBase(address);
    *found = client.Resolve("http://site.example/watch?v=1", &values, &message);
  } else {
    download::BuiltinResolver resolver;
    const download::Resolution r = resolver.ResolveAndWait(address + "watch");
    *found = r.Found;
    message = r.Message;
  }
  return message;
}

void TestNetworkProxy::proxyNamedInFailures_data() {
  QTest::addColumn<QString>("what");
  QTest::addColumn<QString>("proxyState");
  QTest::addColumn<QString>("expected");  // %1: the proxy's host:port
  const QString refused = "The proxy %1 refused the connection.";
  const QString asks =
      "The proxy %1 asks for a user name and password; give them in the proxy address "
      "(http://user:password@host:port).";
  // Rejected credentials are left to test_platform_proxy: tinyproxy answers them with 401, not
  // with the 407 that proxies send.
  for (const QString what : {"transfer", "resolver", "page", "update"}) {
    // The update's message ends its step with its own full stop.
    auto text = [&](QString t) { return what == "update" ? t.chopped(1) : t; };
    QTest::addRow("%s: proxy down", qPrintable(what)) << what << "down" << text(refused);
    QTest::addRow("%s: no credentials", qPrintable(what)) << what << "no credentials" << text(asks);
  }
}

void TestNetworkProxy::proxyNamedInFailures() {
  QFETCH(QString, what);
  QFETCH(QString, proxyState);
  QFETCH(QString, expected);
  std::unique_ptr<Tinyproxy> proxy;
  QString address;
  if (proxyState == "down") {
    address = QString("http://127.0.0.1:%1").arg(LocalHttpServer::closedPort());
  } else {
    proxy = std::make_unique<Tinyproxy>(Tinyproxy::Options{{}, "clip", "right"});
    QVERIFY2(proxy->error().isEmpty(), qPrintable(proxy->error()));
    address = proxy->address();
  }
  LocalHttpServer server([](const HttpRequest&) { return HttpResponse{200, bodyOf(1000)}; });
  useProxy(address);
  expected = expected.arg("127.0.0.1:" + QString::number(QUrl(address).port()));

  QString message;
  if (what == "transfer") {
    const TransferResult result =
        runTransfer(server.base() + "clip.mp4", rktest::homeDir() + "/failed.mp4");
    QVERIFY(!result.ok);
    message = result.reason;
  } else if (what == "update") {
    rktest::ReleaseServer release;
    release.extractor.putSignedExtractor(
        rktest::StandInExtractor(QDate::currentDate().toString("yyyy.MM.dd"), "/dev/null"),
        *release_);
    const helpers::UpdateOutcome outcome = runUpdate(release);
    QVERIFY(!outcome.Ok);
    message = outcome.Message;
    QCOMPARE(release.http().requests().size(), 0);
  } else {
    bool found = true;
    message = resolveWith(what, server.base(), &found);
    QVERIFY(!found);
  }
  QVERIFY2(message.contains(expected), qPrintable(message + "\nexpected: " + expected));
  QCOMPARE(server.requests().size(), 0);
}

RK_TEST_MAIN(TestNetworkProxy)
#include "test_network_proxy.moc"
