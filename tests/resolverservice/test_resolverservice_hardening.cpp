// The service put on a network: what it refuses to fetch or answer, how it holds up against
// clients that go away, hold connections or flood it, its health, metrics and answer cache, and
// its signed short addresses. Everything on 127.0.0.1; the extractor is a stand-in script.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "ServiceClient.h"
#include "download/resolve/ResolverReply.h"
#include "platform/Processes.h"
#include "resolverservice/ResolverService.h"
#include "support/LocalHttpServer.h"
#include "support/RkTest.h"

using resolverservice::ResolverService;
using rktest::Answer;
using rktest::ask;
using rktest::get;
using rktest::HttpRequest;
using rktest::HttpResponse;
using rktest::LocalHttpServer;
using rktest::resolveRequest;

namespace {

constexpr int kWait = rktest::kServiceWait;
// The service built by makeService and the signer in shortAddresses both use this key, which lets
// a token made in the test pass as one from another copy.
const QByteArray kKey(32, 's');
// Stand-ins answer the version question as the real one does, without counting it as a run.
constexpr const char* kAnswersVersion =
    "#!/bin/sh\n[ \"$1\" = --version ] && echo 2026.12.01 && exit 0\n";

// A stand-in extractor that notes each run in `log` and answers `media` after `delay` seconds.
QString standIn(const QString& name, const QString& log, const QString& media,
                const QByteArray& delay = "0") {
  // The run is noted before the sleep, so the log counts runs that have started, not runs that
  // have finished. Both `log` and `media` land inside single-quoted shell text, so neither may
  // contain a single quote.
  return rktest::writeScript(name, kAnswersVersion + QByteArray("echo run >> '") + log.toUtf8() +
                                       "'\nsleep " + delay +
                                       "\necho '{\"title\":\"Clip\",\"url\":\"" + media.toUtf8() +
                                       "\",\"ext\":\"mp4\"}'\n");
}

int linesOf(const QString& path) { return int(rktest::readFile(path).count('\n')); }

// Whether a process whose command line holds `marker` is alive.
bool processWith(const QByteArray& marker) {
  // Reads the Linux /proc tree, where each process has a directory named by its number; other
  // entries, such as "self", are skipped by their first character.
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    if (!pid.at(0).isDigit()) continue;
    // The state letter follows the command name, which stands in parentheses and may itself hold
    // spaces or a ")", so the last ")" is the one to look for. In "1234 (sh) S 1" it is at index 8
    // and the state at index 10.
    const QByteArray state = rktest::readFile("/proc/" + pid + "/stat");
    const qsizetype close = state.lastIndexOf(')');
    // A zombie has already ended and waits only for its parent to collect it, so it does not count
    // as alive.
    if (close > 0 && state.mid(close + 2, 1) == "Z") continue;
    // Arguments in cmdline are separated by NUL bytes, so a marker is found only if it lies whole
    // within one argument.
    if (rktest::readFile("/proc/" + pid + "/cmdline").contains(marker)) return true;
  }
  return false;
}

}  // namespace

// The service and the page server run inside the test process and share its event loop with the
// test. init builds a fresh pair before every test and every data row, and cleanup takes it down,
// so no cache, counter or log line carries over.
class TestResolverServiceHardening : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void refusals_data();
  void refusals();
  void headTimeOutAnswers408();
  void extractorErrorTextStaysInTheLog();
  void closedClientsLeaveTheQueue();
  void timedOutExtractorLeavesNoProcess();
  void slowConnectionsFromOneClientLeaveOthersServed();
  void connectionLimitIsExact();
  void cacheAnswersTheSecondRequest();
  void failureIsNotCached();
  void realExtractorAnswerIsCached();
  void shortAddresses_data();
  void shortAddresses();
  void healthAndDraining();
  void metricsCountRequests();

 private:
  // Replaces the running service, and with it the port, guard settings and cache. A test that
  // wants other limits must call this first and only then change the guard or the clock.
  void makeService(resolverservice::ServiceLimits limits = {});
  void answerPage(const QByteArray& path, const QByteArray& media);

  std::unique_ptr<LocalHttpServer> pages_;
  // Keyed by the whole request target, query included: "/watch?v=real" is a different entry from
  // "/watch".
  QMap<QByteArray, HttpResponse> answers_;
  std::unique_ptr<ResolverService> service_;
  // One entry for each call of the service's logger; several tests rely on the exact number of
  // lines.
  QStringList log_;
  QString runs_;
};

