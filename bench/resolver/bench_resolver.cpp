// Starts reelkeep-resolver on 127.0.0.1 with a stand-in extractor that answers at once and keeps
// 32 requests in flight: first one page address over and over (answered from the cache after
// the first), then a new page address each time (an extractor run each). Prints requests per
// second and the median and 95th percentile latency of both.
//   bench_resolver [--requests N] [--clients N] [--max-runs N]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Figures {
  double seconds = 0;
  int ok = 0;
  int failed = 0;
  // One entry for each request counted in ok, sorted ascending before run() returns; print() picks
  // its percentiles by index and needs that order. Failed requests leave no entry.
  std::vector<double> latenciesMs;
};

// Keeps `clients` requests in flight until `total` were answered; `page(i)` names the i-th page.
Figures run(quint16 port, int total, int clients, const std::function<QString(int)>& page) {
  Figures f;
  QEventLoop loop;
  int started = 0;
  int finished = 0;
  QElapsedTimer clock;
  clock.start();
  // Each call opens a fresh connection for one request, and that request's end calls next again,
  // so a finished one is replaced until started reaches total. The handlers use the locals of
  // run() by reference; they stay valid because the loop quits only when the last of the total
  // requests has been counted.
  std::function<void()> next = [&] {
    if (started >= total) return;
    const int i = started++;
    auto* socket = new QTcpSocket;
    auto* reply = new QByteArray;
    // Taken before connecting, so a latency includes the TCP connect as well as the answer.
    const qint64 at = clock.nsecsElapsed();
    QObject::connect(socket, &QTcpSocket::connected, [socket, i, &page] {
      socket->write("GET /getvideourl.php?v=" + QUrl::toPercentEncoding(page(i)) +
                    "&fmt=18 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    });
    QObject::connect(socket, &QTcpSocket::readyRead,
                     [socket, reply] { *reply += socket->readAll(); });
    // The end of the connection marks the reply as complete, as no length header is parsed. A
    // connection that brought no data leaves the reply empty and counts as failed.
    auto done = [&, socket, reply, at] {
      // An error and a disconnect can both arrive for one socket; the property keeps the second
      // from counting it again and from using the deleted reply.
      if (socket->property("counted").toBool()) return;
      socket->setProperty("counted", true);
      *reply += socket->readAll();
      if (reply->startsWith("HTTP/1.1 200")) {
        ++f.ok;
        f.latenciesMs.push_back((clock.nsecsElapsed() - at) / 1e6);
      } else {
        ++f.failed;
      }
      delete reply;
      // Deletion is deferred because this runs inside a signal of the same socket.
      socket->deleteLater();
      if (++finished == total) loop.quit();
      next();
    };
    QObject::connect(socket, &QTcpSocket::disconnected, done);
    QObject::connect(socket, &QTcpSocket::errorOccurred,
                     [socket, done](QAbstractSocket::SocketError) {
                       // A refused connection emits no disconnected signal, so it is counted here.
                       // An error raised while still connected, such as the peer closing, is left
                       // to the disconnected handler.
                       if (socket->state() != QAbstractSocket::ConnectedState) done();
                     });
    socket->connectToHost(QHostAddress::LocalHost, port);
  };
  for (int c = 0; c < clients; ++c) next();
  loop.exec();
  f.seconds = clock.nsecsElapsed() / 1e9;
  std::sort(f.latenciesMs.begin(), f.latenciesMs.end());
  return f;
}

void print(const char* what, const Figures& f) {
  const auto at = [&f](double q) {
    // The index is cut down to a whole number: with 500 latencies, p95 reads 0.95 * 499 = 474 and
    // the median reads 249.
    return f.latenciesMs.empty() ? 0.0 : f.latenciesMs[size_t(q * (f.latenciesMs.size() - 1))];
  };
  std::printf("%-34s %6d ok %4d failed  %8.1f requests/s  median %7.2f ms  p95 %7.2f ms\n", what,
              f.ok, f.failed, f.ok / f.seconds, at(0.5), at(0.95));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"requests", "requests per case (default 2000)", "N", "2000"});
  parser.addOption({"clients", "requests in flight (default 32)", "N", "32"});
  parser.addOption({"max-runs", "the service's --max-runs (default 2)", "N", "2"});
  parser.process(app);
  const int requests = parser.value("requests").toInt();
  const int clients = parser.value("clients").toInt();

  QTemporaryDir dir;
  const QString extractor = dir.filePath("extractor");
  QFile script(extractor);
  if (!script.open(QIODevice::WriteOnly)) return 1;
  script.write(
      "#!/bin/sh\n[ \"$1\" = --version ] && echo 2026.12.01 && exit 0\n"
      "echo '{\"title\":\"Clip\",\"ext\":\"mp4\",\"url\":\"http://media.test/v.mp4\"}'\n");
  // Closing writes out the buffered text, so the service finds a complete script when it runs it.
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QProcess service;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("RK_EXTRACTOR", extractor);
  service.setProcessEnvironment(env);
  service.setStandardOutputFile(QProcess::nullDevice());
  // waitForReadyRead below reports data on the current read channel only, and the port is
  // announced on standard error.
  service.setReadChannel(QProcess::StandardError);
  service.start(RK_RESOLVER_PROGRAM,
                {"--listen", "127.0.0.1:0", "--allow-private", "--max-runs",
                 parser.value("max-runs"), "--max-connections-per-client", "64"});
  QByteArray log;
  quint16 port = 0;
  static const QRegularExpression listening("listening on 127\\.0\\.0\\.1:(\\d+)");
  // Port 0 was requested, so the real one is taken from the log. The text is gathered over several
  // reads because the line need not arrive in one piece; a wait of 10 s without output, or the
  // service ending, leaves port at 0.
  while (port == 0 && service.waitForReadyRead(10000)) {
    log += service.readAllStandardError();
    const auto m = listening.match(QString::fromUtf8(log));
    if (m.hasMatch()) port = quint16(m.captured(1).toUInt());
  }
  if (port == 0) {
    std::fprintf(stderr, "the service did not start: %s\n", log.constData());
    return 1;
  }
  // The service's log lines are not part of the cost measured: read and dropped.
  QObject::connect(&service, &QProcess::readyReadStandardError,
                   [&service] { service.readAllStandardError(); });

  std::printf("reelkeep-resolver, %d clients, %d requests per case, --max-runs %s\n", clients,
              requests, qPrintable(parser.value("max-runs")));
  print("cached answer (one page address)",
        run(port, requests, clients, [](int) { return QString("page-cached"); }));
  // A quarter of the requests, 500 for the default 2000. The names page-0, page-1 and so on differ
  // from page-cached, so the first case has not put them in the cache.
  print("stand-in extractor (new address)", run(port, std::max(1, requests / 4), clients,
                                                [](int i) { return QString("page-%1").arg(i); }));
  service.terminate();
  service.waitForFinished(30000);
  return 0;
}
