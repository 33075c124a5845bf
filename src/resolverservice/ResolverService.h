#pragma once
// The resolver service: answers "GET .../getvideourl.php?v=<page address>&fmt=18" with the tagged
// reply the Download panel reads, resolving through download::BuiltinResolver. Plain HTTP/1.1 on
// a QTcpServer, one request per connection; bounded requests, connections and extractor runs.
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

#include "download/resolve/BuiltinResolver.h"

namespace resolverservice {

struct ServiceLimits {
  qsizetype maxRequestBytes = 8192;  // request line and headers
  int maxConcurrentRuns = 2;         // resolutions (extractor runs) at a time
  int maxWaiting = 32;               // requests queued behind them; more are refused
  int maxConnections = 64;
  int headTimeoutMs = 10000;  // a client must send its request within this time
  int shortAddressLifetimeS = 6 * 3600;
};

class ResolverService : public QObject {
  Q_OBJECT
 public:
  explicit ResolverService(ServiceLimits limits = {}, QObject* parent = nullptr);

  download::BuiltinResolver& resolver() { return resolver_; }
  bool listen(const QHostAddress& address, quint16 port);
  QString errorString() const { return server_.errorString(); }
  quint16 port() const { return server_.serverPort(); }
  // Receives one line per request.
  void setLogger(std::function<void(const QString&)> log) { log_ = std::move(log); }

 private:
  struct Pending {
    QPointer<QTcpSocket> socket;
    QString page;
    QByteArray host;
    qint64 started = 0;
  };
  struct ShortAddress {
    QString target;
    QDateTime expires;
  };

  void onNewConnection();
  void onReadyRead(QTcpSocket* socket);
  void handle(QTcpSocket* socket, const QByteArray& head);
  void startNext();
  void resolved(const Pending& p, const download::Resolution& r);
  QString shortAddressFor(const QString& target, const QByteArray& host);
  void respond(QTcpSocket* socket, int status, const QByteArray& body,
               const QByteArray& extraHeaders = {});
  void logLine(QTcpSocket* socket, int status, const QString& what, qint64 started);

  ServiceLimits limits_;
  QTcpServer server_;
  download::BuiltinResolver resolver_;
  std::function<void(const QString&)> log_;
  QQueue<Pending> waiting_;
  int running_ = 0;
  QHash<QString, ShortAddress> short_;
};

// `text` fit for one log line: control characters (line breaks, escapes, C1 codes, the Unicode
// line and paragraph separators) as \xNN or \uNNNN, and the backslash doubled so that an
// escape in the text cannot pass for one of ours.
QString LogSafe(const QString& text);

// The page address of a request target "…/getvideourl.php?v=…"; `found` false when the target is
// not that script; an empty result when `v` is missing or empty.
QString PageAddressOf(const QByteArray& target, bool* found);

}  // namespace resolverservice