void TestResolverServiceHardening::init() {
  answers_.clear();
  log_.clear();
  // The map is read when a request comes in, so a test may add or change pages after the server
  // has started. A target that is not in it gets a 404.
  pages_ = std::make_unique<LocalHttpServer>([this](const HttpRequest& r) {
    return answers_.value(r.target, HttpResponse{404, "none"});
  });
  runs_ = rktest::homeDir() + "/runs-" + QTest::currentTestFunction();
  QFile::remove(runs_);
  // The environment outlives a test, so this also undoes the script set by the one before. Tests
  // put their own script here after the service has been built, so the variable has to be read
  // later than construction.
  qputenv("RK_EXTRACTOR", QString(rktest::homeDir() + "/no-extractor").toUtf8());
  makeService();
}

void TestResolverServiceHardening::cleanup() {
  // The service goes first, since it may still be using the page server.
  service_.reset();
  pages_.reset();
}

void TestResolverServiceHardening::makeService(resolverservice::ServiceLimits limits) {
  // The new service is complete before the assignment destroys the old one, so both exist for a
  // moment; listening on port 0 gives the new one a free port of its own.
  service_ = std::make_unique<ResolverService>(limits, kKey);
  service_->setLogger([this](const QString& line) { log_ << line; });
  QVERIFY(service_->listen(QHostAddress::LocalHost, 0));
}

void TestResolverServiceHardening::answerPage(const QByteArray& path, const QByteArray& media) {
  // A title and a video tag are enough for the service to find the media without an extractor;
  // such answers are logged as "page: ".
  answers_[path] = HttpResponse{200, "<title>Page</title><video src=\"" + media + "\"></video>"};
}

void TestResolverServiceHardening::refusals_data() {
  // In `page`, "@" stands for the page server's base and "<NUL>" for a NUL character. With
  // `trusted` the page server stands for a site on the internet, let through as one exception.
  QTest::addColumn<QString>("page");
  // Empty means that the request is sent without a Host header.
  QTest::addColumn<QByteArray>("host");
  QTest::addColumn<bool>("allowPrivate");
  QTest::addColumn<bool>("trusted");
  QTest::addColumn<int>("status");
  // Text that the single log line must contain, so that a row cannot pass by being refused for
  // another reason.
  QTest::addColumn<QString>("logged");
  const QByteArray lo = "127.0.0.1";
  QTest::newRow("loopback page refused")
      << "@watch" << lo << false << false << 404 << "local or private network";
  QTest::newRow("private page refused") << "http://10.11.12.13/watch" << lo << false << false << 404
                                        << "local or private network (10.11.12.13)";
  QTest::newRow("localhost by name refused") << "http://localhost:1/watch" << lo << false << false
                                             << 404 << "local or private network (localhost)";
  QTest::newRow("address without a scheme refused")
      << "127.0.0.1:1/watch" << lo << false << false << 404 << "local or private network";
  QTest::newRow("loopback page allowed with --allow-private")
      << "@watch" << lo << true << false << 200 << "page: ";
  // The page server must be trusted here, or the request would already be refused at the first
  // address and the redirect would go untested.
  QTest::newRow("redirect into loopback refused")
      << "@hop" << lo << false << true << 404 << "Redirect refused";
  QTest::newRow("media address into loopback refused")
      << "@inner-media" << lo << false << true << 404 << "media address: ";
  // Private addresses are allowed in this row and the next, so the 421 can come only from the
  // check of the Host header.
  QTest::newRow("foreign Host refused")
      << "@watch" << QByteArray("attacker.test:8097") << true << false << 421 << "foreign Host";
  QTest::newRow("no Host refused")
      << "@watch" << QByteArray() << true << false << 421 << "foreign Host";
  // The page server has no such file and would answer 404, so the expected 200 shows that the
  // answer does not depend on fetching the address.
  QTest::newRow("direct media address answered as it is")
      << "@files/a.mp4" << lo << true << false << 200 << "direct: ";
  // With its 600-character signature the address does not fit the reply. An address the client
  // itself sent is then refused instead of being given a signed /media/ address.
  QTest::newRow("long direct media address not shortened")
      << "@files/a.mp4?sig=" + QString(600, 'x') << lo << true << false << 404
      << "direct media address too long";
  QTest::newRow("NUL in v") << "@watch<NUL>x" << lo << true << false << 400 << "control characters";
}

