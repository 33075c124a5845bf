#include "resolverservice/ResolverService.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "download/resolve/ResolverReply.h"

namespace resolverservice {
namespace {

// Longest values the reply form carries (the client reads 512 and 255 characters past the tag).
constexpr int kLongestAddress = 498;
constexpr int kLongestTitle = 243;
constexpr int kMaxShortAddresses = 4096;

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

qint64 nowMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

}  // namespace

QString PageAddressOf(const QByteArray& target, bool* found) {
  const qsizetype q = target.indexOf('?');
  const QByteArray path = q < 0 ? target : target.left(q);
  const QByteArray query = q < 0 ? QByteArray() : target.mid(q + 1);
  *found = path.endsWith("/getvideourl.php");
  if (!*found) return {};
  // Clients send the page address escaped or, as older ones do, unescaped: then everything from
  // "v=" up to the last "&fmt=" is the address, "&" and "?" inside it included.
  if (query.startsWith("v=")) {
    const qsizetype fmt = query.lastIndexOf("&fmt=");
    const QByteArray raw = fmt < 0 ? query.mid(2) : query.mid(2, fmt - 2);
    return QUrl::fromPercentEncoding(raw).trimmed();
  }
  return QUrlQuery(QString::fromLatin1(query)).queryItemValue("v", QUrl::FullyDecoded).trimmed();
}

ResolverService::ResolverService(ServiceLimits limits, QObject* parent)
    : QObject(parent), limits_(limits) {
  connect(&server_, &QTcpServer::newConnection, this, &ResolverService::onNewConnection);
}

bool ResolverService::listen(const QHostAddress& address, quint16 port) {
  server_.setMaxPendingConnections(limits_.maxConnections);
  return server_.listen(address, port);
}

void ResolverService::onNewConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly).size() >
        limits_.maxConnections) {
      socket->setParent(this);
      respond(socket, 503, "Too many connections.\n");
      continue;
    }
    socket->setParent(this);
    socket->setReadBufferSize(limits_.maxRequestBytes + 1);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(limits_.headTimeoutMs, this, [guard] {
      if (guard && !guard->property("handled").toBool()) guard->abort();
    });
  }
}

void ResolverService::onReadyRead(QTcpSocket* socket) {
  if (socket->property("handled").toBool()) {
    socket->readAll();
    return;
  }
  QByteArray buffer = socket->property("buffer").toByteArray();
  buffer += socket->read(limits_.maxRequestBytes + 4 - buffer.size());
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  if (end < 0 || end > limits_.maxRequestBytes) {
    if (buffer.size() > limits_.maxRequestBytes) {
      socket->setProperty("handled", true);
      logLine(socket, 431, "request too large", nowMs());
      respond(socket, 431, "The request is too large.\n");
      return;
    }
    socket->setProperty("buffer", buffer);
    return;
  }
  socket->setProperty("handled", true);
  handle(socket, buffer.left(end));
}

void ResolverService::handle(QTcpSocket* socket, const QByteArray& head) {
  const qint64 started = nowMs();
  const QList<QByteArray> lines = head.split('\n');
  const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
  QByteArray host;
  bool body = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = lines[i].left(colon).trimmed().toLower();
    const QByteArray value = lines[i].mid(colon + 1).trimmed();
    if (name == "host") host = value;
    if ((name == "content-length" && value != "0") || name == "transfer-encoding") body = true;
  }
  if (request.size() != 3 || !request[2].startsWith("HTTP/")) {
    logLine(socket, 400, "not an HTTP request", started);
    respond(socket, 400, "Not an HTTP request.\n");
    return;
  }
  if (request[0] != "GET") {
    logLine(socket, 405, QString::fromLatin1(request[0].left(16)), started);
    respond(socket, 405, "Only GET is served.\n", "Allow: GET\r\n");
    return;
  }
  if (body) {
    logLine(socket, 413, "request with a body", started);
    respond(socket, 413, "A request carries no body here.\n");
    return;
  }
  const QByteArray& target = request[1];
  if (target.startsWith("/media/")) {
    const QString token = QString::fromLatin1(target.mid(7));
    const auto it = short_.constFind(token);
    if (it == short_.constEnd() || it->expires < QDateTime::currentDateTimeUtc()) {
      logLine(socket, 404, "unknown short address", started);
      respond(socket, 404, "Unknown or expired address.\n");
      return;
    }
    logLine(socket, 302, "short address", started);
    respond(socket, 302, {}, "Location: " + it->target.toLatin1() + "\r\n");
    return;
  }
  bool isScript = false;
  const QString page = PageAddressOf(target, &isScript);
  if (!isScript) {
    logLine(socket, 404, QString::fromLatin1(target.left(200)), started);
    respond(socket, 404, "Only getvideourl.php is served.\n");
    return;
  }
  if (page.isEmpty()) {
    logLine(socket, 400, "no v", started);
    respond(socket, 400, "The query key v (the page address) is missing.\n");
    return;
  }
  if (running_ >= limits_.maxConcurrentRuns && waiting_.size() >= limits_.maxWaiting) {
    logLine(socket, 503, "busy: " + page, started);
    respond(socket, 503, "Too many requests are waiting; try again later.\n",
            "Retry-After: 30\r\n");
    return;
  }
  waiting_.enqueue({socket, page, host, started});
  startNext();
}

