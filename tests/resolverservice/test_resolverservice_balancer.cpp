// Two copies of reelkeep-resolver sharing a key behind a real HAProxy (round robin, health check
// on /healthz), all on 127.0.0.1: either copy answers the other's short addresses, changed and
// expired ones are refused, and a copy stopped with SIGTERM while requests run finishes them
// while the balancer moves new requests to the other copy.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>

#include "ServiceClient.h"
#include "download/resolve/ResolverReply.h"
#include "resolverservice/ShortToken.h"
#include "support/RkTest.h"

using rktest::Answer;
using rktest::ask;
using rktest::get;
using rktest::resolveRequest;

namespace {

constexpr int kWait = 20000;
const QString kProgram = RK_BINARY_DIR "/src/resolverservice/reelkeep-resolver";
const QString kLongMedia = "http://media.test/v.mp4?sig=" + QString(700, 's');

quint16 freePort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

// One request sent without waiting; its status once the answer is complete.
class Request : public QObject {
 public:
  Request(quint16 port, const QByteArray& bytes) {
    connect(&socket_, &QTcpSocket::connected, this, [this, bytes] { socket_.write(bytes); });
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { reply_ += socket_.readAll(); });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
      reply_ += socket_.readAll();
      status = reply_.split(' ').value(1).toInt();
      done = true;
    });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
      if (e == QAbstractSocket::RemoteHostClosedError) return;
      done = true;
    });
    socket_.connectToHost(QHostAddress::LocalHost, port);
    sent.start();
  }
  QElapsedTimer sent;
  int status = 0;
  bool done = false;

 private:
  QTcpSocket socket_;
  QByteArray reply_;
};

}  // namespace

class TestResolverServiceBalancer : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void shortAddressOfOneCopyRedirectedByTheOther();
  void changedAndExpiredAddressesRefused_data();
  void changedAndExpiredAddressesRefused();
  void stoppedCopyFinishesWhileTheOtherTakesOver();

 private:
  QProcess* startCopy(const QString& name);
  quint16 portOf(QProcess* copy);
  QString logOf(QProcess* copy);

  QString haproxy_;
  QString key_;
  QList<QProcess*> copies_;
  QMap<QProcess*, QByteArray> logs_;
  QProcess balancer_;
  quint16 front_ = 0;
};

void TestResolverServiceBalancer::initTestCase() {
  if (!QFile::exists(kProgram)) QSKIP("the program is not built in this configuration");
  haproxy_ = QStandardPaths::findExecutable("haproxy", {"/usr/sbin", "/usr/bin"});
  QVERIFY2(!haproxy_.isEmpty(), "haproxy is not installed (scripts/install-deps.sh)");
}

QProcess* TestResolverServiceBalancer::startCopy(const QString& name) {
  auto* p = new QProcess(this);
  p->setProgram(kProgram);
  p->setArguments({"--listen", "127.0.0.1:0", "--key-file", key_, "--allow-private", "--max-runs",
                   "8", "--max-connections-per-client", "64", "--drain-seconds", "1",
                   "--public-name", "127.0.0.1"});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A stand-in extractor that takes a moment and finds a media address too long for the reply.
  env.insert("RK_EXTRACTOR",
             rktest::writeScript("extractor-" + name,
                                 "#!/bin/sh\n[ \"$1\" = --version ] && echo 2026.12.01 && exit 0\n"
                                 "sleep 1\necho '{\"title\":\"Clip\",\"ext\":\"mp4\",\"url\":\"" +
                                     kLongMedia.toUtf8() + "\"}'\n"));
  p->setProcessEnvironment(env);
  connect(p, &QProcess::readyReadStandardError, this,
          [this, p] { logs_[p] += p->readAllStandardError(); });
  p->start();
  copies_ << p;
  return p;
}