void TestResolverServiceHardening::refusals() {
  QFETCH(QString, page);
  QFETCH(QByteArray, host);
  QFETCH(bool, allowPrivate);
  QFETCH(bool, trusted);
  QFETCH(int, status);
  QFETCH(QString, logged);
  LocalHttpServer inner([](const HttpRequest&) { return HttpResponse{200, "inner secrets"}; });
  answerPage("/watch", pages_->base().toUtf8() + "clip.mp4");
  answerPage("/inner-media", inner.base().toUtf8() + "clip.mp4");
  answers_["/hop"] = HttpResponse{302, {}};
  answers_["/hop"].headers << qMakePair(QByteArray("Location"), inner.base().toUtf8() + "admin");
  service_->guard().setAllowPrivate(allowPrivate);
  // The exception names host and port together; the port changes with each run, so it is read from
  // the server.
  if (trusted) service_->guard().allowServer(QString("127.0.0.1:%1").arg(pages_->port()));
  // The NUL goes in by replacement because a QString built from a plain literal would end at it.
  // Percent-encoding then carries it to the service as %00.
  page.replace("@", pages_->base()).replace("<NUL>", QChar(0));
  // Written out by hand as HTTP/1.0, a version in which a request without Host is well formed.
  const QByteArray request =
      host.isEmpty() ? QByteArray("GET /getvideourl.php?v=" + QUrl::toPercentEncoding(page) +
                                  "&fmt=18 HTTP/1.0\r\n\r\n")
                     : resolveRequest(page, host);
  const Answer a = ask(service_->port(), request);
  QCOMPARE(a.status, status);
  // The log line may come after the client has its answer, so wait for it; exactly one line is
  // expected per request.
  QTRY_COMPARE_WITH_TIMEOUT(log_.size(), 1, kWait);
  QVERIFY2(log_.first().contains(logged), qPrintable(log_.first()));
  // Holds for the allowed rows too: no row may lead to a request to the inner server.
  QVERIFY(inner.requests().isEmpty());
  if (status == 200) {
    const download::ResolvedVideo v = download::ParseResolverReply(QString::fromUtf8(a.body));
    QVERIFY2(!v.MediaAddress.contains("/media/"), qPrintable(v.MediaAddress));
  }
}

void TestResolverServiceHardening::headTimeOutAnswers408() {
  resolverservice::ServiceLimits limits;
  // The request below breaks off inside its Host line and the head never ends, so this time-out
  // has to produce the answer. 300 ms keeps the test short.
  limits.headTimeoutMs = 300;
  makeService(limits);
  const Answer a = ask(service_->port(), "GET /getvideourl.php?v=x HTTP/1.1\r\nHost: 12");
  QCOMPARE(a.status, 408);
  QCOMPARE(log_.size(), 1);
  QVERIFY2(log_.first().contains(" 408 "), qPrintable(log_.first()));
}

void TestResolverServiceHardening::extractorErrorTextStaysInTheLog() {
  qputenv("RK_EXTRACTOR", rktest::writeScript("failing",
                                              "#!/bin/sh\necho 'ERROR: token=inner-detail' >&2\n"
                                              "exit 1\n")
                              .toUtf8());
  service_->guard().setAllowPrivate(true);
  // The page server answers 404 for "gone", so no media comes from the page and the failing
  // extractor decides the outcome. The client gets a fixed sentence, while the script's stderr
  // appears only in the log.
  const Answer a = ask(service_->port(), resolveRequest(pages_->base() + "gone"));
  QCOMPARE(a.status, 404);
  QCOMPARE(a.body, QByteArray("No media address found.\n"));
  QVERIFY2(log_.join('\n').contains("token=inner-detail"), qPrintable(log_.join('\n')));
}

