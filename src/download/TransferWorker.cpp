#include "download/TransferWorker.h"

#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "download/HttpGetFile.h"
#include "download/ResolverClient.h"

namespace download {
namespace {
// Bounds what the network layer holds ahead of the file.
constexpr qint64 kReadBufferSize = 1 << 20;
}  // namespace

TransferWorker::TransferWorker(HttpGetFile& owner) : owner_(owner) {}

bool TransferWorker::abortRequested() const { return owner_.abortUpTo_.load() >= serial_; }

void TransferWorker::begin(quint64 serial, const QString& url, const QString& fileName,
                           int idleTimeoutMs) {
  serial_ = serial;
  idleTimeoutMs_ = idleTimeoutMs;
  received_ = 0;
  total_ = 0;
  bodyWanted_ = true;
  if (!manager_) manager_ = new QNetworkAccessManager(this);

  file_.setFileName(fileName);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    end(false, QString("Cannot create the file (%1).").arg(file_.errorString()));
    return;
  }
  if (abortRequested()) {
    end(false, "Cancelled.", true);
    return;
  }
  // Media addresses come from outside: only web transfers, never local files or other schemes.
  const QUrl address(url, QUrl::StrictMode);
  const QString scheme = address.scheme().toLower();
  if (url.isEmpty() || !address.isValid() || (scheme != "http" && scheme != "https") ||
      address.host().isEmpty()) {
    end(false, url.isEmpty() ? QString("The media address is empty.")
                             : QString("The media address is not a web address."));
    return;
  }

  QNetworkRequest request(address);
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kBrowserAgent));
  request.setRawHeader("Accept", "*/*");
  // The body is stored as sent: no transparent decompression that would change its length.
  request.setRawHeader("Accept-Encoding", "identity");
  request.setRawHeader("Cache-Control", "no-cache");
  request.setRawHeader("Pragma", "no-cache");
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setTransferTimeout(idleTimeoutMs);

  reply_ = manager_->get(request);
  reply_->setReadBufferSize(kReadBufferSize);
  connect(reply_, &QNetworkReply::readyRead, this, &TransferWorker::onReadyRead);
  connect(reply_, &QNetworkReply::finished, this, &TransferWorker::onFinished);
}

void TransferWorker::checkAbort() {
  if (reply_ && abortRequested()) end(false, "Cancelled.", true);
}

void TransferWorker::shutdown() {
  if (reply_) end(false, "Cancelled.", true);
}

void TransferWorker::onReadyRead() {
  if (reply_) drain();
}

// Moves what has arrived into the file, one block at a time. False once the transfer ended.
bool TransferWorker::drain() {
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status != 0 && (status < 200 || status >= 300)) bodyWanted_ = false;
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  total_ = length.isValid() ? length.toLongLong() : 0;
  if (!bodyWanted_) {
    reply_->skip(reply_->bytesAvailable());
    return true;
  }
  char block[HttpGetFile::kBlockSize];
  while (reply_->bytesAvailable() > 0) {
    if (abortRequested()) {
      end(false, "Cancelled.", true);
      return false;
    }
    const qint64 n = reply_->read(block, sizeof block);
    if (n <= 0) break;
    if (file_.write(block, n) != n) {
      end(false, QString("Cannot write the file (%1).").arg(file_.errorString()));
      return false;
    }
    received_ += n;
    postProgress();
  }
  return true;
}

void TransferWorker::onFinished() {
  if (!reply_) return;
  if (abortRequested()) {
    end(false, "Cancelled.", true);
    return;
  }
  if (!drain()) return;
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  const QNetworkReply::NetworkError error = reply_->error();
  if (status != 0 && (status < 200 || status >= 300))
    end(false, QString("The server answered with status %1.").arg(status));
  else if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
    end(false, QString("Nothing arrived for %1 seconds.").arg(idleTimeoutMs_ / 1000.0));
  else if (length.isValid() && received_ != length.toLongLong())
    end(false, QString("The transfer ended after %1 of %2 bytes.")
                   .arg(received_)
                   .arg(length.toLongLong()));
  else if (error != QNetworkReply::NoError)
    end(false, reply_->errorString() + ".");
  else if (!length.isValid())
    end(false, "The server did not announce the file's length.");
  else
    end(true, {});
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

void TransferWorker::end(bool ok, const QString& reason, bool aborted) {
  if (reply_) {
    reply_->disconnect(this);
    if (!reply_->isFinished()) reply_->abort();
    reply_->deleteLater();
    reply_ = nullptr;
  }
  const QString fileName = file_.fileName();
  const qint64 size = received_;
  if (file_.isOpen()) file_.close();
  HttpGetFile* owner = &owner_;
  const quint64 serial = serial_;
  QMetaObject::invokeMethod(
      owner,
      [owner, serial, ok, fileName, size, reason, aborted] {
        owner->deliverEnd(serial, ok, fileName, size, reason, aborted);
      },
      Qt::QueuedConnection);
}

}  // namespace download