quint16 TestResolverServiceBalancer::portOf(QProcess* copy) {
  static const QRegularExpression listening("listening on 127\\.0\\.0\\.1:(\\d+)");
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < kWait) {
    const auto m = listening.match(QString::fromUtf8(logs_[copy]));
    if (m.hasMatch()) return quint16(m.captured(1).toUInt());
    QTest::qWait(20);
  }
  return 0;
}

QString TestResolverServiceBalancer::logOf(QProcess* copy) {
  return QString::fromUtf8(logs_[copy]);
}

void TestResolverServiceBalancer::init() {
  key_ = rktest::homeDir() + "/shared-key";
  QFile::remove(key_);
  QProcess* a = startCopy("a");
  const quint16 portA = portOf(a);
  QProcess* b = startCopy("b");
  const quint16 portB = portOf(b);
  QVERIFY(portA && portB);
  front_ = freePort();
  const QString config = rktest::homeDir() + "/haproxy.cfg";
  QFile f(config);
  QVERIFY(f.open(QIODevice::WriteOnly));
  // As in the README, with the test's own ports.
  f.write(QString("defaults\n"
                  "  mode http\n"
                  "  timeout connect 2s\n"
                  "  timeout client 30s\n"
                  "  timeout server 30s\n"
                  "  retries 3\n"
                  "  option redispatch\n"
                  "frontend resolver\n"
                  "  bind 127.0.0.1:%1\n"
                  "  default_backend copies\n"
                  "backend copies\n"
                  "  balance roundrobin\n"
                  "  option httpchk\n"
                  "  http-check send meth GET uri /healthz ver HTTP/1.1 hdr Host 127.0.0.1\n"
                  "  http-check expect status 200\n"
                  "  default-server inter 200ms fall 1 rise 2\n"
                  "  server a 127.0.0.1:%2 check\n"
                  "  server b 127.0.0.1:%3 check\n")
              .arg(front_)
              .arg(portA)
              .arg(portB)
              .toUtf8());
  f.close();
  balancer_.setProgram(haproxy_);
  balancer_.setArguments({"-db", "-f", config});
  balancer_.setProcessChannelMode(QProcess::MergedChannels);
  balancer_.start();
  QVERIFY(balancer_.waitForStarted(kWait));
  // Both copies in rotation: two health checks answered by each.
  QTRY_VERIFY_WITH_TIMEOUT(logOf(a).count("200 ") >= 2 && logOf(b).count("200 ") >= 2, kWait);
}

void TestResolverServiceBalancer::cleanup() {
  balancer_.kill();
  balancer_.waitForFinished(kWait);
  for (QProcess* p : copies_) {
    p->kill();
    p->waitForFinished(kWait);
    delete p;
  }
  copies_.clear();
  logs_.clear();
}

void TestResolverServiceBalancer::shortAddressOfOneCopyRedirectedByTheOther() {
  QProcess* a = copies_[0];
  QProcess* b = copies_[1];
  const Answer made = ask(portOf(a), resolveRequest("clip-1", "127.0.0.1"));
  QCOMPARE(made.status, 200);
  const QString address = download::ParseResolverReply(QString::fromUtf8(made.body)).MediaAddress;
  QVERIFY2(address.contains("/media/") && address.size() <= 498, qPrintable(address));
  const QByteArray path = QUrl(address).path().toUtf8();
  const Answer other = ask(portOf(b), get(path));
  QCOMPARE(other.status, 302);
  QCOMPARE(other.header("Location"), kLongMedia.toUtf8());
  // Through the balancer, the two requests land on both copies in turn; both redirect.
  const int redirectsBefore = logOf(a).count(" 302 ") + logOf(b).count(" 302 ");
  QCOMPARE(ask(front_, get(path)).status, 302);
  QCOMPARE(ask(front_, get(path)).status, 302);
  QTRY_COMPARE_WITH_TIMEOUT(logOf(a).count(" 302 ") + logOf(b).count(" 302 "), redirectsBefore + 2,
                            kWait);
  QVERIFY(logOf(a).count(" 302 ") >= 1);
  QVERIFY(logOf(b).count(" 302 ") >= 2);
  // The key was made once, private to its owner.
  QCOMPARE(QFile(key_).size(), 32);
  QCOMPARE(QFile::permissions(key_) & 0x0077, QFileDevice::Permissions());
}