void TestResolverServiceHardening::closedClientsLeaveTheQueue() {
  resolverservice::ServiceLimits limits;
  limits.maxConcurrentRuns = 1;
  // Above the 40 connections opened below, so that the queue limit is what refuses requests, not
  // the limit per client.
  limits.maxConnectionsPerClient = 64;
  makeService(limits);
  service_->guard().setAllowPrivate(true);
  // The half-second delay keeps the first run going while the other clients connect and hang up.
  qputenv("RK_EXTRACTOR", standIn("slow", runs_, "http://m.test/s.mp4", "0.5").toUtf8());
  // 40 requests sent and closed at once: one runs, 32 wait, the rest are refused as busy.
  std::vector<std::unique_ptr<QTcpSocket>> gone;
  for (int i = 0; i < 40; ++i) {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QHostAddress::LocalHost, service_->port());
    QVERIFY(s->waitForConnected(kWait));
    QCoreApplication::processEvents();  // the service accepts it
    s->write(resolveRequest(QString("page-%1").arg(i)));
    s->flush();
    gone.push_back(std::move(s));
  }
  QTRY_COMPARE_WITH_TIMEOUT(linesOf(runs_), 1, kWait);
  // Hanging up only after the first run has started gives both cases at once: one client whose run
  // is under way, and others still waiting.
  for (auto& s : gone) s->abort();
  gone.clear();
  QTRY_VERIFY_WITH_TIMEOUT(log_.filter("dropped").size() >= 30, kWait);
  // The next live client is served, not refused as busy, and its run is the second one.
  const Answer a = ask(service_->port(), resolveRequest("live-page"));
  QCOMPARE(a.status, 200);
  // The first run plus the live client's make 2; a higher number would mean that a request whose
  // client had gone was still run.
  QCOMPARE(linesOf(runs_), 2);
  QVERIFY2(log_.filter("abandoned").size() == 1, qPrintable(log_.join('\n')));
}

void TestResolverServiceHardening::timedOutExtractorLeavesNoProcess() {
  const QByteArray marker = "rk-sleeper-" + QByteArray::number(QCoreApplication::applicationPid());
  // The extractor leaves a child of its own behind that sleeps far past the time-out.
  const QByteArray script = kAnswersVersion + ("sh -c 'sleep 60; : " + marker + "' &\nsleep 60\n");
  // The process number in the marker keeps other runs of this test from matching. The no-op ":"
  // after the sleep holds the marker in the child shell's command line, and as a second command it
  // keeps the shell from being replaced by sleep.
  qputenv("RK_EXTRACTOR", rktest::writeScript("forking", script).toUtf8());
  service_->guard().setAllowPrivate(true);
  service_->resolver().setExtractorTimeout(500);
  const Answer a = ask(service_->port(), resolveRequest("forking-page"));
  QCOMPARE(a.status, 404);
  QVERIFY2(log_.first().contains("no answer within"), qPrintable(log_.first()));
  // Five seconds is far less than the 60 the child sleeps, so it can be gone in time only if it
  // was killed along with the extractor.
  QTRY_VERIFY_WITH_TIMEOUT(!processWith(marker), 5000);
}

