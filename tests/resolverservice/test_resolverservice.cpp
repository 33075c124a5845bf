// reelkeep-resolver's service: the reply form over HTTP, its refusals and limits, and the Download
// panel's flow resolving through it end to end. Pages, media and the service live on 127.0.0.1;
// the extractor is a stand-in script.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include "ServiceClient.h"
#include "download/DownloadFlow.h"
#include "download/resolve/ResolverReply.h"
#include "platform/Processes.h"
#include "resolverservice/ResolverService.h"
#include "support/FakePrompts.h"
#include "support/LocalHttpServer.h"
#include "support/ManualTimer.h"
#include "support/RkTest.h"

using resolverservice::ResolverService;
using rktest::HttpRequest;
using rktest::HttpResponse;
using rktest::LocalHttpServer;

namespace {

using rktest::Answer;
using rktest::ask;
using rktest::get;
constexpr int kWait = rktest::kServiceWait;

// Encoding keeps the address's own ?, & and = from being read as part of the service's query.
QByteArray encoded(const QString& text) { return QUrl::toPercentEncoding(text); }

}  // namespace

// Each test, and each row of a table, starts with a new page server and a new service from init. A
// test fills in the pages it needs, sends a request to the service's port and checks the reply or
// the collected log lines.
class TestResolverService : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void replies_data();
  void replies();
  void refusals_data();
  void refusals();
  void longAddressGoesThroughShortOne();
  void busyServiceRefusesBeyondItsQueue();
  void oneLogLinePerRequest();
  void logLinesCannotBeForged_data();
  void logLinesCannotBeForged();
  void downloadPanelThroughService();
  void helpText();

 private:
  std::unique_ptr<LocalHttpServer> pages_;
  // Keyed by the request target with its query, such as "/watch?v=1". The page server looks here
  // at every request, so a test may add pages after init.
  QMap<QByteArray, HttpResponse> answers_;
  std::unique_ptr<ResolverService> service_;
  QStringList log_;
};

void TestResolverService::init() {
  answers_.clear();
  log_.clear();
  // A target no test has registered gets a 404, so an unexpected fetch cannot pass for a page.
  pages_ = std::make_unique<LocalHttpServer>([this](const HttpRequest& r) {
    return answers_.value(r.target, HttpResponse{404, "none"});
  });
  // Points at a path where these tests put no script, which also undoes the setting of an earlier
  // test. Tests that need an extractor set their own afterwards.
  qputenv("RK_EXTRACTOR", QString(rktest::homeDir() + "/no-extractor").toUtf8());
  service_ = std::make_unique<ResolverService>();
  // Pages and media of these tests live on 127.0.0.1.
  service_->guard().setAllowPrivate(true);
  service_->setLogger([this](const QString& line) { log_ << line; });
  // Port 0 lets the system pick a free one; the tests read it back with port().
  QVERIFY(service_->listen(QHostAddress::LocalHost, 0));
}

void TestResolverService::replies_data() {
  QTest::addColumn<QByteArray>("query");  // "@" stands for the page server's base
  QTest::addColumn<QString>("mp4");
  QTest::addColumn<QString>("title");
  QTest::newRow("escaped page address") << QByteArray("v=@ESC&fmt=18") << "@clip.mp4"
                                        << "Sea";
  // The page's own & is left unescaped, so v has to run on to the closing &fmt=18; cut at the
  // first &, it would ask for /watch?v=2, which is not registered.
  QTest::newRow("unescaped address with its own query")
      << QByteArray("v=@watch?v=2&list=3&fmt=18") << "@two.mp4"
      << "Two";
  // No page is registered for this address, so the reply must come from the address itself: the
  // title "a" is the file name without its extension.
  QTest::newRow("direct media address") << QByteArray("v=@files/a.mp4&fmt=18") << "@files/a.mp4"
                                        << "a";
}

