#pragma once
// The worker-thread side of HttpGetFile: an HTTP/1.1 GET on its own socket (TLS for https), or
// consecutive range GETs on it for a file fetched in pieces, the body moved from the socket into
// the file block by block. Internal to the component.
#include <QByteArray>
#include <QFile>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include "download/transfer/RequestHeaders.h"

class QTcpSocket;

namespace download {

class HttpGetFile;

class TransferWorker : public QObject {
  Q_OBJECT
 public:
  explicit TransferWorker(HttpGetFile& owner);

  // With a `validator` (the ETag or Last-Modified of an earlier answer for this address) and an
  // existing file, the transfer continues the file from its size; otherwise it starts anew.
  // `size` is the file's length from that earlier answer (-1: not known). With a `chunk` size
  // the file comes in consecutive ranges of at most that many bytes.
  void begin(quint64 serial, const QString& url, const QString& fileName, int idleTimeoutMs,
             const RequestHeaders& headers = {}, const QByteArray& validator = {}, qint64 size = -1,
             qint64 chunk = 0);
  void checkAbort();
  // Drops a transfer that is still open when the thread ends.
  void shutdown();

 private:
  bool abortRequested() const;
  bool connectTo(const QUrl& url);
  void onConnected();
  void onReadyRead();
  void onClosed();
  bool readHead();
  bool openFile(bool append);
  void sendRequest();
  void pieceDone();
  void notMedia();
  void restartFromZero();
  bool drain();
  bool store(const char* data, qint64 size);
  void postProgress();
  // `transient`: a passing cause (connection, time-out, 5xx, short body) worth another try.
  void end(bool ok, const QString& reason, bool aborted = false, bool transient = false);
  void dropSocket();

  HttpGetFile& owner_;
  QTcpSocket* socket_ = nullptr;
  QTimer idle_;
  QByteArray chunk_;
  QFile file_;
  QUrl url_;
  QNetworkProxy proxy_;        // the environment's proxy for url_, NoProxy when direct
  bool proxyRequest_ = false;  // plain HTTP sent to an HTTP proxy as a proxy request
  QString firstHost_;          // credentials in `headers_` go to this host only
  RequestHeaders headers_;     // extra request headers; a name given here replaces the default
  QByteArray head_;
  bool headDone_ = false;
  bool active_ = false;
  int redirects_ = 0;
  quint64 serial_ = 0;
  qint64 received_ = 0;
  qint64 total_ = -1;       // the announced length, -1 before the head or when none
  qint64 offset_ = 0;       // where this request continues the file (Range), 0: from the start
  qint64 bodyBytes_ = 0;    // body bytes of this request
  qint64 size_ = -1;        // the file's length as its first answer named it, -1 before
  qint64 chunkSize_ = 0;    // bytes per range request, 0: the rest of the file in one
  qint64 askedTo_ = -1;     // the last byte this request asked for, -1: to the end
  qint64 pieceEnd_ = 0;     // where this answer's bytes end in the file
  bool keepAlive_ = false;  // the server keeps the connection for the next piece
  bool closing_ = false;    // the connection is ending
  QByteArray sniff_;        // the body's first bytes while it is not yet known to be media
  bool sniffing_ = false;
  int status_ = 0;        // the last answer's status, 0 before one
  QByteArray validator_;  // strong ETag, else Last-Modified, of the file's first answer
  int idleTimeoutMs_ = 0;
};

}  // namespace download
