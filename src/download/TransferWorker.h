#pragma once
// The worker-thread side of HttpGetFile. Internal to the component.
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace download {

class HttpGetFile;

class TransferWorker : public QObject {
  Q_OBJECT
 public:
  explicit TransferWorker(HttpGetFile& owner);

  void begin(quint64 serial, const QString& url, const QString& fileName, int idleTimeoutMs);
  void checkAbort();
  // Drops a transfer that is still open when the thread ends.
  void shutdown();

 private:
  bool abortRequested() const;
  void onReadyRead();
  void onFinished();
  bool drain();
  void postProgress();
  void end(bool ok, const QString& reason, bool aborted = false);

  HttpGetFile& owner_;
  QNetworkAccessManager* manager_ = nullptr;
  QPointer<QNetworkReply> reply_;
  QFile file_;
  quint64 serial_ = 0;
  qint64 received_ = 0;
  qint64 total_ = 0;
  int idleTimeoutMs_ = 0;
  bool bodyWanted_ = true;
};

}  // namespace download