void TestResolverServiceHardening::slowConnectionsFromOneClientLeaveOthersServed() {
  service_->guard().setAllowPrivate(true);
  // 100 connections from one address that send half a request and wait.
  std::vector<std::unique_ptr<QTcpSocket>> slow;
  for (int i = 0; i < 100; ++i) {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QHostAddress::LocalHost, service_->port());
    QVERIFY(s->waitForConnected(kWait));
    QCoreApplication::processEvents();  // the service accepts it
    // Without the end of the request line the service can neither answer nor refuse the request
    // itself, so the connection keeps its place.
    s->write("GET /getvideourl.php?v=");
    slow.push_back(std::move(s));
  }
  // Another client (another loopback address) is served meanwhile.
  const Answer a = ask(service_->port(), resolveRequest(pages_->base() + "files/b.mp4"),
                       QHostAddress("127.0.0.2"));
  QCOMPARE(a.status, 200);
  // Beyond the 8 a client may hold, each got the 503 with Retry-After; logged, counted.
  int refused = 0;
  for (auto& s : slow) {
    // The 8 connections that are held get no bytes and use up the 50 ms each; the refused ones
    // have their 503 to read.
    s->waitForReadyRead(50);
    const QByteArray got = s->readAll();
    if (got.startsWith("HTTP/1.1 503")) {
      ++refused;
      QVERIFY(got.contains("Retry-After: "));
    }
  }
  // 100 connections less the 8 allowed.
  QCOMPARE(refused, 92);
  QTRY_VERIFY_WITH_TIMEOUT(log_.filter("more connections refused").size() >= 1, 3000);
  int logged = 0;
  static const QRegularExpression count(" (\\d+) more connections refused");
  // Refusals are logged singly or summed up in a line with a number, and both kinds must add up to
  // 92. For example, one single line and one saying "91 more" would do.
  for (const QString& line : log_) {
    if (line.contains("too many connections from this client")) ++logged;
    const auto m = count.match(line);
    if (m.hasMatch()) logged += m.captured(1).toInt();
  }
  QCOMPARE(logged, 92);
  // A flood must not fill the log: 100 connections and one served request stay under ten lines.
  QVERIFY2(log_.size() < 10, qPrintable(log_.join('\n')));
}

void TestResolverServiceHardening::connectionLimitIsExact() {
  resolverservice::ServiceLimits limits;
  limits.maxConnections = 64;
  // Higher than the total of 64, so that only the total limit can refuse here.
  limits.maxConnectionsPerClient = 100;
  makeService(limits);
  std::vector<std::unique_ptr<QTcpSocket>> held;
  for (int i = 0; i < 64; ++i) {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QHostAddress::LocalHost, service_->port());
    QVERIFY(s->waitForConnected(kWait));
    QCoreApplication::processEvents();  // the service accepts it
    held.push_back(std::move(s));
  }
  QTest::qWait(100);
  // A refused connection would have a 503 to read or be closed; silent and still connected means
  // that it was accepted.
  for (auto& s : held) QVERIFY(!s->waitForReadyRead(1) && s->state() == QTcpSocket::ConnectedState);
  const Answer refused = ask(service_->port(), resolveRequest("x"), QHostAddress("127.0.0.3"));
  QCOMPARE(refused.status, 503);
  QCOMPARE(refused.header("Retry-After"), QByteArray("30"));
  // One held connection goes: its place is free again.
  held.back()->abort();
  held.pop_back();
  // The macro evaluates its expression again on each try, so a new request goes out until the
  // service has noticed the closed connection.
  QTRY_COMPARE_WITH_TIMEOUT(ask(service_->port(), get("/healthz")).status, 200, kWait);
}

void TestResolverServiceHardening::cacheAnswersTheSecondRequest() {
  service_->guard().setAllowPrivate(true);
  qputenv("RK_EXTRACTOR", standIn("counting", runs_, "http://m.test/c.mp4").toUtf8());
  QDateTime now = QDateTime::currentDateTimeUtc();
  // The service reads the test's own variable as its time, so adding to `now` ages the cache
  // without waiting.
  service_->setClock([&now] { return now; });
  const QString page = pages_->base() + "popular";
  QCOMPARE(ask(service_->port(), resolveRequest(page)).status, 200);
  QCOMPARE(linesOf(runs_), 1);
  now = now.addSecs(9 * 60);
  const Answer second = ask(service_->port(), resolveRequest(page));
  QCOMPARE(second.status, 200);
  QVERIFY(second.body.contains("http://m.test/c.mp4"));
  QCOMPARE(linesOf(runs_), 1);
  QVERIFY2(log_.last().contains(" 200 ") && log_.last().contains("cache: "),
           qPrintable(log_.last()));
  // Eleven minutes after the first answer. With the hit at nine minutes, this places the cache
  // lifetime between the two, and shows that a hit does not extend it.
  now = now.addSecs(2 * 60);
  QCOMPARE(ask(service_->port(), resolveRequest(page)).status, 200);
  QCOMPARE(linesOf(runs_), 2);
}

