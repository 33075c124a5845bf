/*
 * Serves a small HTTP interface that turns page addresses into media addresses. A socket is
 * admitted or refused, its request head collected by onReadyRead and checked by handle, and a page
 * not in the cache waits in a queue until startNext gives it a run. Each run checks the page's
 * host, resolves the page, checks the media address and ends in resolved, which frees the slot,
 * caches and answers. Socket properties record how far a request has come, so that timeouts,
 * disconnects and late results do not answer it twice. Work is asynchronous, so sockets are held
 * through guarded pointers.
 */
#include "resolverservice/ResolverService.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "download/resolve/ResolverReply.h"
#include "helpers/HelperLookup.h"
#include "helpers/HelperVersions.h"

namespace resolverservice {
namespace {

// Longest values the reply form carries (the client reads 512 and 255 characters past the tag).
constexpr int kLongestAddress = 498;
constexpr int kLongestTitle = 243;
constexpr int kVersionTimeoutMs = 10000;
// How long a refused client has to take its 503 before the socket is aborted.
constexpr int kRefusedCloseMs = 2000;
constexpr const char* kRetryAfter = "Retry-After: 30\r\n";
constexpr const char* kNotFound = "No media address found.\n";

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
    case 408:
      return "Request Timeout";
    case 410:
      return "Gone";
    case 413:
      return "Content Too Large";
    case 421:
      return "Misdirected Request";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// Counts from the first call, which returns about 0. Only differences are meaningful; a timer is
// used so that changes to the system time do not distort durations.
qint64 nowMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

QByteArray randomKey() {
  QByteArray key(kKeyBytes, '\0');
  // The buffer is filled in 32-bit words, so kKeyBytes must be a multiple of 4; a remainder would
  // keep its zero bytes.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), kKeyBytes / 4);
  return key;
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
    // The last "&fmt=" is the boundary, so "v=P?a=1&fmt=5" gives fmt = 7 and the five characters
    // "P?a=1". Without it the rest of the query is the address.
    const qsizetype fmt = query.lastIndexOf("&fmt=");
    const QByteArray raw = fmt < 0 ? query.mid(2) : query.mid(2, fmt - 2);
    return QUrl::fromPercentEncoding(raw).trimmed();
  }
  // Here v is not the first key, so the query is split at each "&" and the page address must be
  // escaped.
  return QUrlQuery(QString::fromLatin1(query)).queryItemValue("v", QUrl::FullyDecoded).trimmed();
}

bool HasControlCharacters(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return true;
  }
  return false;
}

// An empty key is replaced by a random one for this object alone; pass a fixed key if short
// addresses are to work across restarts.
ResolverService::ResolverService(ServiceLimits limits, QByteArray key, QObject* parent)
    : QObject(parent),
      limits_(limits),
      signer_(key.isEmpty() ? randomKey() : std::move(key)),
      cache_(limits.answerCacheEntries),
      now_([] { return QDateTime::currentDateTimeUtc(); }) {
  connect(&server_, &QTcpServer::newConnection, this, &ResolverService::onNewConnection);
  // Redirect targets get the same check that run applies to the page and the media address; a
  // public page could otherwise redirect into a private network.
  resolver_.setRedirectGuard(
      [this](const QUrl& target, QObject* context, std::function<void(const QString&)> verdict) {
        guard_.check(target, context, std::move(verdict));
      });
  refusalFlush_.setSingleShot(true);
  connect(&refusalFlush_, &QTimer::timeout, this, &ResolverService::flushRefusals);
  // Open sockets are counted down when they are destroyed, which does not itself call
  // checkDrained, so draining also polls.
  drainCheck_.setInterval(50);
  connect(&drainCheck_, &QTimer::timeout, this, &ResolverService::checkDrained);
}

bool ResolverService::listen(const QHostAddress& address, quint16 port) {
  // The pending queue is larger than the connection limit so that surplus connections reach
  // onNewConnection and get a 503 instead of waiting unaccepted.
  server_.setMaxPendingConnections(limits_.maxConnections + 64);
  if (!server_.listen(address, port)) return false;
  // Read at once so that the metrics can have a version before the first health request.
  readExtractorVersion([] {});
  return true;
}

