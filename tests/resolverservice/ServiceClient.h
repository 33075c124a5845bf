#pragma once
// A raw HTTP client for the resolver service's tests: sends bytes, reads the whole answer (the
// service closes after each), optionally from another loopback source address.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

namespace rktest {

constexpr int kServiceWait = 15000;

struct Answer {
  int status = 0;
  QByteArray head;
  QByteArray body;
  QByteArray header(const QByteArray& name) const {
    for (const QByteArray& line : head.split('\n'))
      if (line.toLower().startsWith(name.toLower() + ":"))
        return line.mid(name.size() + 1).trimmed();
    return {};
  }
};

inline Answer ask(quint16 port, const QByteArray& request,
                  const QHostAddress& from = QHostAddress::Any) {
  QTcpSocket socket;
  if (from != QHostAddress::Any) socket.bind(from);
  socket.connectToHost(QHostAddress::LocalHost, port);
  Answer a;
  if (!socket.waitForConnected(kServiceWait)) return a;
  socket.write(request);
  QByteArray all;
  QElapsedTimer t;
  t.start();
  while (socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < kServiceWait) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    socket.waitForReadyRead(20);
    all += socket.readAll();
  }
  all += socket.readAll();
  const qsizetype end = all.indexOf("\r\n\r\n");
  a.head = all.left(end);
  a.body = end < 0 ? QByteArray() : all.mid(end + 4);
  a.status = a.head.split(' ').value(1).toInt();
  return a;
}

// "Connection: close" so that a balancer in between ends the answer by closing, as the service
// does.
inline QByteArray get(const QByteArray& target, const QByteArray& host = "127.0.0.1") {
  return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
}

inline QByteArray resolveRequest(const QString& page, const QByteArray& host = "127.0.0.1") {
  return get("/getvideourl.php?v=" + QUrl::toPercentEncoding(page) + "&fmt=18", host);
}

}  // namespace rktest