void TestResolverServiceHardening::failureIsNotCached() {
  service_->guard().setAllowPrivate(true);
  const QString flag = rktest::homeDir() + "/works-now";
  const QByteArray script =
      kAnswersVersion +
      ("echo run >> '" + runs_.toUtf8() + "'\n[ -e '" + flag.toUtf8() + "' ] || exit 1\n") +
      "echo '{\"title\":\"F\",\"url\":\"http://m.test/f.mp4\"}'\n";
  // The script notes its run, then fails until the flag file exists. Its mere presence counts, so
  // an empty file is enough.
  qputenv("RK_EXTRACTOR", rktest::writeScript("flaky", script).toUtf8());
  const QString page = pages_->base() + "flaky";
  QCOMPARE(ask(service_->port(), resolveRequest(page)).status, 404);
  QFile f(flag);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();
  // Same page as before: had the 404 been kept, this would fail again and the run count would stay
  // at 1.
  QCOMPARE(ask(service_->port(), resolveRequest(page)).status, 200);
  QCOMPARE(linesOf(runs_), 2);
}

void TestResolverServiceHardening::realExtractorAnswerIsCached() {
  const QString real = "/usr/bin/yt-dlp";
  if (!QFile::exists(real)) QSKIP("yt-dlp is not installed (scripts/install-deps.sh)");
  qputenv("RK_EXTRACTOR", real.toUtf8());
  service_->guard().setAllowPrivate(true);
  answers_["/watch?v=real"] =
      HttpResponse{200,
                   "<html><head><title>Real</title></head><body><video src=\"/media/real.mp4\">"
                   "</video></body></html>"};
  answers_["/media/real.mp4"] = HttpResponse{200, QByteArray(4096, 'v')};
  answers_["/media/real.mp4"].contentType = "video/mp4";
  const QString page = pages_->base() + "watch?v=real";
  const Answer first = ask(service_->port(), resolveRequest(page));
  QVERIFY2(first.status == 200, qPrintable(log_.join('\n')));
  // The page's video tag could also be read without an extractor, so the log is checked for which
  // way was taken.
  QVERIFY2(log_.last().contains("extractor: "), qPrintable(log_.last()));
  const download::ResolvedVideo v = download::ParseResolverReply(QString::fromUtf8(first.body));
  // The page gives the media as a relative path; the reply must hold the full address.
  QCOMPARE(v.MediaAddress, pages_->base() + "media/real.mp4");
  // The second asking fetches nothing: neither the service nor an extractor reads the page.
  const qsizetype fetched = pages_->requests().size();
  const Answer second = ask(service_->port(), resolveRequest(page));
  QCOMPARE(second.body, first.body);
  QVERIFY2(log_.last().contains("cache: "), qPrintable(log_.last()));
  QCOMPARE(pages_->requests().size(), fetched);
}

void TestResolverServiceHardening::shortAddresses_data() {
  QTest::addColumn<QString>("token");  // "@" stands for a token made by another copy
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("logged");
  QTest::newRow("another copy's address") << "@" << 302 << "short address";
  QTest::newRow("changed") << "@changed" << 404 << "changed or foreign";
  QTest::newRow("foreign key") << "@foreign" << 404 << "changed or foreign";
  QTest::newRow("expired") << "@expired" << 410 << "expired";
  // Not signed at all; it is refused in the same way as a token with a wrong signature.
  QTest::newRow("old random token")
      << "0123456789abcdef0123456789abcdef" << 404 << "changed or foreign";
}