void ResolverService::onNewConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    socket->setParent(this);
    const QString client = socket->peerAddress().toString();
    if (open_ >= limits_.maxConnections) {
      refuseConnection(socket, "too many connections");
      continue;
    }
    if (openPerClient_.value(client) >= limits_.maxConnectionsPerClient) {
      refuseConnection(socket, "too many connections from this client");
      continue;
    }
    // Only admitted sockets are counted, and they count until destroyed, not just until
    // disconnected. The refusals above must therefore stay ahead of these lines.
    ++open_;
    ++openPerClient_[client];
    connect(socket, &QObject::destroyed, this, [this, client] {
      --open_;
      // Removing the entry at zero keeps the hash from growing with each client address ever seen.
      if (--openPerClient_[client] <= 0) openPerClient_.remove(client);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onClientGone(socket); });
    // One byte beyond the limit is enough to recognise an oversized request, so Qt need not buffer
    // more for a client that keeps sending.
    socket->setReadBufferSize(limits_.maxRequestBytes + 1);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    // The socket may be deleted before the timer fires. A request whose head is complete is
    // already marked handled, so this limits only its arrival, not the resolving.
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(limits_.headTimeoutMs, this, [this, guard] {
      if (!guard || guard->property("handled").toBool()) return;
      guard->setProperty("handled", true);
      // The start is set back by the timeout, so the log shows the time waited instead of 0 ms.
      logLine(guard, 408, "no complete request in time", nowMs() - limits_.headTimeoutMs);
      respond(guard, 408, "The request did not arrive in time.\n");
    });
  }
}

void ResolverService::refuseConnection(QTcpSocket* socket, const QString& why) {
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  // The first refusal in a second gets its own log line and the others are only counted: of 40 in
  // one second, one is logged and 39 are summed up by flushRefusals. A flood thus cannot flood the
  // log.
  const qint64 second = nowMs() / 1000;
  if (second != refusalSecond_) {
    // The earlier count is written out before the new line so that the log stays in order.
    flushRefusals();
    refusalSecond_ = second;
    logLine(socket, 503, why, nowMs());
  } else {
    ++refusalsUnlogged_;
    // Without the timer, the last count would stay unlogged until another refusal came.
    if (!refusalFlush_.isActive()) refusalFlush_.start(1000);
  }
  respond(socket, 503, "Too many connections; try again later.\n", kRetryAfter);
  // A client that never reads must not hold the refused socket.
  QPointer<QTcpSocket> guard(socket);
  QTimer::singleShot(kRefusedCloseMs, this, [guard] {
    if (guard) guard->abort();
  });
}

void ResolverService::onClientGone(QTcpSocket* socket) {
  // The deletion is what later lowers the connection counts, so it must happen on each path,
  // before the early return below.
  socket->deleteLater();
  if (!socket->property("queued").toBool() || socket->property("answered").toBool()) return;
  for (qsizetype i = 0; i < waiting_.size(); ++i) {
    if (waiting_[i].socket != socket) continue;
    // Taken out of the queue, the request never uses a run slot. A socket carries one request, so
    // the search can stop here.
    const Pending p = waiting_.takeAt(i);
    logLine(socket, 499, "client gone while waiting, dropped: " + p.page, p.started);
    return;
  }
  // The run itself goes on and keeps its slot until resolved lowers running_; its answer can still
  // enter the cache.
  if (runningSockets_.contains(socket)) {
    logLine(socket, 499, "client gone, run abandoned", socket->property("started").toLongLong());
    runningSockets_.removeAll(socket);
  }
}

void ResolverService::onReadyRead(QTcpSocket* socket) {
  // One request is answered per connection; whatever follows is read and thrown away so that it
  // does not pile up.
  if (socket->property("handled").toBool()) {
    socket->readAll();
    return;
  }
  // A head may arrive in several pieces; the part read so far is kept in this property between
  // calls.
  QByteArray buffer = socket->property("buffer").toByteArray();
  // The four extra bytes leave room for the blank line that ends the head.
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
  // Set before handling, so neither the head timeout nor further data can start a second answer.
  socket->setProperty("handled", true);
  socket->setProperty("buffer", QVariant());
  handle(socket, buffer.left(end));
}

