// The connection detector against servers on 127.0.0.1.
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include "platform/Config.h"
#include "shell/TXNetDetect.h"
#include "support/RkTest.h"

namespace {
// Answers every request with `reply` (or never, when empty) and counts requests.
class TinyServer : public QTcpServer {
 public:
  // Listens on a free port picked by the system, so tests need no fixed number. One newConnection
  // signal may stand for several waiting sockets, hence the loop. The sockets are children of the
  // server and close with it.
  explicit TinyServer(QByteArray reply) : reply_(std::move(reply)) {
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          if (!s->readAll().contains("\r\n\r\n")) return;
          ++requests;
          if (!reply_.isEmpty()) s->write(reply_);
        });
      }
    });
  }
  QString url(const char* path = "/") const {
    return QString("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
  }
  // Raised before the reply is written, so requests to a silent server count too;
  // detectorGoingAwayEndsItsCheck() waits on that.
  int requests = 0;

 private:
  QByteArray reply_;
};

// Borrows a free port from the system and releases it on return, so a connection to it is refused
// as long as no other program takes the port in between.
int closedPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost);
  return s.serverPort();  // closed again when s goes
}
}  // namespace

// The tests steer the detector through RK_CONNECTION_CHECK_ADDRESS, set before the detector is
// made. The variable belongs to the whole process and outlives a test, so each test sets or unsets
// it for itself.
class TestNetDetect : public QObject {
  Q_OBJECT

  static QList<QVariant> firstReport(const QString& address) {
    // Returns the arguments of the first OnConnectionStatus signal, which comes without
    // SetEnabled(), or an empty list after ten seconds of silence. value(0).toBool() on an empty
    // list is also false, so tests that expect "not connected" check the size first.
    qputenv("RK_CONNECTION_CHECK_ADDRESS", address.toUtf8());
    shell::TXNetDetect detect;
    QSignalSpy spy(&detect, &shell::TXNetDetect::OnConnectionStatus);
    if (!spy.wait(10000)) return {};
    return spy.takeFirst();
  }

 private slots:
  void builtInAddressIsTheVideoSite() {
    qunsetenv("RK_CONNECTION_CHECK_ADDRESS");
    const QUrl address(platform::config::ConnectionCheckAddress());
    QVERIFY(address.isValid());
    // The dot in front of the domain matters: it admits subdomains but not a foreign host whose
    // name merely ends in the same letters.
    QVERIFY2(address.host() == platform::config::SiteDomain() ||
                 address.host().endsWith("." + platform::config::SiteDomain()),
             qPrintable(address.toString()));
  }

  void detectorGoingAwayEndsItsCheck() {
    // The window may close while the first check still waits for a silent server.
    TinyServer silent("");
    qputenv("RK_CONNECTION_CHECK_ADDRESS", silent.url().toUtf8());
    auto detect = std::make_unique<shell::TXNetDetect>();
    // Waits until the request has arrived, so the check is certainly under way when the detector
    // goes.
    QTRY_COMPARE(silent.requests, 1);
    detect.reset();
    // No event loop runs between the two lines, so the check thread must be finished by the time
    // the destructor returns.
    QCOMPARE(shell::TConnCheckThread::Running(), 0);
  }

  void reachableServerReportsConnected() {
    TinyServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    QCOMPARE(firstReport(server.url()).value(0).toBool(), true);
  }

  void redirectIsNotFollowed() {
    TinyServer server("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n");
    QCOMPARE(firstReport(server.url()).value(0).toBool(), true);
    // The Location points back to this same server, so a followed redirect would show up as a
    // second request.
    QCOMPARE(server.requests, 1);
  }

  void errorStatusStillMeansConnected() {
    TinyServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    QCOMPARE(firstReport(server.url()).value(0).toBool(), true);
  }

  void refusedConnectionReportsNotConnected() {
    const QList<QVariant> report = firstReport(QString("http://127.0.0.1:%1/").arg(closedPort()));
    QCOMPARE(report.size(), 1);
    QCOMPARE(report.value(0).toBool(), false);
  }

  // The detector has to give up by itself within the ten seconds firstReport() waits; otherwise
  // the list is empty and the size check fails.
  void silentServerTimesOut() {
    TinyServer server("");  // accepts, never answers
    const QList<QVariant> report = firstReport(server.url());
    QCOMPARE(report.size(), 1);
    QCOMPARE(report.value(0).toBool(), false);
  }

  void intervalBelowOneSecondIsIgnored() {
    qputenv("RK_CONNECTION_CHECK_ADDRESS",
            QString("http://127.0.0.1:%1/").arg(closedPort()).toUtf8());
    shell::TXNetDetect detect;
    QCOMPARE(detect.Interval(), 5000);
    // Too small a value is dropped, not raised to the minimum: 500 leaves 5000 in place, while
    // 3000 is taken over.
    detect.SetInterval(500);
    QCOMPARE(detect.Interval(), 5000);
    detect.SetInterval(3000);
    QCOMPARE(detect.Interval(), 3000);
    QVERIFY(!detect.Enabled());
    // Even with periodic checks disabled, the first report must still arrive.
    QSignalSpy spy(&detect, &shell::TXNetDetect::OnConnectionStatus);
    QVERIFY(spy.wait(10000));
  }

  void periodicChecksReportOnlyChanges() {
    // On the heap so that it can be deleted halfway, which turns the same address from answering
    // into refusing.
    auto* server = new TinyServer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    qputenv("RK_CONNECTION_CHECK_ADDRESS", server->url().toUtf8());
    shell::TXNetDetect detect;
    QSignalSpy first(&detect, &shell::TXNetDetect::OnConnectionStatus);
    QSignalSpy changed(&detect, &shell::TXNetDetect::OnConnectionStatusChanged);
    // The first result has to be in before the periodic checks start, since changes are measured
    // against it.
    QVERIFY(first.wait(10000));
    detect.SetInterval(1000);
    detect.SetEnabled(true);
    QTest::qWait(1500);  // one periodic check, same result
    QCOMPARE(changed.size(), 0);
    delete server;  // now the address refuses
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.takeFirst().value(0).toBool(), false);
    detect.SetEnabled(false);
  }
};

RK_TEST_MAIN(TestNetDetect)
#include "test_shell_netdetect.moc"