void TestResolverService::replies() {
  QFETCH(QByteArray, query);
  QFETCH(QString, mp4);
  QFETCH(QString, title);
  const QByteArray base = pages_->base().toUtf8();
  // The media addresses in the pages are relative, and the reply must give them in full, joined to
  // the page server's base.
  answers_["/watch?v=1"] = HttpResponse{
      200,
      R"(<meta property="og:video" content="/clip.mp4"><meta property="og:title" content="Sea">)"};
  answers_["/watch?v=2&list=3"] =
      HttpResponse{200, R"(<title>Two</title><video src="/two.mp4"></video>)"};
  // The longer mark goes first; replacing "@" earlier would also break up "@ESC".
  query.replace("@ESC", encoded(pages_->base() + "watch?v=1"));
  query.replace("@", base);
  mp4.replace("@", pages_->base());
  const Answer a = ask(service_->port(), get("/getvideourl.php?" + query));
  QCOMPARE(a.status, 200);
  QVERIFY(a.head.contains("Content-Type: text/plain"));
  // The reply is read with the download code's own parser, so both sides are checked against the
  // same form.
  const download::ResolvedVideo v = download::ParseResolverReply(QString::fromUtf8(a.body));
  QCOMPARE(v.MediaAddress, mp4);
  QCOMPARE(v.MediaExtension, QString(".mp4"));
  QCOMPARE(v.VideoTitle, title);
}

void TestResolverService::refusals_data() {
  QTest::addColumn<QByteArray>("request");
  QTest::addColumn<int>("status");
  QTest::newRow("missing v") << get("/getvideourl.php?fmt=18") << 400;
  QTest::newRow("empty v") << get("/getvideourl.php?v=&fmt=18") << 400;
  QTest::newRow("other path") << get("/index.php?v=x") << 404;
  QTest::newRow("POST") << QByteArray("POST /getvideourl.php?v=x HTTP/1.1\r\nHost: h\r\n\r\n")
                        << 405;
  // The request is refused for having a body, although its path and v are acceptable.
  QTest::newRow("a body")
      << QByteArray("GET /getvideourl.php?v=x HTTP/1.1\r\nContent-Length: 4\r\n\r\nabcd") << 413;
  // The 9000 padding bytes exceed the limit whether they are in the request line, as here, or in a
  // header, as in the next row.
  QTest::newRow("over the size limit")
      << get("/getvideourl.php?v=http://a.test/" + QByteArray(9000, 'x') + "&fmt=18") << 431;
  QTest::newRow("headers over the size limit")
      << QByteArray("GET /getvideourl.php?v=x HTTP/1.1\r\nX-Pad: " + QByteArray(9000, 'p') +
                    "\r\n\r\n")
      << 431;
  QTest::newRow("not HTTP") << QByteArray("hello\r\n\r\n") << 400;
  // Nothing is expected to listen on port 1, so the page cannot be fetched; the client gets the
  // same status as for an unknown path.
  QTest::newRow("nothing found") << get("/getvideourl.php?v=http://127.0.0.1:1/x&fmt=18") << 404;
}

void TestResolverService::refusals() {
  QFETCH(QByteArray, request);
  QFETCH(int, status);
  // If the connection fails, ask returns status 0, which matches no row.
  QCOMPARE(ask(service_->port(), request).status, status);
}

void TestResolverService::longAddressGoesThroughShortOne() {
  // An address longer than the reply form carries comes back as a short address of the
  // service that redirects to it.
  const QString longPath = "long.mp4?sig=" + QString(600, 'a');
  // The 600 letters alone take the media address past the 498 characters checked below.
  answers_["/page"] = HttpResponse{
      200, R"(<meta property="og:video" content="/)" + longPath.toUtf8() + R"("><title>L</title>)"};
  const Answer a = ask(service_->port(),
                       get("/getvideourl.php?v=" + encoded(pages_->base() + "page") + "&fmt=18"));
  QCOMPARE(a.status, 200);
  const QString address = download::ParseResolverReply(QString::fromUtf8(a.body)).MediaAddress;
  QVERIFY2(address.startsWith(QString("http://127.0.0.1/media/")), qPrintable(address));
  QVERIFY(address.size() <= 498);
  // The short address has no port, like the Host header that was sent, so only its path is used
  // and the request goes to the service's real port.
  const Answer redirect = ask(service_->port(), get(QUrl(address).path().toUtf8()));
  QCOMPARE(redirect.status, 302);
  QVERIFY(redirect.head.contains("Location: " + pages_->base().toUtf8() + longPath.toUtf8()));
  // An identifier the service has not handed out is not found.
  QCOMPARE(ask(service_->port(), get("/media/0123456789abcdef")).status, 404);
}

