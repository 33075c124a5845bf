#pragma once
// A file's SHA-256 computed on a thread of its own, so that the window keeps answering (Cancel
// included) while a large download is checked.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

namespace helpers {

// The file's SHA-256 in lower-case hexadecimal; empty when it cannot be read or `stop` is set.
QByteArray Sha256OfFile(const QString& path, const std::atomic<bool>* stop = nullptr);

class FileHash : public QObject {
  Q_OBJECT
 public:
  explicit FileHash(QString path, QObject* parent = nullptr);
  // Stops the hash and waits for its thread (at most one block's read).
  ~FileHash() override;

  void start();

 signals:
  // On this object's thread; empty when the file could not be read.
  void finished(const QByteArray& hex);

 private:
  QString path_;
  std::atomic<bool> stop_{false};
  QByteArray result_;
  std::unique_ptr<QThread> thread_;
};

}  // namespace helpers
