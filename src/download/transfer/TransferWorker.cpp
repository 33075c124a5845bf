#include "download/transfer/TransferWorker.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QSslSocket>
#include <QTcpSocket>

#include "download/resolve/ResolverClient.h"
#include "download/transfer/BodySniff.h"
#include "download/transfer/HttpGetFile.h"
#include "download/transfer/HttpHead.h"
#include "download/transfer/RangeAnswer.h"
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
                           const QByteArray& validator, qint64 size, qint64 chunk) {
  serial_ = serial;
  headers_ = headers;
  idleTimeoutMs_ = idleTimeoutMs;
  received_ = 0;
  total_ = -1;
  redirects_ = 0;
  status_ = 0;
  bodyBytes_ = 0;
  validator_ = IsSendableValidator(validator) ? validator : QByteArray();
  size_ = validator_.isEmpty() ? -1 : size;
  chunkSize_ = qMax<qint64>(0, chunk);
  offset_ = 0;
  pieceEnd_ = 0;
  sniffing_ = false;
  sniff_.clear();
  if (file_.isOpen()) file_.close();
  // Without a validator the bytes on disk cannot be shown to belong to this file.
  if (!validator_.isEmpty()) offset_ = qMax<qint64>(0, QFileInfo(fileName).size());
  if (size_ >= 0 && offset_ > size_) {
    offset_ = 0;
    validator_.clear();
    size_ = -1;
  }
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
  closing_ = false;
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
  if (active_) sendRequest();
}

// One GET on the open connection: the whole file, or the range from the bytes held.
void TransferWorker::sendRequest() {
  head_.clear();
  headDone_ = false;
  bodyBytes_ = 0;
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
                             extra + "Connection: " + (chunkSize_ > 0 ? "keep-alive" : "close") +
                             "\r\n\r\n";
  QByteArray range;
  askedTo_ = PieceEnd(offset_, chunkSize_, size_);
  if (offset_ > 0 || askedTo_ >= 0) range = "Range: " + RangeValue(offset_, askedTo_) + "\r\n";
  if (offset_ > 0 && IsSendableValidator(validator_)) range += "If-Range: " + validator_ + "\r\n";
  socket_->write(request.left(request.size() - 2) + range + "\r\n");
}

void TransferWorker::onReadyRead() {
  if (!active_ || !socket_) return;
  if (idleTimeoutMs_ > 0) idle_.start(idleTimeoutMs_);
  if (!headDone_ && !readHead()) return;
  if (headDone_) drain();
}

