#include "download/transfer/TransferWorker.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QSslSocket>
#include <QTcpSocket>

#include "download/resolve/ResolverClient.h"
#include "download/transfer/HttpGetFile.h"
#include "platform/Proxy.h"

namespace download {
namespace {
constexpr int kMaxRedirects = 10;
constexpr qsizetype kMaxHeadSize = 64 * 1024;
// Bounds what the socket holds ahead of the file.
constexpr qint64 kSocketBufferSize = 1 << 20;
// Blocks taken from the socket per read.
constexpr qint64 kBlocksPerRead = 16;

bool isWebScheme(const QString& scheme) { return scheme == "http" || scheme == "https"; }

// If-Range takes strong validators only.
bool isStrongETag(const QByteArray& etag) { return etag.startsWith('"'); }
}  // namespace

TransferWorker::TransferWorker(HttpGetFile& owner)
    : owner_(owner), idle_(this), chunk_(kBlocksPerRead * HttpGetFile::kBlockSize, '\0') {
  idle_.setSingleShot(true);
  connect(&idle_, &QTimer::timeout, this, [this] {
    if (active_)
      end(false, QString("Nothing arrived for %1 seconds.").arg(idleTimeoutMs_ / 1000.0), false,
          true);
  });
}

bool TransferWorker::abortRequested() const { return owner_.abortUpTo_.load() >= serial_; }

void TransferWorker::begin(quint64 serial, const QString& url, const QString& fileName,
                           int idleTimeoutMs, const RequestHeaders& headers,
                           const QByteArray& validator) {
  serial_ = serial;
  headers_ = headers;
  idleTimeoutMs_ = idleTimeoutMs;
  received_ = 0;
  total_ = -1;
  redirects_ = 0;
  status_ = 0;
  bodyBytes_ = 0;
  validator_ = validator;
  offset_ = 0;
  // Without a validator the bytes on disk cannot be shown to belong to this file.
  if (!validator_.isEmpty()) offset_ = qMax<qint64>(0, QFileInfo(fileName).size());
  active_ = true;

  // The file is opened once the server's answer is accepted (openFile): a request that fails
  // before that must not empty an existing file of the same name.
  file_.setFileName(fileName);
  if (abortRequested()) {
    end(false, "Cancelled.", true);
    return;
  }
  if (url.isEmpty()) {
    end(false, "The media address is empty.");
    return;
  }
  // Media addresses come from outside: only web transfers, never local files or other schemes.
  const QUrl address(url, QUrl::StrictMode);
  if (!address.isValid() || !isWebScheme(address.scheme().toLower()) || address.host().isEmpty()) {
    end(false, "The media address is not a web address.");
    return;
  }
  firstHost_ = address.host().toLower();
  connectTo(address);
}

bool TransferWorker::connectTo(const QUrl& url) {
  dropSocket();
  url_ = url;
  head_.clear();
  headDone_ = false;
  const bool tls = url.scheme().toLower() == "https";
  if (tls && !QSslSocket::supportsSsl()) {
    end(false, "Secure connections are not available.");
    return false;
  }
  socket_ = tls ? new QSslSocket(this) : new QTcpSocket(this);
  socket_->setReadBufferSize(kSocketBufferSize);
  // Through a proxy HTTPS goes by CONNECT (or SOCKS); plain HTTP is a request to the proxy
  // itself, which proxies also take when they allow CONNECT to port 443 alone.
  proxy_ = platform::ProxyForUrl(url);
  proxyRequest_ = !tls && proxy_.type() == QNetworkProxy::HttpProxy;
  socket_->setProxy(proxyRequest_ ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy_);
  connect(socket_, &QTcpSocket::readyRead, this, &TransferWorker::onReadyRead);
  connect(socket_, &QTcpSocket::disconnected, this, &TransferWorker::onClosed);
  connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    if (e == QAbstractSocket::RemoteHostClosedError) return;  // disconnected() follows
    onClosed();
  });
  if (tls) {
    auto* ssl = static_cast<QSslSocket*>(socket_);
    connect(ssl, &QSslSocket::encrypted, this, &TransferWorker::onConnected);
    ssl->connectToHostEncrypted(url.host(), quint16(url.port(443)));
  } else {
    connect(socket_, &QTcpSocket::connected, this, &TransferWorker::onConnected);
    if (proxyRequest_)
      socket_->connectToHost(proxy_.hostName(), proxy_.port());
    else
      socket_->connectToHost(url.host(), quint16(url.port(80)));
  }
  if (idleTimeoutMs_ > 0) idle_.start(idleTimeoutMs_);
  return true;
}