// With one run allowed and no waiting places, a second request during the first run must get 503
// at once, while the first still receives its full reply.
void TestResolverService::busyServiceRefusesBeyondItsQueue() {
  resolverservice::ServiceLimits limits;
  limits.maxConcurrentRuns = 1;
  limits.maxWaiting = 0;
  // The limits are given at construction, so this test needs a service of its own beside the one
  // from init.
  ResolverService service(limits);
  service.guard().setAllowPrivate(true);
  QVERIFY(service.listen(QHostAddress::LocalHost, 0));
  // The stand-in extractor waits until the test lets it go.
  const QString flag = rktest::homeDir() + "/release";
  // A flag left by an earlier run would let the script finish at once, and the service would not
  // be busy.
  QFile::remove(flag);
  qputenv("RK_EXTRACTOR",
          rktest::writeScript("slow",
                              "#!/bin/sh\nwhile [ ! -e '" + flag.toUtf8() +
                                  "' ]; do sleep 0.05; done\n"
                                  "echo '{\"title\":\"Slow\",\"url\":\"http://m.test/s.mp4\"}'\n")
              .toUtf8());
  // A plain socket is used because ask returns only after the whole answer, and this answer cannot
  // come before the flag is created further down.
  QTcpSocket first;
  first.connectToHost(QHostAddress::LocalHost, service.port());
  QVERIFY(first.waitForConnected(kWait));
  first.write(get("/getvideourl.php?v=slow-page&fmt=18"));
  // Once the first run holds the only place, the next request is refused.
  QTRY_COMPARE_WITH_TIMEOUT(platform::ProcessTracker::instance().runningCount(), 1, kWait);
  QCOMPARE(ask(service.port(), get("/getvideourl.php?v=other&fmt=18")).status, 503);
  // Creating the empty file is enough: the script tests only that it exists, then prints its JSON
  // and ends.
  QFile f(flag);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();
  QByteArray reply;
  // The condition is evaluated repeatedly, and each pass adds the newly arrived bytes, so a reply
  // that comes in pieces is still matched as a whole.
  QTRY_VERIFY_WITH_TIMEOUT((reply += first.readAll()).contains("</VideoName>"), kWait);
  QVERIFY(reply.contains("<VideoURLMP4>http://m.test/s.mp4</VideoURLMP4>"));
}

// Refused requests are logged too: the first has no page address and ends in 400, the second ends
// in 404 and names the page that could not be fetched.
void TestResolverService::oneLogLinePerRequest() {
  ask(service_->port(), get("/getvideourl.php?fmt=18"));
  ask(service_->port(),
      get("/getvideourl.php?v=" + encoded("http://127.0.0.1:1/gone") + "&fmt=18"));
  QCOMPARE(log_.size(), 2);
  QVERIFY2(log_[0].contains(" 127.0.0.1 400 "), qPrintable(log_[0]));
  QVERIFY2(log_[1].contains(" 404 ") && log_[1].contains("http://127.0.0.1:1/gone"),
           qPrintable(log_[1]));
}

// A page address with control characters (percent-encoded in v=) stays on its one log line.
void TestResolverService::logLinesCannotBeForged_data() {
  QTest::addColumn<QByteArray>("raw");
  QTest::addColumn<QString>("logged");
  QTest::addColumn<int>("status");  // control characters in v are refused before any fetch
  QTest::newRow("line feed") << QByteArray("%0A") << "\\x0a" << 400;
  QTest::newRow("carriage return, line feed") << QByteArray("%0D%0A") << "\\x0d\\x0a" << 400;
  QTest::newRow("terminal escape") << QByteArray("%1B[2J") << "\\x1b[2J" << 400;
  QTest::newRow("delete") << QByteArray("%7F") << "\\x7f" << 400;
  // %C2%85 is the UTF-8 form of U+0085; the log shows the decoded character's number, not its two
  // bytes.
  QTest::newRow("next line (C1)") << QByteArray("%C2%85") << "\\x85" << 400;
  QTest::newRow("NUL") << QByteArray("%00") << "\\x00" << 400;
  // The line separator is no control character, so the address is accepted and the failed fetch
  // gives 404. It still breaks lines in some viewers, hence the escape.
  QTest::newRow("line separator") << QByteArray("%E2%80%A8") << "\\u2028" << 404;
  // The backslash is doubled, so typed text "\x0a" can be told from an escaped line feed.
  QTest::newRow("a backslash cannot fake an escape") << QByteArray("%5Cx0a") << "\\\\x0a" << 404;
}

