#pragma once
// File-download component: an HTTP GET run in a worker thread whose body goes into the target
// file block by block as it arrives, so memory use does not grow with the file. Reports reach
// the owner's thread as signals. Progress reports that the owner has not handled yet are merged
// into the newest one, so the worker never waits for the user interface and no queue builds up.
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

#include "download/RequestHeaders.h"

namespace download {

class TransferWorker;

class HttpGetFile : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kBlockSize = 4097;

  explicit HttpGetFile(QObject* parent = nullptr);
  ~HttpGetFile() override;  // aborts and waits for the worker thread

  void setURL(const QString& url) { url_ = url; }
  QString URL() const { return url_; }
  void setFileName(const QString& fileName) { fileName_ = fileName; }
  QString FileName() const { return fileName_; }
  // A transfer that receives nothing for this long fails (0: wait for ever).
  void setIdleTimeout(int ms) { idleTimeoutMs_ = ms; }
  int idleTimeout() const { return idleTimeoutMs_; }

  // The file the latest transfer created (opened anew for writing), empty while it has created
  // none. The file is opened only once the server's answer is accepted, so a transfer that
  // fails before that leaves an existing file of the same name as it was.
  QString CreatedFile() const;

  // Gives the extra request headers for a media address, asked at each start.
  void setHeaderLookup(std::function<RequestHeaders(const QString& url)> lookup) {
    headerLookup_ = std::move(lookup);
  }

  // A transfer has been started and its last report has not been delivered yet.
  bool isRunning() const { return running_; }

  // Starts a transfer of URL() into FileName() (created anew). Ignored while one runs; after an
  // abort the new transfer starts once the aborted one has closed its file.
  void start();
  // Asks the running transfer to stop before its next block; it closes the file and reports a
  // failure with `aborted` set. Nothing happens when no transfer runs.
  void abort();

 signals:
  // After every block: the announced length (0 when none) and the bytes received so far.
  void progress(qint64 totalSize, qint64 received);
  // The server announced a length and exactly that many bytes arrived.
  void doneFile(const QString& fileName, qint64 fileSize);
  // Every other ending.
  void failed(const QString& reason, bool aborted);

 private:
  friend class TransferWorker;
  struct ProgressBox {
    mutable QMutex mutex;
    quint64 serial = 0;
    qint64 total = 0;
    qint64 received = 0;
    bool pending = false;
    quint64 createdSerial = 0;
    QString created;
  };

  void noteCreated(quint64 serial, const QString& fileName);
  void deliverProgress();
  void deliverEnd(quint64 serial, bool ok, const QString& fileName, qint64 size,
                  const QString& reason, bool aborted);

  QString url_;
  QString fileName_;
  int idleTimeoutMs_ = 60000;
  std::function<RequestHeaders(const QString&)> headerLookup_;
  bool running_ = false;
  bool abortRequested_ = false;
  quint64 serial_ = 0;
  std::atomic<quint64> abortUpTo_{0};
  ProgressBox box_;
  QThread thread_;
  TransferWorker* worker_ = nullptr;
};

}  // namespace download
