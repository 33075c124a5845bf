#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests, served by the test's own event
// loop. Answers are chosen per request by a handler; an answer can hold back part of its body
// (a stalled server) until the test sends more or drops the connection.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>

namespace rktest {

struct HttpRequest {
  QByteArray method;
  QByteArray target;                     // path and query as sent
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;                       // as announced by Content-Length
  int connection = 0;                    // which connection brought it, counted from 1
  QUrl url() const { return QUrl::fromEncoded("http://host" + target); }
};

struct HttpResponse {
  HttpResponse() = default;
  HttpResponse(int status_, QByteArray body_) : status(status_), body(std::move(body_)) {}
  int status = 200;
  QByteArray body;
  bool announceLength = true;
  qint64 announcedLength = -1;  // -1: the body's size
  bool stall = false;           // send the body, then keep the connection open
  bool silent = false;          // read the request and never answer
  bool keepAlive = false;       // keep the connection open for the next request
  QByteArray contentType = "application/octet-stream";
  QList<QPair<QByteArray, QByteArray>> headers;
};

class LocalHttpServer : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  explicit LocalHttpServer(Handler handler = {});
  void setHandler(Handler handler) { handler_ = std::move(handler); }
  quint16 port() const { return server_.serverPort(); }
  QString base() const { return QString("http://127.0.0.1:%1/").arg(port()); }
  const QList<HttpRequest>& requests() const { return requests_; }
  // Body bytes written to clients so far, over all answers.
  qint64 bodyBytesSent() const { return bodyBytesSent_; }

  // Writes more body bytes to every stalled connection.
  void sendMore(const QByteArray& bytes);
  // Closes every stalled connection.
  void dropStalled();

  // A port on which nothing listens.
  static quint16 closedPort();

  // The answer of a file server for `body` tagged `etag`: "Range: bytes=N-" or "bytes=N-M" is
  // answered 206 (416 past the end) unless `ranges` is off or If-Range names another tag. With
  // `cutAt` >= 0 the body stops at that file offset and the connection closes: a dropped
  // transfer.
  static HttpResponse FileAnswer(const HttpRequest& request, const QByteArray& body,
                                 const QByteArray& etag, qint64 cutAt = -1, bool ranges = true);

 private:
  void onReadyRead(QTcpSocket* socket);

  QTcpServer server_;
  Handler handler_;
  QList<HttpRequest> requests_;
  QList<QPointer<QTcpSocket>> stalled_;
  qint64 bodyBytesSent_ = 0;
  int connections_ = 0;
};

}  // namespace rktest

Q_DECLARE_METATYPE(rktest::HttpResponse)
