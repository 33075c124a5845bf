/*
 * Drives a TransferWorker, which lives in a thread of its own, from the owner's thread. Requests
 * go to the worker as queued calls, and its reports are taken in by deliverProgress() and
 * deliverEnd(). launch() gives each request a new serial, and a report with another serial is
 * dropped, which lets start() replace an aborted transfer at once. The mutex in box_ guards the
 * progress numbers and the created file's name.
 */
#include "download/transfer/HttpGetFile.h"

#include <QMetaObject>
#include <QMutexLocker>

#include "download/transfer/TransferWorker.h"

namespace download {

HttpGetFile::HttpGetFile(QObject* parent) : QObject(parent) {
  thread_.setObjectName("HTTPGetFile");
  worker_ = new TransferWorker(*this);
  worker_->moveToThread(&thread_);
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
}

HttpGetFile::~HttpGetFile() {
  abortUpTo_.store(serial_);
  TransferWorker* worker = worker_;
  QMetaObject::invokeMethod(
      worker, [worker] { worker->shutdown(); }, Qt::QueuedConnection);
  thread_.quit();
  // The worker was built with a reference to this object, so its thread must end before the
  // members go.
  thread_.wait();
}

void HttpGetFile::start() {
  if (running_ && !abortRequested_) return;
  running_ = true;
  abortRequested_ = false;
  tries_ = 0;
  retryTimer_.reset();
  // The resume values are moved out and cleared, so they serve this start alone; retries go on
  // with what deliverEnd() stored.
  validator_ = resumeValidator_;
  size_ = resumeSize_;
  resumeValidator_.clear();
  resumeSize_ = -1;
  lastStatus_ = 0;
  lastGotBody_ = false;
  launch();
}

void HttpGetFile::launch() {
  const quint64 serial = ++serial_;
  TransferWorker* worker = worker_;
  const QString url = url_;
  const QString file = fileName_;
  const int idle = idleTimeoutMs_;
  const RequestHeaders headers = headerLookup_ ? headerLookup_(url) : RequestHeaders{};
  const QByteArray validator = validator_;
  const qint64 size = size_;
  const qint64 chunk = chunkLookup_ ? chunkLookup_(url) : 0;
  QMetaObject::invokeMethod(
      worker,
      [worker, serial, url, file, idle, headers, validator, size, chunk] {
        worker->begin(serial, url, file, idle, headers, validator, size, chunk);
      },
      Qt::QueuedConnection);
}

void HttpGetFile::abort() {
  if (!running_) return;
  if (retryTimer_ && retryTimer_->isActive()) {
    // Between tries nothing runs in the worker: the transfer ends here.
    retryTimer_->stop();
    abortRequested_ = true;
    // The end is queued so that `failed` is not emitted inside abort(). If start() runs first, the
    // serial has moved on and this end is dropped.
    const quint64 serial = serial_;
    TransferEnd e;
    e.reason = "Cancelled.";
    e.aborted = true;
    e.fileName = fileName_;
    e.validator = validator_;
    e.total = size_;
    QMetaObject::invokeMethod(
        this, [this, serial, e] { deliverEnd(serial, e); }, Qt::QueuedConnection);
    return;
  }
  abortRequested_ = true;
  abortUpTo_.store(serial_);
  TransferWorker* worker = worker_;
  QMetaObject::invokeMethod(
      worker, [worker] { worker->checkAbort(); }, Qt::QueuedConnection);
}

QString HttpGetFile::CreatedFile() const {
  QMutexLocker lock(&box_.mutex);
  return box_.createdSerial == serial_ ? box_.created : QString();
}

void HttpGetFile::noteCreated(quint64 serial, const QString& fileName) {
  QMutexLocker lock(&box_.mutex);
  box_.createdSerial = serial;
  box_.created = fileName;
}

void HttpGetFile::deliverProgress() {
  qint64 total = 0;
  qint64 received = 0;
  {
    QMutexLocker lock(&box_.mutex);
    box_.pending = false;
    if (box_.serial != serial_) return;
    total = box_.total;
    received = box_.received;
  }
  // Emitted with the lock released: a slot may call CreatedFile(), which takes the same mutex.
  if (running_) emit progress(total, received);
}

void HttpGetFile::deliverEnd(quint64 serial, const TransferEnd& e) {
  if (serial != serial_ || !running_) return;  // a transfer replaced after its abort
  validator_ = e.validator;
  size_ = e.total;
  lastStatus_ = e.status;
  lastGotBody_ = e.gotBody;
  if (!e.ok && !e.aborted && e.transient && !abortRequested_ && tries_ < kMaxRetries) {
    // With tries_ at 0, 1 and 2 this gives 1000, 2000 and 4000 ms; a further failure finds tries_
    // at 3 and ends the transfer.
    const int delay = kFirstRetryDelay << tries_;
    ++tries_;
    retryTimer_ = timers_(delay);
    retryTimer_->setOnTimeout([this] {
      // Once the timer is stopped, abort() turns to the worker instead of ending the transfer
      // itself.
      retryTimer_->stop();
      launch();
    });
    retryTimer_->start();
    emit retrying(tries_, delay, e.reason);
    return;
  }
  // Cleared before the signals, so a slot may call start() again.
  running_ = false;
  abortRequested_ = false;
  if (e.ok)
    emit doneFile(e.fileName, e.size);
  else
    emit failed(e.reason, e.aborted);
}

}  // namespace download
