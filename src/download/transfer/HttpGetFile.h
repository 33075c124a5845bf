#pragma once
// File-download component: an HTTP GET run in a worker thread whose body goes into the target
// file block by block as it arrives, so memory use does not grow with the file. Reports reach
// the owner's thread as signals. Progress reports that the owner has not handled yet are merged
// into the newest one, so the worker never waits for the user interface and no queue builds up.
// A transfer that fails for a passing reason tries again by itself (kMaxRetries times, after 1,
// 2 and 4 seconds), continuing the file with a range request guarded by If-Range.
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "download/transfer/RequestHeaders.h"
#include "platform/Timers.h"

namespace download {

class TransferWorker;

// How one request of a transfer ended, as the worker saw it.
struct TransferEnd {
  bool ok = false;
  QString fileName;
  qint64 size = 0;
  QString reason;
  bool aborted = false;
  bool transient = false;  // worth another try
  int status = 0;          // the answer's HTTP status, 0 when none came
  bool gotBody = false;    // body bytes of this request reached the file
  QByteArray validator;    // ETag or Last-Modified that continues this file
  qint64 total = -1;       // the file's length that goes with the validator
};

class HttpGetFile : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kBlockSize = 4097;
  static constexpr int kMaxRetries = 3;
  static constexpr int kFirstRetryDelay = 1000;  // doubled at each further try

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

  // The waits between tries; QTimers unless set.
  void setTimers(platform::TimerFactory timers) { timers_ = std::move(timers); }
  // The wait before the next try, while one runs; null otherwise.
  platform::Timer* retryTimer() const { return retryTimer_.get(); }
  // Tries made after the first request of the latest start.
  int retries() const { return tries_; }

  // The next start continues FileName() from its size when the server's file still carries
  // this validator and length (from Validator() and ValidatedSize() of an earlier transfer of
  // the same file; -1: any length). Used once.
  void setResumeValidator(const QByteArray& validator, qint64 size = -1) {
    resumeValidator_ = validator;
    resumeSize_ = size;
  }
  // What continues the latest transfer's file later; empty when it cannot be continued.
  QByteArray Validator() const { return validator_; }
  // The file's length that goes with Validator(), -1 when none.
  qint64 ValidatedSize() const { return size_; }
  // Gives, for a media address, the size of the consecutive range requests its file is fetched
  // in, on one connection while the server keeps it open (0: in one request). Asked at each start.
  void setChunkLookup(std::function<qint64(const QString& url)> lookup) {
    chunkLookup_ = std::move(lookup);
  }
  // The last answer's status (0 when none came) and whether its body reached the file.
  int LastStatus() const { return lastStatus_; }
  bool LastGotBody() const { return lastGotBody_; }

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
  // A passing failure: the next try starts after `delayMs`.
  void retrying(int attempt, int delayMs, const QString& reason);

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
  void deliverEnd(quint64 serial, const TransferEnd& e);
  void launch();

  QString url_;
  QString fileName_;
  int idleTimeoutMs_ = 60000;
  std::function<RequestHeaders(const QString&)> headerLookup_;
  std::function<qint64(const QString&)> chunkLookup_;
  platform::TimerFactory timers_ = platform::QtTimers();
  std::unique_ptr<platform::Timer> retryTimer_;
  int tries_ = 0;
  QByteArray resumeValidator_;
  qint64 resumeSize_ = -1;
  QByteArray validator_;
  qint64 size_ = -1;
  int lastStatus_ = 0;
  bool lastGotBody_ = false;
  bool running_ = false;
  bool abortRequested_ = false;
  quint64 serial_ = 0;
  std::atomic<quint64> abortUpTo_{0};
  ProgressBox box_;
  QThread thread_;
  TransferWorker* worker_ = nullptr;
};

}  // namespace download
