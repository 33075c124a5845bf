/*
 * Runs a real tinyproxy on the loopback address and reads back from its log which requests it
 * received. The constructor writes a config, starts the process and waits until the log shows it
 * accepting connections; a failure at any of these steps leaves a message in error_ instead of
 * throwing. The log therefore serves both as the start signal and as the source of the request
 * count.
 */
#include "Tinyproxy.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "support/LocalHttpServer.h"

namespace rktest {

Tinyproxy::Tinyproxy(const Options& options) {
  const QString program = QStandardPaths::findExecutable("tinyproxy", {"/usr/bin", "/usr/sbin"});
  if (program.isEmpty()) {
    error_ = "tinyproxy is not installed (scripts/install-deps.sh installs it)";
    return;
  }
  port_ = LocalHttpServer::closedPort();
  QByteArray conf = "Port " + QByteArray::number(port_) +
                    "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                    "LogLevel Info\nLogFile \"" +
                    QFile::encodeName(dir_.filePath("tinyproxy.log")) + "\"\nPidFile \"" +
                    QFile::encodeName(dir_.filePath("tinyproxy.pid")) + "\"\n";
  // Without any ConnectPort line tinyproxy allows CONNECT to every port; the first one turns the
  // setting into a list of permitted ports.
  for (quint16 p : options.connectPorts) conf += "ConnectPort " + QByteArray::number(p) + "\n";
  if (!options.user.isEmpty())
    conf += "BasicAuth " + options.user.toUtf8() + " " + options.password.toUtf8() + "\n";
  QFile file(dir_.filePath("tinyproxy.conf"));
  if (!file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size()) {
    error_ = "cannot write " + file.fileName();
    return;
  }
  // Closing flushes QFile's buffer, so the proxy finds the whole config when it starts.
  file.close();
  // -d: in the foreground, a child of the test that ends with it.
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(program, {"-d", "-c", file.fileName()});
  if (!process_.waitForStarted(10000)) {
    error_ = "tinyproxy did not start: " + process_.errorString();
    return;
  }
  // The wait also ends when the process exits, to avoid sitting out the full 10 seconds. The state
  // is therefore checked again afterwards to tell an early exit from a listening proxy.
  if (!QTest::qWaitFor(
          [this] {
            return log().contains("Accepting connections") ||
                   process_.state() == QProcess::NotRunning;
          },
          10000) ||
      process_.state() == QProcess::NotRunning)
    error_ = "tinyproxy is not listening: " + QString::fromLocal8Bit(process_.readAll()) + log();
}

Tinyproxy::~Tinyproxy() {
  // This also covers a constructor that returned before starting anything.
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

QString Tinyproxy::address(const QString& credentials) const {
  return "http://" + (credentials.isEmpty() ? QString() : credentials + '@') +
         "127.0.0.1:" + QString::number(port_);
}

// The file is read afresh on each call, and one that does not exist yet gives empty text, which
// the start-up wait relies on.
QString Tinyproxy::log() const {
  QFile file(dir_.filePath("tinyproxy.log"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

int Tinyproxy::requestsTo(quint16 serverPort) const {
  // "Request (file descriptor 5): GET http://127.0.0.1:8080/a HTTP/1.1" or
  // "Request (file descriptor 5): CONNECT 127.0.0.1:8443 HTTP/1.1"
  const QRegularExpression line(
      QString(R"(Request \(file descriptor \d+\): [A-Z]+ (http://)?127\.0\.0\.1:%1[/ ])")
          .arg(serverPort));
  // The slash or space required after the port keeps a search for 80 from counting requests to
  // 8080.
  int n = 0;
  for (auto it = line.globalMatch(log()); it.hasNext(); it.next()) ++n;
  return n;
}

}  // namespace rktest