void TestResolverService::logLinesCannotBeForged() {
  QFETCH(QByteArray, raw);
  QFETCH(QString, logged);
  QFETCH(int, status);
  // The text after the raw bytes looks like the start of another log entry; if a line break
  // survived, it would stand on a line of its own.
  const Answer a = ask(service_->port(), get("/getvideourl.php?v=http://127.0.0.1:1/a" + raw +
                                             "2026-01-01T00:00:00Z%20127.0.0.1%20200%20FORGED"
                                             "&fmt=18"));
  QCOMPARE(a.status, status);
  QCOMPARE(log_.size(), 1);
  const QString line = log_.first();
  // The size above counts logger calls, and one call could still hold a line break, so every
  // character is checked: none below 0x20, none from 0x7F to 0x9F, and no U+2028.
  for (const QChar c : line)
    QVERIFY2(c.unicode() >= 0x20 && !(c.unicode() >= 0x7F && c.unicode() <= 0x9F) &&
                 c.unicode() != 0x2028,
             qPrintable(QString::number(c.unicode(), 16)));
  // The %20 sequences appear as spaces, which shows that the address is logged decoded, with only
  // the special characters escaped.
  QVERIFY2(line.contains("http://127.0.0.1:1/a" + logged + "2026-01-01T00:00:00Z 127.0.0.1"),
           qPrintable(line));
}

void TestResolverService::downloadPanelThroughService() {
  // The Download panel pointed at the service: GO on a page address queues the title's file and
  // the transfer completes, the media address coming from the (stand-in) extractor.
  const QByteArray body(30000, 'z');
  answers_["/media/clip.mp4"] = HttpResponse{200, body};
  // The page names no media, so the address can only come from the extractor.
  answers_["/watch?v=9"] = HttpResponse{200, "<title>no tags</title>"};
  // The service already exists at this point, so the test relies on the variable being read when a
  // page is resolved, not at construction.
  qputenv(
      "RK_EXTRACTOR",
      rktest::writeScript("extractor", "#!/bin/sh\necho '{\"title\":\"Night: Drive!\",\"url\":\"" +
                                           pages_->base().toUtf8() + "media/clip.mp4\"}'\n")
          .toUtf8());
  qputenv("RK_SITE_DOMAIN", "127.0.0.1");
  const QString out = rktest::homeDir() + "/Documents/Reelkeep/service/";
  QDir().mkpath(out);
  shell::WindowState state;
  download::HttpGetFile transfer;
  download::ResolverClient client;
  client.setBase(QString("http://127.0.0.1:%1/").arg(service_->port()));
  rktest::FakePrompts prompts;
  download::QueueHooks hooks;
  // The hooks hold references to locals. Those are declared before the queue and the flow and so
  // outlive both.
  hooks.outputFolder = [&] { return out; };
  hooks.switchToDownload = [] {};
  hooks.transferFailed = [&](const QString& c, const QString& r) {
    prompts.ShowMessage(c + ": " + r);
  };
  download::DownloadQueue queue(state, transfer, rktest::ManualTimers(), hooks);
  download::DownloadFlow flow(queue, client, prompts, [&] { return out; });
  // An empty result and no message mean that GO succeeded. The entry is expected in the queue as
  // soon as the call returns, while the transfer goes on afterwards.
  QCOMPARE(flow.Go(pages_->base() + "watch?v=9"), QString());
  QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('|')));
  QCOMPARE(queue.model().count(), 1);
  // The title "Night: Drive!" loses its colon and exclamation mark and gains the media's
  // extension.
  QCOMPARE(queue.model().entry(0).Caption, QString("Night Drive.mp4"));
  QTRY_VERIFY_WITH_TIMEOUT(queue.model().entry(0).complete(), kWait);
  QFile f(out + "Night Drive.mp4");
  QVERIFY(f.open(QIODevice::ReadOnly));
  // Comparing all 30000 bytes also catches a file that was cut short or written twice.
  QCOMPARE(f.readAll(), body);
}

void TestResolverService::helpText() {
  const QString program = RK_BINARY_DIR "/src/resolverservice/reelkeep-resolver";
  // A build without the service program skips this test instead of failing it.
  if (!QFile::exists(program)) QSKIP("the program is not built in this configuration");
  QProcess p;
  p.start(program, {"--help"});
  QVERIFY(p.waitForFinished(kWait));
  QCOMPARE(p.exitCode(), 0);
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  // On failure the message is the missing part itself, so the log shows which piece of the help
  // text is absent.
  for (const char* part : {"--listen ADDRESS:PORT", "127.0.0.1", "getvideourl.php", "400",
                           "--max-runs", "8 KiB", "RK_EXTRACTOR", "RK_RESOLVER_BASE", "[Resolver]"})
    QVERIFY2(text.contains(QLatin1String(part)), part);
}

RK_TEST_MAIN(TestResolverService)
#include "test_resolverservice.moc"