// Runs the checks from cheap to costly; each failure responds once and returns. Only a valid page
// address that is not cached reaches the queue.
void ResolverService::handle(QTcpSocket* socket, const QByteArray& head) {
  const qint64 started = nowMs();
  const QList<QByteArray> lines = head.split('\n');
  const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
  QByteArray host;
  bool body = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    // A line without a colon, or with nothing before it, is skipped rather than refused.
    if (colon <= 0) continue;
    const QByteArray name = lines[i].left(colon).trimmed().toLower();
    const QByteArray value = lines[i].mid(colon + 1).trimmed();
    if (name == "host") host = value;
    // A repeated Host header overwrites the earlier one. Any length other than exactly "0" counts
    // as a body.
    if ((name == "content-length" && value != "0") || name == "transfer-encoding") body = true;
  }
  // Method, target and version must be exactly three parts, so an unescaped space in the page
  // address is answered with 400.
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
  // A page of another site that a rebound name points at us sends its own name here.
  if (!HostNamesUs(host, socket->localAddress(), publicNames_)) {
    logLine(socket, 421, "foreign Host: " + QString::fromLatin1(host.left(200)), started);
    respond(socket, 421, "This service does not answer for that host name.\n");
    return;
  }
  const QByteArray& target = request[1];
  // The Host check comes first, so probes of health and metrics must also use an accepted host
  // name.
  if (target == "/healthz") return handleHealth(socket, started);
  if (target == "/metrics") return handleMetrics(socket, started);
  if (target.startsWith("/media/")) return handleShortAddress(socket, target.mid(7), started);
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
  if (HasControlCharacters(page)) {
    logLine(socket, 400, "control characters in v: " + page, started);
    respond(socket, 400, "The page address holds control characters.\n");
    return;
  }
  const Pending pending{socket, page, host, started};
  // The cache is asked before the load is checked, so known pages are answered even when the queue
  // is full.
  if (const auto cached = cache_.find(page, now_())) {
    answer(pending, *cached, "cache");
    return;
  }
  // Both limits must be reached: with a free run slot a request is accepted even if maxWaiting is
  // 0.
  if (running_ >= limits_.maxConcurrentRuns && waiting_.size() >= limits_.maxWaiting) {
    logLine(socket, 503, "busy: " + page, started);
    respond(socket, 503, "Too many requests are waiting; try again later.\n", kRetryAfter);
    return;
  }
  // onClientGone reads these two properties to tell a waiting request from others and to log its
  // duration.
  socket->setProperty("queued", true);
  socket->setProperty("started", started);
  waiting_.enqueue(pending);
  // New requests also pass through the queue, which keeps the order of arrival and leaves
  // startNext as the one place that takes slots.
  startNext();
}

void ResolverService::handleShortAddress(QTcpSocket* socket, const QByteArray& token,
                                         qint64 started) {
  QString target;
  // The target is taken from the token, not from a table in this class. Expired tokens get 410 and
  // altered or foreign ones 404.
  switch (signer_.open(QString::fromLatin1(token), now_(), &target)) {
    case TokenSigner::Check::Valid:
      logLine(socket, 302, "short address", started);
      // The encoded form is plain ASCII with special characters escaped, as a header line
      // requires.
      respond(socket, 302, {}, "Location: " + QUrl(target).toEncoded() + "\r\n");
      return;
    case TokenSigner::Check::Expired:
      logLine(socket, 410, "short address expired", started);
      respond(socket, 410, "The address has expired.\n");
      return;
    case TokenSigner::Check::Invalid:
      logLine(socket, 404, "short address changed or foreign", started);
      respond(socket, 404, "Unknown or expired address.\n");
      return;
  }
}

void ResolverService::handleHealth(QTcpSocket* socket, qint64 started) {
  // Health turns to 503 while the listener is still open, so that a load balancer can move traffic
  // away during the grace time.
  if (draining_) {
    logLine(socket, 503, "health: draining", started);
    respond(socket, 503, "draining\n", kRetryAfter);
    return;
  }
  QPointer<QTcpSocket> guard(socket);
  readExtractorVersion([this, guard, started] {
    // Reading the version takes time, and the client may have left by now.
    if (!guard) return;
    logLine(guard, 200, "health", started);
    respond(guard, 200,
            "ok " +
                (extractorVersion_.isEmpty() ? QByteArray("no extractor")
                                             : "extractor " + extractorVersion_.toUtf8()) +
                "\n");
  });
}

void ResolverService::handleMetrics(QTcpSocket* socket, qint64 started) {
  ServiceMetrics::Gauges g;
  g.waiting = int(waiting_.size());
  g.running = running_;
  g.draining = draining_;
  // Uses the version read last, at the start or by a health request, so that metrics need not
  // start a program. Without a valid date the age is left unset.
  const QDate released =
      helpers::ExtractorDate(helpers::ParseExtractorVersion(extractorVersion_.toLatin1()));
  if (released.isValid()) g.extractorAgeDays = released.daysTo(now_().date());
  logLine(socket, 200, "metrics", started);
  respond(socket, 200, metrics_.text(g), "Content-Type: text/plain; version=0.0.4\r\n");
}