void TransferWorker::onConnected() {
  if (!active_) return;
  QByteArray target =
      url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  if (target.isEmpty()) target = "/";
  if (proxyRequest_) target = platform::ProxyRequestTarget(url_);
  QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
  if (host.contains(':')) host = "[" + host + "]";
  if (url_.port() != -1) host += ":" + QByteArray::number(url_.port());
  QByteArray agent = kBrowserAgent;
  QByteArray accept = "*/*";
  QByteArray extra = proxyRequest_ ? platform::ProxyAuthorizationLine(proxy_) : QByteArray();
  const bool sameHost = url_.host().toLower() == firstHost_;
  for (const auto& [name, value] : headers_) {
    const QByteArray lower = name.toLower();
    if (name.contains('\r') || name.contains('\n') || value.contains('\r') || value.contains('\n'))
      continue;
    if (!sameHost && (lower == "cookie" || lower == "authorization")) continue;
    if (lower == "user-agent")
      agent = value;
    else if (lower == "accept")
      accept = value;
    else
      extra += name + ": " + value + "\r\n";
  }
  // The body is stored as sent: no compression that would change its length.
  const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                             "\r\nUser-Agent: " + agent + "\r\nAccept: " + accept +
                             "\r\nAccept-Encoding: identity\r\n"
                             "Cache-Control: no-cache\r\nPragma: no-cache\r\n" +
                             extra + "Connection: close\r\n\r\n";
  QByteArray range;
  if (offset_ > 0)
    range = "Range: bytes=" + QByteArray::number(offset_) + "-\r\nIf-Range: " + validator_ + "\r\n";
  socket_->write(request.left(request.size() - 2) + range + "\r\n");
}

void TransferWorker::onReadyRead() {
  if (!active_ || !socket_) return;
  if (idleTimeoutMs_ > 0) idle_.start(idleTimeoutMs_);
  if (!headDone_ && !readHead()) return;
  if (headDone_) drain();
}

// Reads and judges the reply's head. False while it is incomplete or once the transfer ended.
bool TransferWorker::readHead() {
  head_ += socket_->read(kMaxHeadSize + 4 - head_.size());
  const qsizetype end = head_.indexOf("\r\n\r\n");
  if (end < 0) {
    if (head_.size() > kMaxHeadSize) this->end(false, "The server's answer is not HTTP.");
    return false;
  }
  const QByteArray body = head_.mid(end + 4);
  const QList<QByteArray> lines = head_.left(end).split('\n');
  const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
  bool numeric = false;
  const int status = statusLine.value(1).toInt(&numeric);
  if (!statusLine.value(0).startsWith("HTTP/") || !numeric) {
    this->end(false, "The server's answer is not HTTP.");
    return false;
  }
  status_ = status;
  QByteArray location;
  QByteArray length;
  QByteArray etag;
  QByteArray lastModified;
  QByteArray contentRange;
  bool chunked = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "location") location = value;
    if (name == "content-length") length = value;
    if (name == "etag") etag = value;
    if (name == "last-modified") lastModified = value;
    if (name == "content-range") contentRange = value;
    if (name == "transfer-encoding" && value.toLower() != "identity") chunked = true;
  }

  if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
      !location.isEmpty()) {
    const QUrl next = url_.resolved(QUrl::fromEncoded(location));
    const QString scheme = next.scheme().toLower();
    if (++redirects_ > kMaxRedirects)
      this->end(false, "Too many redirections.");
    else if (!isWebScheme(scheme) || next.host().isEmpty())
      this->end(false, "The server redirected to an address that is not a web address.");
    else if (url_.scheme().toLower() == "https" && scheme == "http")
      this->end(false, "The server redirected from a secure to an insecure address.");
    else
      connectTo(next);
    return false;
  }
  if (status == 416 && offset_ > 0) {
    // Nothing left past our bytes: the file is whole when its size is the one we hold.
    const qsizetype slash = contentRange.lastIndexOf('/');
    bool numeric = false;
    const qint64 size = slash >= 0 ? contentRange.mid(slash + 1).toLongLong(&numeric) : -1;
    if (numeric && size == offset_) {
      total_ = received_ = offset_;
      if (openFile(true)) this->end(true, {});
    } else {
      restartFromZero();
    }
    return false;
  }
  if (status == 407 && proxyRequest_) {
    this->end(false, platform::ProxyCredentialsText(proxy_));
    return false;
  }
  if (status < 200 || status >= 300) {
    this->end(false, QString("The server answered with status %1.").arg(status), false,
              status >= 500);
    return false;
  }
  if (status == 206 && offset_ == 0) {
    this->end(false, "The server answered a part of the file that was not asked for.");
    return false;
  }
  bool known = false;
  const qint64 announced = length.toLongLong(&known);
  if (chunked || !known || announced < 0) {
    this->end(false, "The server did not announce the file's length.");
    return false;
  }
  if (status == 206) {
    if (!acceptPartial(contentRange, etag)) return false;
    total_ = offset_ + announced;
    received_ = offset_;
  } else {
    // A whole answer, also to a range request (the file changed, or ranges are not served):
    // the file starts over, and this answer's validator is the one later tries send.
    offset_ = 0;
    received_ = 0;
    total_ = announced;
    validator_ = isStrongETag(etag) ? etag : lastModified;
  }
  headDone_ = true;
  head_.clear();
  if (!openFile(status == 206)) return false;

  // What came with the head is the start of the body.
  for (qsizetype at = 0; at < body.size() && received_ < total_;) {
    const qint64 n = qMin(qMin<qint64>(chunk_.size(), body.size() - at), total_ - received_);
    if (!store(body.constData() + at, n)) return false;
    at += n;
  }
  if (received_ == total_) {
    this->end(true, {});
    return false;
  }
  return true;
}

