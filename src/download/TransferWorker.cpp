/*
 * Fetches one file at a time over a plain or TLS socket, speaking HTTP/1.1 itself. begin() checks
 * the address and connectTo() opens the socket; onConnected() sends the request, and onReadyRead()
 * gives the reply first to readHead(), which may start over at a redirect, then to drain(), which
 * stores the body. Progress reaches the owner through a mutex-guarded box, the result through a
 * queued call. Each outcome goes through end(), which acts once per transfer because it clears
 * active_.
 */
#include "download/TransferWorker.h"

#include <QMutexLocker>
#include <QSslSocket>
#include <QTcpSocket>

#include "download/HttpGetFile.h"
#include "download/ResolverClient.h"

namespace download {
namespace {
constexpr int kMaxRedirects = 10;
constexpr qsizetype kMaxHeadSize = 64 * 1024;
// Bounds what the socket holds ahead of the file.
constexpr qint64 kSocketBufferSize = 1 << 20;
// Blocks taken from the socket per read.
constexpr qint64 kBlocksPerRead = 16;

// Compares exact lower case, so callers lower the scheme first.
bool isWebScheme(const QString& scheme) { return scheme == "http" || scheme == "https"; }
}  // namespace

TransferWorker::TransferWorker(HttpGetFile& owner)
    : owner_(owner), idle_(this), chunk_(kBlocksPerRead * HttpGetFile::kBlockSize, '\0') {
  idle_.setSingleShot(true);
  connect(&idle_, &QTimer::timeout, this, [this] {
    if (active_)
      end(false, QString("Nothing arrived for %1 seconds.").arg(idleTimeoutMs_ / 1000.0));
  });
}

// One number cancels a whole range: with abortUpTo_ at 5, transfers 5 and below stop while 6 runs.
bool TransferWorker::abortRequested() const { return owner_.abortUpTo_.load() >= serial_; }

void TransferWorker::begin(quint64 serial, const QString& url, const QString& fileName,
                           int idleTimeoutMs, const RequestHeaders& headers) {
  serial_ = serial;
  headers_ = headers;
  idleTimeoutMs_ = idleTimeoutMs;
  received_ = 0;
  total_ = -1;
  redirects_ = 0;
  // Set before the checks below, as end() ignores calls while active_ is false and their failures
  // would go unreported.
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
  // Kept across redirects: onConnected() compares later hosts with it before sending cookies.
  firstHost_ = address.host().toLower();
  connectTo(address);
}

bool TransferWorker::connectTo(const QUrl& url) {
  // Each redirect comes through here too, so the previous connection and its half-read head go
  // first.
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
  connect(socket_, &QTcpSocket::readyRead, this, &TransferWorker::onReadyRead);
  connect(socket_, &QTcpSocket::disconnected, this, &TransferWorker::onClosed);
  connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    if (e == QAbstractSocket::RemoteHostClosedError) return;  // disconnected() follows
    onClosed();
  });
  if (tls) {
    auto* ssl = static_cast<QSslSocket*>(socket_);
    // With TLS the request waits for the handshake, not just for the TCP connection.
    connect(ssl, &QSslSocket::encrypted, this, &TransferWorker::onConnected);
    ssl->connectToHostEncrypted(url.host(), quint16(url.port(443)));
  } else {
    connect(socket_, &QTcpSocket::connected, this, &TransferWorker::onConnected);
    socket_->connectToHost(url.host(), quint16(url.port(80)));
  }
  // Started before the connection stands, so a host that never answers also runs into the timeout.
  if (idleTimeoutMs_ > 0) idle_.start(idleTimeoutMs_);
  return true;
}