void TestResolverServiceHardening::shortAddresses() {
  QFETCH(QString, token);
  QFETCH(int, status);
  QFETCH(QString, logged);
  const QString target = "http://m.test/v.mp4?sig=" + QString(600, 'q');
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const resolverservice::TokenSigner other(kKey);
  if (token == "@") token = other.make(target, now.addSecs(3600));
  if (token == "@changed") {
    token = other.make(target, now.addSecs(3600));
    // Picks a letter that differs from the one in place, so the token changes whatever it held
    // there.
    token[3] = token[3] == 'a' ? 'b' : 'a';
  }
  if (token == "@foreign")
    token = resolverservice::TokenSigner(QByteArray(32, 'f')).make(target, now.addSecs(3600));
  // Correctly signed but one second past its end, which must give 410, unlike the 404 for a bad
  // signature.
  if (token == "@expired") token = other.make(target, now.addSecs(-1));
  const Answer a = ask(service_->port(), get("/media/" + token.toLatin1()));
  QCOMPARE(a.status, status);
  if (status == 302) QCOMPARE(a.header("Location"), target.toLatin1());
  QCOMPARE(log_.size(), 1);
  QVERIFY2(log_.first().contains(QString(" %1 ").arg(status)) && log_.first().contains(logged),
           qPrintable(log_.first()));
}

void TestResolverServiceHardening::healthAndDraining() {
  qputenv("RK_EXTRACTOR",
          rktest::writeScript("versioned", "#!/bin/sh\n[ \"$1\" = --version ] && echo 2026.11.30\n")
              .toUtf8());
  const Answer ok = ask(service_->port(), get("/healthz"));
  QCOMPARE(ok.status, 200);
  QCOMPARE(ok.body, QByteArray("ok extractor 2026.11.30\n"));
  bool ended = false;
  // Starts a grace time of 300 ms and calls back at its end. The lambda writes to a local
  // variable, so the test must wait for it before returning.
  service_->drain(300, [&ended] { ended = true; });
  const Answer draining = ask(service_->port(), get("/healthz"));
  QCOMPARE(draining.status, 503);
  // Requests are still served during the grace time, so that a balancer has time to look.
  QCOMPARE(ask(service_->port(), get("/metrics")).status, 200);
  QTRY_VERIFY_WITH_TIMEOUT(ended, kWait);
  // Status 0 means that no HTTP answer came: the service has stopped listening.
  QCOMPARE(ask(service_->port(), get("/healthz")).status, 0);
}

void TestResolverServiceHardening::metricsCountRequests() {
  service_->guard().setAllowPrivate(true);
  // Each call is itself a request to /metrics and so raises the count of 200 answers for the next
  // call.
  auto sample = [this](const QString& name) {
    const QString text = QString::fromUtf8(ask(service_->port(), get("/metrics")).body);
    // The space after the name keeps a longer name with the same beginning from matching. A metric
    // that is not listed reads as 0.
    for (const QString& line : text.split('\n'))
      if (line.startsWith(name + ' ')) return line.mid(name.size() + 1).toDouble();
    return 0.0;
  };
  const double okBefore = sample("reelkeep_resolver_requests_total{status=\"200\"}");
  QCOMPARE(ask(service_->port(), resolveRequest(pages_->base() + "files/m.mp4")).status, 200);
  QCOMPARE(ask(service_->port(), get("/getvideourl.php?fmt=18")).status, 400);
  // The metrics request itself counts once answered: the earlier one is in, this one is not.
  QCOMPARE(sample("reelkeep_resolver_requests_total{status=\"200\"}"), okBefore + 2);
  QCOMPARE(sample("reelkeep_resolver_requests_total{status=\"400\"}"), 1.0);
  QCOMPARE(sample("reelkeep_resolver_resolutions_total{source=\"direct\"}"), 1.0);
  // Still 1 after two requests to getvideourl.php, since the one refused with 400 never became a
  // resolution.
  QCOMPARE(sample("reelkeep_resolver_resolution_seconds_count"), 1.0);
  QCOMPARE(sample("reelkeep_resolver_waiting_requests"), 0.0);
}

RK_TEST_MAIN(TestResolverServiceHardening)
#include "test_resolverservice_hardening.moc"