// Stores the version in extractorVersion_ and then calls the continuation, through the event loop
// even when no extractor is found, so callers can rely on it running later.
void ResolverService::readExtractorVersion(std::function<void()> then) {
  const QString program = helpers::LocateExtractor();
  if (program.isEmpty()) {
    extractorVersion_.clear();
    QTimer::singleShot(0, this, std::move(then));
    return;
  }
  // Read once per run, again after an update changed the file.
  helpers::ReadVersionOutput(program, this, kVersionTimeoutMs,
                             [this, then = std::move(then)](const QByteArray& out) {
                               // The length is bounded because this text goes into the health
                               // answer.
                               extractorVersion_ = QString::fromUtf8(out.trimmed()).left(64);
                               then();
                             });
}

void ResolverService::startNext() {
  while (running_ < limits_.maxConcurrentRuns && !waiting_.isEmpty()) {
    const Pending p = waiting_.dequeue();
    // A request whose client has left is dropped without using a slot.
    if (!p.socket || p.socket->state() != QAbstractSocket::ConnectedState) continue;
    // The slot is taken here and given back in resolved. Each path through run must end in exactly
    // one call of resolved, or the slot is lost for good.
    ++running_;
    runningSockets_ << p.socket;
    run(p);
  }
}

void ResolverService::run(const Pending& p) {
  // The page's host first: nothing at all is fetched or run for an address into our networks.
  guard_.check(QUrl::fromUserInput(p.page), this, [this, p](const QString& refused) {
    if (!refused.isEmpty()) {
      download::Resolution r;
      // A refusal travels as a resolution that carries just a reason, so it takes the same way
      // through resolved as a failed search.
      r.Reason = refused;
      resolved(p, r);
      return;
    }
    resolver_.resolve(p.page, [this, p](const download::Resolution& r) {
      const QString media = r.Values.MP4.isEmpty() ? r.Values.FLV : r.Values.MP4;
      if (!r.Found || media.isEmpty()) return resolved(p, r);
      // What the clients will fetch must not lead into our networks either.
      guard_.check(QUrl(media), this, [this, p, r](const QString& mediaRefused) {
        if (mediaRefused.isEmpty()) return resolved(p, r);
        download::Resolution refusedAnswer;
        refusedAnswer.Reason = "media address: " + mediaRefused;
        resolved(p, refusedAnswer);
      });
    });
  });
}

void ResolverService::resolved(const Pending& p, const download::Resolution& r) {
  // The slot is freed before startNext below, which would otherwise find the limit still reached.
  --running_;
  runningSockets_.removeAll(p.socket);
  // Cached even if the client has gone, so the finished work serves the next request for this
  // page.
  cache_.put(p.page, r, now_());
  if (p.socket && p.socket->state() == QAbstractSocket::ConnectedState) {
    answer(p, r, r.Source);
  } else {
    // The answer method counts the resolution itself; this branch counts those that have nobody
    // left to answer.
    metrics_.countResolution(r.Found ? r.Source : "none", (nowMs() - p.started) / 1000.0);
  }
  startNext();
  // This may have been the last run a drain was waiting for.
  checkDrained();
}

void ResolverService::answer(const Pending& p, const download::Resolution& r,
                             const QString& source) {
  // For a cache hit the parameter is "cache", while r.Source still says how the answer was first
  // found.
  metrics_.countResolution(r.Found ? source : "none", (nowMs() - p.started) / 1000.0);
  if (!r.Found) {
    // The reasons (the extractor's own words among them) go to the log only.
    logLine(p.socket, 404, "not found: " + p.page + " (" + r.Reason + ")", p.started);
    respond(p.socket, 404, kNotFound);
    return;
  }
  // Changes go into a copy: short addresses depend on this request's Host and on the time, so the
  // cached answer keeps the full ones.
  download::ResolverValues v = r.Values;
  // Addresses too long for the reply go out as a short address of this service that redirects;
  // only for addresses found on a page, so that the service redirects nowhere a client chose.
  for (QString* a : {&v.MP4, &v.FLV}) {
    // An address of 498 characters passes unchanged and one of 499 is shortened; an empty one
    // passes too.
    if (a->size() <= kLongestAddress) continue;
    // Tests r.Source, not the parameter, which would hide a direct address behind "cache" on a
    // later hit.
    if (r.Source == "direct") {
      logLine(p.socket, 404, "direct media address too long for the reply: " + p.page, p.started);
      respond(p.socket, 404, kNotFound);
      return;
    }
    *a = shortAddressFor(*a, p.host);
    if (a->size() > kLongestAddress) {
      logLine(p.socket, 404, "media address too long even as a short address: " + p.page,
              p.started);
      respond(p.socket, 404, kNotFound);
      return;
    }
  }
  // A long title is merely cut, since unlike an address it stays usable.
  v.Title = v.Title.left(kLongestTitle);
  logLine(p.socket, 200, source + ": " + p.page, p.started);
  respond(p.socket, 200, download::FormatResolverReply(v).toUtf8(),
          "Content-Type: text/plain; charset=utf-8\r\n");
}