void TestResolverServiceBalancer::changedAndExpiredAddressesRefused_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("logged");
  QTest::newRow("changed") << "changed" << 404 << "short address changed or foreign";
  QTest::newRow("foreign key") << "foreign" << 404 << "short address changed or foreign";
  QTest::newRow("expired") << "expired" << 410 << "short address expired";
}

void TestResolverServiceBalancer::changedAndExpiredAddressesRefused() {
  QFETCH(QString, kind);
  QFETCH(int, status);
  QFETCH(QString, logged);
  const QByteArray key = rktest::readFile(key_);
  QCOMPARE(key.size(), 32);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QString token = resolverservice::TokenSigner(key).make(kLongMedia, now.addSecs(3600));
  if (kind == "changed") token[5] = token[5] == 'x' ? 'y' : 'x';
  if (kind == "foreign")
    token = resolverservice::TokenSigner(QByteArray(32, 'z')).make(kLongMedia, now.addSecs(3600));
  if (kind == "expired")
    token = resolverservice::TokenSigner(key).make(kLongMedia, now.addSecs(-60));
  QCOMPARE(ask(front_, get("/media/" + token.toLatin1())).status, status);
  QTRY_VERIFY_WITH_TIMEOUT((logOf(copies_[0]) + logOf(copies_[1])).contains(logged), kWait);
}

void TestResolverServiceBalancer::stoppedCopyFinishesWhileTheOtherTakesOver() {
  QProcess* a = copies_[0];
  // Requests running on both copies (each run takes a second).
  std::vector<std::unique_ptr<Request>> early;
  for (int i = 0; i < 6; ++i)
    early.push_back(std::make_unique<Request>(front_, resolveRequest(QString("early-%1").arg(i))));
  // Let them reach the copies: a run takes a second, so they are running when the stop comes.
  QTest::qWait(400);
  a->terminate();  // SIGTERM
  QElapsedTimer sinceStop;
  sinceStop.start();
  // Requests keep coming for the next seconds, every 100 ms.
  std::vector<std::unique_ptr<Request>> late;
  while (sinceStop.elapsed() < 2500) {
    late.push_back(
        std::make_unique<Request>(front_, resolveRequest(QString("late-%1").arg(late.size()))));
    QTest::qWait(100);
  }
  QTRY_VERIFY_WITH_TIMEOUT(
      std::all_of(early.begin(), early.end(), [](const auto& r) { return r->done; }) &&
          std::all_of(late.begin(), late.end(), [](const auto& r) { return r->done; }),
      kWait);
  for (const auto& r : early) QCOMPARE(r->status, 200);
  // After the balancer's check interval (200 ms, one failure) no request gets a 5xx; none got
  // one at all, since the stopping copy still served during its grace time.
  for (const auto& r : late) QVERIFY2(r->status == 200, qPrintable(QString::number(r->status)));
  // The stopped copy answered its running requests, then ended by itself.
  QTRY_COMPARE_WITH_TIMEOUT(a->state(), QProcess::NotRunning, kWait);
  QCOMPARE(a->exitStatus(), QProcess::NormalExit);
  QCOMPARE(a->exitCode(), 0);
  const QString log = logOf(a);
  QVERIFY2(log.contains("draining") && log.contains("drained"), qPrintable(log));
  const qsizetype drainAt = log.indexOf("draining");
  QVERIFY2(log.indexOf(" 200 ", drainAt) > 0, qPrintable(log));
  QVERIFY2(log.mid(drainAt).contains("health: draining"), qPrintable(log));
  QVERIFY2(logOf(copies_[1]).count("extractor: late-") >= 1, qPrintable(logOf(copies_[1])));
}

RK_TEST_MAIN(TestResolverServiceBalancer)
#include "test_resolverservice_balancer.moc"
