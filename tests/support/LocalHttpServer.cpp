/*
 * Accepts local connections, collects each request from the pieces that arrive, and writes the
 * answer the handler returns. The state of a connection, its number and its unread bytes, lives in
 * properties of its socket, while requests and byte counts are gathered for the whole server.
 * Answers marked silent or stall leave their socket in a list that sendMore() and dropStalled()
 * work on later. Everything runs in signal handlers, so the test has to keep its event loop
 * turning.
 */
#include "support/LocalHttpServer.h"

namespace rktest {

LocalHttpServer::LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
  server_.listen(QHostAddress::LocalHost);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      socket->setProperty("connection", ++connections_);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

void LocalHttpServer::onReadyRead(QTcpSocket* socket) {
  // A request can arrive in several pieces; what came before is put in front of the new bytes and
  // parsed again from the start.
  QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  if (end < 0) {
    socket->setProperty("buffer", buffer);
    return;
  }
  const QList<QByteArray> lines = buffer.left(end).split('\n');
  HttpRequest request;
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  request.method = first.value(0);
  request.target = first.value(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0)
      request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                             lines[i].mid(colon + 1).trimmed());
  }
  // A request with a body is answered once all of it has arrived.
  const qsizetype length = request.headers.value("content-length").toLongLong();
  // The 4 is the blank line's "\r\n\r\n". With the headers ending at 100 and a length of 20, the
  // answer waits until the buffer holds 124 bytes. A missing length counts as 0.
  if (buffer.size() - (end + 4) < length) {
    socket->setProperty("buffer", buffer);
    return;
  }
  request.body = buffer.mid(end + 4, length);
  request.connection = socket->property("connection").toInt();
  // Bytes beyond this request are kept for the next one on the same connection.
  socket->setProperty("buffer", buffer.mid(end + 4 + length));
  requests_.append(request);
  const HttpResponse response = handler_ ? handler_(request) : HttpResponse{404, "no handler"};
  if (response.silent) {
    stalled_.append(socket);
    return;
  }
  QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
  if (response.announceLength) {
    // A length larger than the body lets the client notice that the transfer ended early.
    const qint64 length =
        response.announcedLength >= 0 ? response.announcedLength : response.body.size();
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
  }
  if (!response.keepAlive) head += "Connection: close\r\n";
  bool typed = false;
  for (const auto& h : response.headers) typed = typed || h.first.toLower() == "content-type";
  if (!typed) head += "Content-Type: " + response.contentType + "\r\n";
  for (const auto& h : response.headers) head += h.first + ": " + h.second + "\r\n";
  head += "\r\n";
  socket->write(head);
  socket->write(response.body);
  bodyBytesSent_ += response.body.size();
  if (response.stall) {
    stalled_.append(socket);
    return;
  }
  if (!response.keepAlive) socket->disconnectFromHost();
}

void LocalHttpServer::sendMore(const QByteArray& bytes) {
  for (const auto& s : stalled_)
    if (s) s->write(bytes);
}

void LocalHttpServer::dropStalled() {
  // The pointers turn null once a client has disconnected and its socket was deleted.
  for (const auto& s : stalled_)
    if (s) s->disconnectFromHost();
  stalled_.clear();
}

HttpResponse LocalHttpServer::FileAnswer(const HttpRequest& request, const QByteArray& body,
                                         const QByteArray& etag, qint64 cutAt, bool ranges) {
  const qint64 size = body.size();
  const QByteArray range = request.headers.value("range");
  const QByteArray ifRange = request.headers.value("if-range");
  qint64 from = 0;
  HttpResponse r{200, body};
  const qsizetype dash = range.indexOf('-');
  // A dash at index 6 means no first number, as in "bytes=-5"; such a range is answered with the
  // whole body.
  if (ranges && range.startsWith("bytes=") && dash > 6 && (ifRange.isEmpty() || ifRange == etag)) {
    from = range.mid(6, dash - 6).toLongLong();
    const QByteArray lastText = range.mid(dash + 1);
    // For 10 bytes, "bytes=4-" and "bytes=4-50" both end at 9, giving 6 bytes and "bytes 4-9/10".
    const qint64 last = lastText.isEmpty() ? size - 1 : qMin(size - 1, lastText.toLongLong());
    if (from >= size) {
      r = HttpResponse{416, {}};
      r.headers.append({"Content-Range", "bytes */" + QByteArray::number(size)});
      r.headers.append({"ETag", etag});
      return r;
    }
    r = HttpResponse{206, body.mid(from, last - from + 1)};
    r.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + "-" +
                                           QByteArray::number(last) + "/" +
                                           QByteArray::number(size)});
  }
  r.headers.append({"ETag", etag});
  // The full length is announced before the cut. With `from` 4 and `cutAt` 7, 3 of the 6 promised
  // bytes are sent. The default -1 is below any start, so nothing is cut.
  r.announcedLength = r.body.size();
  if (cutAt >= from) r.body = r.body.left(cutAt - from);
  return r;
}

// The system picks a free port for the probe, which is then released.
quint16 LocalHttpServer::closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

}  // namespace rktest