// Reads and judges the reply's head. False while it is incomplete or once this answer's body
// needs no more reading (the transfer ended, or its next request went out).
bool TransferWorker::readHead() {
  head_ += socket_->read(kMaxHeadSize + 4 - head_.size());
  const qsizetype end = HeadEnd(head_);
  if (end < 0) {
    if (head_.size() > kMaxHeadSize) this->end(false, "The server's answer is not HTTP.");
    return false;
  }
  HttpHead head;
  if (!ParseHttpHead(head_.left(end), &head)) {
    this->end(false, "The server's answer is not HTTP.");
    return false;
  }
  const QByteArray body = head_.mid(end);
  const int status = head.Status;
  status_ = status;
  keepAlive_ = head.KeepAlive;
  const QByteArray location = head.value("location");
  const QByteArray etag = head.value("etag");
  const QByteArray lastModified = head.value("last-modified");
  const QByteArray contentRange = head.value("content-range");
  const QByteArray encoding = head.value("transfer-encoding").toLower();
  const bool chunked = !encoding.isEmpty() && encoding != "identity";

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
  if (status == 416 && (offset_ > 0 || chunkSize_ > 0)) {
    // Nothing left past our bytes: the file is whole when its size is the one we hold.
    ContentRange range;
    if (ParseContentRange(contentRange, &range) && range.First < 0 && range.Size == offset_) {
      total_ = received_ = offset_;
      if (openFile(offset_ > 0)) this->end(true, {});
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
  if (status == 206 && offset_ == 0 && askedTo_ < 0) {
    this->end(false, "The server answered a part of the file that was not asked for.");
    return false;
  }
  if (IsNotMediaType(head.value("content-type"))) {
    notMedia();
    return false;
  }
  const qint64 announced = ParseByteCount(head.value("content-length"));
  if (chunked || announced < 0) {
    this->end(false, "The server did not announce the file's length.");
    return false;
  }
  if (status == 206) {
    const RangeRequest asked{offset_, askedTo_, size_, validator_};
    if (!AcceptsPartial(asked, PartialAnswer{contentRange, announced, etag, lastModified})) {
      restartFromZero();
      return false;
    }
    ContentRange range;
    ParseContentRange(contentRange, &range);
    total_ = size_ = range.Size;
    pieceEnd_ = range.Last + 1;
    received_ = offset_;
  } else {
    // A whole answer, also to a range request (the file changed, or ranges are not served):
    // the file starts over.
    offset_ = 0;
    received_ = 0;
    total_ = size_ = pieceEnd_ = announced;
    validator_.clear();
    if (file_.isOpen()) file_.close();
  }
  // The first answer's validator is the one later requests send.
  if (offset_ == 0) validator_ = isStrongETag(etag) ? etag : lastModified;
  headDone_ = true;
  head_.clear();
  if (!file_.isOpen() && !openFile(offset_ > 0)) return false;
  if (offset_ == 0) {
    // The body's first bytes show whether it is a media file at all.
    sniffing_ = true;
    sniff_.clear();
  }

  // What came with the head is the start of the body.
  for (qsizetype at = 0; at < body.size() && received_ < pieceEnd_;) {
    const qint64 n = qMin(qMin<qint64>(chunk_.size(), body.size() - at), pieceEnd_ - received_);
    if (!store(body.constData() + at, n)) return false;
    at += n;
  }
  if (received_ == pieceEnd_) {
    pieceDone();
    return false;
  }
  return true;
}

// This answer's bytes are in the file: the transfer ends, or asks for the next piece.
void TransferWorker::pieceDone() {
  if (received_ >= total_) {
    if (sniffing_ && SniffBody(sniff_, true) == BodyKind::NotMedia)
      notMedia();
    else
      end(true, {});
    return;
  }
  offset_ = received_;
  if (keepAlive_ && !closing_ && socket_ && socket_->state() == QAbstractSocket::ConnectedState)
    sendRequest();
  else
    connectTo(url_);
}

// A page, a stream list or a manifest came instead of a media file: nothing of it is kept.
void TransferWorker::notMedia() {
  validator_.clear();
  if (file_.isOpen()) file_.remove();
  end(false, QString::fromLatin1(kNotMediaText));
}

// The server cannot continue our bytes: ask for the whole file on a new connection. A server
// that does not answer the pieces asked for is asked for the whole file in one.
void TransferWorker::restartFromZero() {
  offset_ = 0;
  validator_.clear();
  received_ = 0;
  total_ = -1;
  size_ = -1;
  chunkSize_ = 0;
  if (file_.isOpen()) file_.close();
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
// False once this answer needs no more reading.
bool TransferWorker::drain() {
  while (socket_ && socket_->bytesAvailable() > 0) {
    const qint64 want = qMin<qint64>(chunk_.size(), pieceEnd_ - received_);
    const qint64 n = socket_->read(chunk_.data(), want);
    if (n <= 0) break;
    if (!store(chunk_.constData(), n)) return false;
    if (received_ == pieceEnd_) {
      pieceDone();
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
  if (sniffing_) {
    sniff_ += QByteArray(data, qMin<qint64>(size, kSniffLimit - sniff_.size()));
    const BodyKind kind = SniffBody(sniff_, false);
    if (kind == BodyKind::NotMedia) {
      notMedia();
      return false;
    }
    if (kind == BodyKind::Media) sniffing_ = false;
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
  closing_ = true;
  QTcpSocket* const closed = socket_;
  const QString proxyError =
      platform::ProxySocketFailureText(socket_->error(), proxy_, proxyRequest_);
  const QString error = proxyError.isEmpty() ? socket_->errorString() + '.' : proxyError;
  if (headDone_ && !drain()) return;
  // The last piece's end may have started the next request on a new connection.
  if (!active_ || socket_ != closed) return;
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
  e.total = validator_.isEmpty() ? -1 : size_;
  if (file_.isOpen()) file_.close();
  HttpGetFile* owner = &owner_;
  const quint64 serial = serial_;
  QMetaObject::invokeMethod(
      owner, [owner, serial, e] { owner->deliverEnd(serial, e); }, Qt::QueuedConnection);
}

}  // namespace download
