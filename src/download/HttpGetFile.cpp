/*
 * Keeps the owner's side of a download whose work is done by a worker on its own thread. start()
 * and abort() post queued calls to that worker, and its reports come back through the deliver
 * methods, which emit the signals. Each accepted start takes a new serial, by which late reports
 * of a replaced transfer are recognised and dropped.
 */
#include "download/HttpGetFile.h"

#include <QMetaObject>
#include <QMutexLocker>

#include "download/TransferWorker.h"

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
  // The worker holds a reference to this object, so the members must outlive its thread.
  thread_.wait();
}

void HttpGetFile::start() {
  // After an abort a new start is let through although the old end is still due. If serial 1 was
  // aborted, abortUpTo_ holds 1 and the new transfer runs as 2.
  if (running_ && !abortRequested_) return;
  running_ = true;
  abortRequested_ = false;
  const quint64 serial = ++serial_;
  TransferWorker* worker = worker_;
  const QString url = url_;
  const QString file = fileName_;
  const int idle = idleTimeoutMs_;
  const RequestHeaders headers = headerLookup_ ? headerLookup_(url) : RequestHeaders{};
  QMetaObject::invokeMethod(
      worker,
      [worker, serial, url, file, idle, headers] {
        worker->begin(serial, url, file, idle, headers);
      },
      Qt::QueuedConnection);
}

void HttpGetFile::abort() {
  if (!running_) return;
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
  // The lock is released by now, so a slot may call CreatedFile(), which takes the same mutex.
  if (running_) emit progress(total, received);
}

void HttpGetFile::deliverEnd(quint64 serial, bool ok, const QString& fileName, qint64 size,
                             const QString& reason, bool aborted) {
  if (serial != serial_ || !running_) return;  // a transfer replaced after its abort
  // Cleared before the signals, so that a slot can call start() straight away.
  running_ = false;
  abortRequested_ = false;
  if (ok)
    emit doneFile(fileName, size);
  else
    emit failed(reason, aborted);
}

}  // namespace download