void ResolverService::startNext() {
  while (running_ < limits_.maxConcurrentRuns && !waiting_.isEmpty()) {
    const Pending p = waiting_.dequeue();
    if (!p.socket || p.socket->state() != QAbstractSocket::ConnectedState) continue;
    ++running_;
    resolver_.resolve(p.page, [this, p](const download::Resolution& r) {
      --running_;
      resolved(p, r);
      startNext();
    });
  }
}

void ResolverService::resolved(const Pending& p, const download::Resolution& r) {
  if (!p.socket) return;
  if (!r.Found) {
    logLine(p.socket, 404, "not found: " + p.page + " (" + r.Reason + ")", p.started);
    respond(p.socket, 404, "No media address found. " + r.Reason.toUtf8() + "\n");
    return;
  }
  download::ResolverValues v = r.Values;
  // Addresses too long for the reply go out as a short address of this service that redirects.
  for (QString* a : {&v.MP4, &v.FLV})
    if (a->size() > kLongestAddress) *a = shortAddressFor(*a, p.host);
  v.Title = v.Title.left(kLongestTitle);
  logLine(p.socket, 200, r.Source + ": " + p.page, p.started);
  respond(p.socket, 200, download::FormatResolverReply(v).toUtf8(),
          "Content-Type: text/plain; charset=utf-8\r\n");
}

QString ResolverService::shortAddressFor(const QString& target, const QByteArray& host) {
  static const QRegularExpression hostForm(
      R"(^[A-Za-z0-9.\-]+(:[0-9]{1,5})?$|^\[[0-9A-Fa-f:.]+\](:[0-9]{1,5})?$)");
  QString authority = QString::fromLatin1(host);
  if (!hostForm.match(authority).hasMatch())
    authority = QString("%1:%2").arg(server_.serverAddress().toString()).arg(port());
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (auto it = short_.begin(); it != short_.end();)
    it = it->expires < now ? short_.erase(it) : std::next(it);
  if (short_.size() >= kMaxShortAddresses) short_.erase(short_.begin());
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QString token;
  for (quint32 w : words) token += QString("%1").arg(w, 8, 16, QChar('0'));
  short_.insert(token, {target, now.addSecs(limits_.shortAddressLifetimeS)});
  return "http://" + authority + "/media/" + token;
}

void ResolverService::respond(QTcpSocket* socket, int status, const QByteArray& body,
                              const QByteArray& extraHeaders) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + reasonPhrase(status) + "\r\n";
  if (!extraHeaders.contains("Content-Type")) out += "Content-Type: text/plain; charset=utf-8\r\n";
  out += extraHeaders;
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
  out += body;
  socket->write(out);
  socket->disconnectFromHost();
}

QString LogSafe(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\\') {
      out += QLatin1String("\\\\");
    } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
      out += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
    } else if (u == 0x2028 || u == 0x2029) {
      out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  return out;
}

void ResolverService::logLine(QTcpSocket* socket, int status, const QString& what, qint64 started) {
  if (!log_) return;
  // Every field is escaped: the request's own text must never start a line of its own.
  log_(QString("%1 %2 %3 %4ms %5")
           .arg(LogSafe(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)),
                LogSafe(socket->peerAddress().toString()))
           .arg(status)
           .arg(nowMs() - started)
           .arg(LogSafe(what.left(500))));
}

}  // namespace resolverservice