// Whether a 206 answer continues our bytes; otherwise the file starts over (and false).
bool TransferWorker::acceptPartial(const QByteArray& contentRange, const QByteArray& etag) {
  // "bytes first-last/size"
  const QByteArray spec = contentRange.trimmed();
  const qsizetype dash = spec.indexOf('-');
  bool numeric = false;
  const qint64 first = spec.startsWith("bytes ") && dash > 6
                           ? spec.mid(6, dash - 6).trimmed().toLongLong(&numeric)
                           : -1;
  const bool changed = isStrongETag(validator_) && !etag.isEmpty() && etag != validator_;
  if (!numeric || first != offset_ || changed) {
    restartFromZero();
    return false;
  }
  return true;
}

// The server cannot continue our bytes: ask for the whole file on a new connection.
void TransferWorker::restartFromZero() {
  offset_ = 0;
  validator_.clear();
  received_ = 0;
  total_ = -1;
  connectTo(url_);
}

// Creates the target file anew, or opens it for appending. False once the transfer ended.
bool TransferWorker::openFile(bool append) {
  if (abortRequested()) {
    end(false, "Cancelled.", true);
    return false;
  }
  // Unbuffered: what arrived is in the file at once, also when the program ends abruptly.
  const QIODevice::OpenMode mode = append ? QIODevice::Append : QIODevice::Truncate;
  if (!file_.open(QIODevice::WriteOnly | mode | QIODevice::Unbuffered)) {
    end(false, QString("Cannot create the file (%1).").arg(file_.errorString()));
    return false;
  }
  owner_.noteCreated(serial_, file_.fileName());
  return true;
}

// Moves what has arrived into the file. The socket is read a few blocks at a time to spare
// system calls; each block is still reported, and a cancel is seen before the next read.
// False once the transfer ended.
bool TransferWorker::drain() {
  while (socket_ && socket_->bytesAvailable() > 0) {
    const qint64 want = qMin<qint64>(chunk_.size(), total_ - received_);
    const qint64 n = socket_->read(chunk_.data(), want);
    if (n <= 0) break;
    if (!store(chunk_.constData(), n)) return false;
    if (received_ == total_) {
      end(true, {});
      return false;
    }
  }
  return true;
}

bool TransferWorker::store(const char* data, qint64 size) {
  if (abortRequested()) {
    end(false, "Cancelled.", true);
    return false;
  }
  if (file_.write(data, size) != size) {
    end(false, QString("Cannot write the file (%1).").arg(file_.errorString()));
    return false;
  }
  bodyBytes_ += size;
  for (qint64 at = 0; at < size; at += HttpGetFile::kBlockSize) {
    received_ += qMin<qint64>(HttpGetFile::kBlockSize, size - at);
    postProgress();
  }
  return true;
}

void TransferWorker::onClosed() {
  if (!active_ || !socket_) return;
  const QString proxyError =
      platform::ProxySocketFailureText(socket_->error(), proxy_, proxyRequest_);
  const QString error = proxyError.isEmpty() ? socket_->errorString() + '.' : proxyError;
  if (headDone_ && !drain()) return;
  if (!active_) return;
  if (!headDone_)
    end(false, head_.isEmpty() ? error : QString("The server's answer ended early."), false, true);
  else
    end(false, QString("The transfer ended after %1 of %2 bytes.").arg(received_).arg(total_),
        false, true);
}

void TransferWorker::checkAbort() {
  if (active_ && abortRequested()) end(false, "Cancelled.", true);
}

void TransferWorker::shutdown() {
  if (active_) end(false, "Cancelled.", true);
}

void TransferWorker::postProgress() {
  HttpGetFile::ProgressBox& box = owner_.box_;
  QMutexLocker lock(&box.mutex);
  box.serial = serial_;
  box.total = total_;
  box.received = received_;
  if (box.pending) return;
  box.pending = true;
  HttpGetFile* owner = &owner_;
  QMetaObject::invokeMethod(
      owner, [owner] { owner->deliverProgress(); }, Qt::QueuedConnection);
}

void TransferWorker::dropSocket() {
  if (!socket_) return;
  socket_->disconnect(this);
  socket_->abort();
  socket_->deleteLater();
  socket_ = nullptr;
}

void TransferWorker::end(bool ok, const QString& reason, bool aborted, bool transient) {
  if (!active_) return;
  active_ = false;
  idle_.stop();
  dropSocket();
  TransferEnd e;
  e.ok = ok;
  e.fileName = file_.fileName();
  e.size = received_;
  e.reason = reason;
  e.aborted = aborted;
  e.transient = transient;
  e.status = status_;
  e.gotBody = bodyBytes_ > 0;
  e.validator = validator_;
  if (file_.isOpen()) file_.close();
  HttpGetFile* owner = &owner_;
  const quint64 serial = serial_;
  QMetaObject::invokeMethod(
      owner, [owner, serial, e] { owner->deliverEnd(serial, e); }, Qt::QueuedConnection);
}

}  // namespace download