void TransferWorker::onConnected() {
  if (!active_) return;
  QByteArray target =
      url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  if (target.isEmpty()) target = "/";
  QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
  // An IPv6 host needs brackets, or its colons would read as a port: "::1" becomes "[::1]".
  if (host.contains(':')) host = "[" + host + "]";
  if (url_.port() != -1) host += ":" + QByteArray::number(url_.port());
  QByteArray agent = kBrowserAgent;
  QByteArray accept = "*/*";
  QByteArray extra;
  const bool sameHost = url_.host().toLower() == firstHost_;
  for (const auto& [name, value] : headers_) {
    const QByteArray lower = name.toLower();
    // A line break inside a name or value would start a new header line, so such a pair is left
    // out.
    if (name.contains('\r') || name.contains('\n') || value.contains('\r') || value.contains('\n'))
      continue;
    // Credentials meant for the first host are not passed on to another one after a redirect.
    if (!sameHost && (lower == "cookie" || lower == "authorization")) continue;
    // The caller's value replaces the default, so neither of these two headers is sent twice.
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
  socket_->write(request);
}

void TransferWorker::onReadyRead() {
  if (!active_ || !socket_) return;
  if (idleTimeoutMs_ > 0) idle_.start(idleTimeoutMs_);
  if (!headDone_ && !readHead()) return;
  if (headDone_) drain();
}

// Reads and judges the reply's head. False while it is incomplete or once the transfer ended.
bool TransferWorker::readHead() {
  // Takes at most 64 KB and 4 bytes in total; whatever lies beyond stays in the socket for
  // drain().
  head_ += socket_->read(kMaxHeadSize + 4 - head_.size());
  const qsizetype end = head_.indexOf("\r\n\r\n");
  if (end < 0) {
    if (head_.size() > kMaxHeadSize) this->end(false, "The server's answer is not HTTP.");
    return false;
  }
  // The read may have gone past the blank line; these bytes are kept, as head_ is cleared before
  // they are stored.
  const QByteArray body = head_.mid(end + 4);
  const QList<QByteArray> lines = head_.left(end).split('\n');
  const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
  bool numeric = false;
  const int status = statusLine.value(1).toInt(&numeric);
  if (!statusLine.value(0).startsWith("HTTP/") || !numeric) {
    this->end(false, "The server's answer is not HTTP.");
    return false;
  }
  QByteArray location;
  QByteArray length;
  bool chunked = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "location") location = value;
    if (name == "content-length") length = value;
    if (name == "transfer-encoding" && value.toLower() != "identity") chunked = true;
  }

  if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
      !location.isEmpty()) {
    // Resolving against the current address allows relative locations: "/b" received for "/v/a"
    // leads to "/b" on the same host.
    const QUrl next = url_.resolved(QUrl::fromEncoded(location));
    const QString scheme = next.scheme().toLower();
    // Ten redirects are followed; the eleventh ends the transfer.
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
  // A redirect status without a location also ends here.
  if (status < 200 || status >= 300) {
    this->end(false, QString("The server answered with status %1.").arg(status));
    return false;
  }
  bool known = false;
  const qint64 announced = length.toLongLong(&known);
  // The length is what tells a whole file from one that broke off, and chunk framing would be
  // stored as content, so both cases are refused.
  if (chunked || !known || announced < 0) {
    this->end(false, "The server did not announce the file's length.");
    return false;
  }
  total_ = announced;
  headDone_ = true;
  head_.clear();
  if (!openFile()) return false;

  // What came with the head is the start of the body.
  for (qsizetype at = 0; at < body.size() && received_ < total_;) {
    // Bytes past the announced length are dropped: with a total of 10 and 14 bytes at hand, 10 are
    // stored.
    const qint64 n = qMin(qMin<qint64>(chunk_.size(), body.size() - at), total_ - received_);
    if (!store(body.constData() + at, n)) return false;
    at += n;
  }
  // Also ends a file of length 0, which has been created empty and would otherwise wait for data
  // that never comes.
  if (received_ == total_) {
    this->end(true, {});
    return false;
  }
  return true;
}

// Creates the target file anew. False once the transfer ended.
bool TransferWorker::openFile() {
  if (abortRequested()) {
    end(false, "Cancelled.", true);
    return false;
  }
  // Unbuffered: what arrived is in the file at once, also when the program ends abruptly.
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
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
  // socket_ is tested on each round because end() sets it to null.
  while (socket_ && socket_->bytesAvailable() > 0) {
    // Never asks for more than is missing, so received_ can meet total_ but not pass it.
    const qint64 want = qMin<qint64>(chunk_.size(), total_ - received_);
    const qint64 n = socket_->read(chunk_.data(), want);
    if (n <= 0) break;
    if (!store(chunk_.constData(), n)) return false;
    // Success is reported at the last byte, without waiting for the server to close.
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
  // Counts in blocks, the last one possibly short: two and a half blocks give three reports.
  for (qint64 at = 0; at < size; at += HttpGetFile::kBlockSize) {
    received_ += qMin<qint64>(HttpGetFile::kBlockSize, size - at);
    postProgress();
  }
  return true;
}

void TransferWorker::onClosed() {
  // An error may be followed by disconnected(); the second call finds the transfer ended and does
  // nothing.
  if (!active_ || !socket_) return;
  const QString error = socket_->errorString();
  // The socket can still hold the end of the file when the connection closes, so it is emptied
  // before the transfer counts as broken off.
  if (headDone_ && !drain()) return;
  if (!active_) return;
  if (!headDone_)
    end(false, head_.isEmpty() ? error + "." : QString("The server's answer ended early."));
  else
    end(false, QString("The transfer ended after %1 of %2 bytes.").arg(received_).arg(total_));
}

// Needed for a stalled transfer: with no data arriving, store() would not get to see the cancel.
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
  // While a delivery is queued only the numbers are overwritten, so a fast transfer does not flood
  // the owner's event loop; the owner then reads the latest ones.
  if (box.pending) return;
  box.pending = true;
  HttpGetFile* owner = &owner_;
  QMetaObject::invokeMethod(
      owner, [owner] { owner->deliverProgress(); }, Qt::QueuedConnection);
}

void TransferWorker::dropSocket() {
  if (!socket_) return;
  // Disconnected first, or abort() would signal onClosed() for a connection given up on purpose.
  // Deletion is deferred because this can run inside one of the socket's own signals.
  socket_->disconnect(this);
  socket_->abort();
  socket_->deleteLater();
  socket_ = nullptr;
}

void TransferWorker::end(bool ok, const QString& reason, bool aborted) {
  if (!active_) return;
  active_ = false;
  idle_.stop();
  dropSocket();
  const QString fileName = file_.fileName();
  const qint64 size = received_;
  // Closed before the owner hears of the end, so that it can rename or delete the file. A partial
  // file is left in place here.
  if (file_.isOpen()) file_.close();
  HttpGetFile* owner = &owner_;
  const quint64 serial = serial_;
  // Values are copied into the call, as the members may belong to the next transfer when it runs.
  // Progress queued earlier is delivered before it.
  QMetaObject::invokeMethod(
      owner,
      [owner, serial, ok, fileName, size, reason, aborted] {
        owner->deliverEnd(serial, ok, fileName, size, reason, aborted);
      },
      Qt::QueuedConnection);
}

}  // namespace download