QString ResolverService::shortAddressFor(const QString& target, const QByteArray& host) {
  // The Host was checked to name this service; its form is checked again as it goes into a URL.
  static const QRegularExpression hostForm(
      R"(^[A-Za-z0-9.\-]+(:[0-9]{1,5})?$|^\[[0-9A-Fa-f:.]+\](:[0-9]{1,5})?$)");
  QString authority = QString::fromLatin1(host);
  // A Host of another form is not copied into the address; the listening address and port stand in
  // for it.
  if (!hostForm.match(authority).hasMatch())
    authority = QString("%1:%2").arg(server_.serverAddress().toString()).arg(port());
  const QDateTime now = now_();
  QDateTime expires = now.addSecs(limits_.shortAddressLifetimeS);
  const QDateTime mediaExpires = MediaAddressExpiry(QUrl(target));
  // The short address must not outlive its target: with a lifetime of 3600 s and media that
  // expires in 600 s, it ends after 600 s.
  if (mediaExpires.isValid() && mediaExpires < expires) expires = mediaExpires;
  return "http://" + authority + "/media/" + signer_.make(target, expires);
}

void ResolverService::respond(QTcpSocket* socket, int status, const QByteArray& body,
                              const QByteArray& extraHeaders) {
  // The guarded pointer of a waiting request becomes null once its socket is deleted.
  if (!socket) return;
  // Tells onClientGone that the disconnect to come is a normal end and not a client that gave up.
  socket->setProperty("answered", true);
  metrics_.countRequest(status);
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + reasonPhrase(status) + "\r\n";
  // The default type is added only when the caller brings none, so the header does not appear
  // twice.
  if (!extraHeaders.contains("Content-Type")) out += "Content-Type: text/plain; charset=utf-8\r\n";
  out += extraHeaders;
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
  out += body;
  socket->write(out);
  // Qt sends the bytes still buffered before it closes, so the answer is not cut off.
  socket->disconnectFromHost();
}

// Ends the service in two steps: for graceMs it still accepts connections while health answers
// 503, then it stops listening and waits for the open work. A second call is ignored together with
// its callback.
void ResolverService::drain(int graceMs, std::function<void()> ended) {
  if (draining_) return;
  draining_ = true;
  drained_ = std::move(ended);
  logText("-", 503,
          "draining: health answers 503; new connections end in " + QString::number(graceMs) + "ms",
          0);
  QTimer::singleShot(graceMs, this, [this] {
    server_.close();
    drainCheck_.start();
    checkDrained();
  });
}

void ResolverService::checkDrained() {
  if (!draining_ || server_.isListening() || !drained_) return;
  // Open sockets count as well as runs and waiting requests, so answers still being sent are
  // waited for.
  if (running_ > 0 || !waiting_.isEmpty() || open_ > 0) return;
  drainCheck_.stop();
  logText("-", 200, "drained: every accepted request answered", 0);
  // The callback is moved out and cleared before the call, so it runs once even if it leads back
  // here.
  auto ended = std::move(drained_);
  drained_ = nullptr;
  ended();
}

void ResolverService::flushRefusals() {
  refusalFlush_.stop();
  if (refusalsUnlogged_ > 0)
    logText("-", 503, QString("%1 more connections refused in a second").arg(refusalsUnlogged_), 0);
  refusalsUnlogged_ = 0;
}

QString LogSafe(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // Backslashes are doubled so that escapes stay unambiguous: a line feed becomes \x0a, while
    // the same four characters typed by a client become \\x0a.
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
  logText(socket ? socket->peerAddress().toString() : QString("-"), status, what,
          nowMs() - started);
}

// The text is cut to 500 characters before escaping, so the logged form can be longer. It is
// filled in last, so percent signs in it are not taken for placeholders.
void ResolverService::logText(const QString& client, int status, const QString& what, qint64 ms) {
  if (!log_) return;
  // Every field is escaped: the request's own text must never start a line of its own.
  log_(QString("%1 %2 %3 %4ms %5")
           .arg(LogSafe(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)), LogSafe(client))
           .arg(status)
           .arg(ms)
           .arg(LogSafe(what.left(500))));
}

}  // namespace resolverservice
