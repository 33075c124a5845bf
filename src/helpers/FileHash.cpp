/*
 * Hashes a file in blocks on a worker thread: start() runs Sha256OfFile there, the answer is left
 * in result_, and the thread's own end signal brings it back to the owner's thread for finished().
 */
#include "helpers/FileHash.h"

#include <QCryptographicHash>
#include <QFile>

namespace helpers {

QByteArray Sha256OfFile(const QString& path, const std::atomic<bool>* stop) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  QByteArray block(1024 * 1024, Qt::Uninitialized);
  for (;;) {
    if (stop && stop->load()) return {};
    const qint64 n = f.read(block.data(), block.size());
    if (n < 0) return {};
    if (n == 0) break;
    hash.addData(QByteArrayView(block.constData(), n));
  }
  return hash.result().toHex();
}

FileHash::FileHash(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

FileHash::~FileHash() {
  // The flag goes up before the wait, so the worker leaves at its next block; it uses path_ and
  // result_ until then.
  stop_ = true;
  if (thread_) thread_->wait();
}

void FileHash::start() {
  thread_.reset(QThread::create([this] { result_ = Sha256OfFile(path_, &stop_); }));
  // Queued to this object's thread; dropped when this object is gone first.
  connect(thread_.get(), &QThread::finished, this, [this] {
    if (!stop_) emit finished(result_);
  });
  thread_->start();
}

}  // namespace helpers
