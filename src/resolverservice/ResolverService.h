#pragma once
// The resolver service: answers "GET .../getvideourl.php?v=<page address>&fmt=18" with the tagged
// reply the Download panel reads, resolving through download::BuiltinResolver. Plain HTTP/1.1 on
// a QTcpServer, one request per connection; bounded requests, connections (in all and per
// client) and extractor runs. Also GET /healthz, GET /metrics and the short addresses
// /media/<token> that any copy sharing the key redirects.
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

#include "download/resolve/BuiltinResolver.h"
#include "resolverservice/AddressGuard.h"
#include "resolverservice/AnswerCache.h"
#include "resolverservice/ServiceMetrics.h"
#include "resolverservice/ShortToken.h"

namespace resolverservice {

struct ServiceLimits {
  qsizetype maxRequestBytes = 8192;  // request line and headers
  int maxConcurrentRuns = 2;         // resolutions (extractor runs) at a time
  int maxWaiting = 32;               // requests queued behind them; more are refused
  int maxConnections = 64;
  int maxConnectionsPerClient = 8;
  int headTimeoutMs = 10000;  // a client must send its request within this time
  int shortAddressLifetimeS = 6 * 3600;
  int answerCacheEntries = AnswerCache::kDefaultEntries;
};

class ResolverService : public QObject {
  Q_OBJECT
 public:
  // `key` signs the short addresses; copies that share it answer each other's. Empty: a random
  // key of this process alone.
  explicit ResolverService(ServiceLimits limits = {}, QByteArray key = {},
                           QObject* parent = nullptr);

  download::BuiltinResolver& resolver() { return resolver_; }
  AddressGuard& guard() { return guard_; }
  // Host names (or name:port) clients reach the service by, besides its listen address.
  void setPublicNames(QStringList names) { publicNames_ = std::move(names); }
  bool listen(const QHostAddress& address, quint16 port);
  QString errorString() const { return server_.errorString(); }
  quint16 port() const { return server_.serverPort(); }
  // Receives one line per request.
  void setLogger(std::function<void(const QString&)> log) { log_ = std::move(log); }
  // The clock that short addresses and the answer cache go by.
  void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

  // Ends the service gently: /healthz answers 503 at once so that balancers take it out; requests
  // are still served for `graceMs`, then no new connection is accepted; once what was accepted
  // is answered, `ended` is called.
  void drain(int graceMs, std::function<void()> ended);

 private:
  struct Pending {
    QPointer<QTcpSocket> socket;
    QString page;
    QByteArray host;
    qint64 started = 0;
  };

  void onNewConnection();
  void refuseConnection(QTcpSocket* socket, const QString& why);
  void onReadyRead(QTcpSocket* socket);
  void onClientGone(QTcpSocket* socket);
  void handle(QTcpSocket* socket, const QByteArray& head);
  void handleShortAddress(QTcpSocket* socket, const QByteArray& token, qint64 started);
  void handleHealth(QTcpSocket* socket, qint64 started);
  void handleMetrics(QTcpSocket* socket, qint64 started);
  void startNext();
  void run(const Pending& p);
  void resolved(const Pending& p, const download::Resolution& r);
  void answer(const Pending& p, const download::Resolution& r, const QString& source);
  QString shortAddressFor(const QString& target, const QByteArray& host);
  void respond(QTcpSocket* socket, int status, const QByteArray& body,
               const QByteArray& extraHeaders = {});
  void logLine(QTcpSocket* socket, int status, const QString& what, qint64 started);
  void logText(const QString& client, int status, const QString& what, qint64 ms);
  void readExtractorVersion(std::function<void()> then);
  void checkDrained();
  void flushRefusals();

  ServiceLimits limits_;
  QTcpServer server_;
  download::BuiltinResolver resolver_;
  AddressGuard guard_;
  TokenSigner signer_;
  AnswerCache cache_;
  ServiceMetrics metrics_;
  QStringList publicNames_;
  std::function<void(const QString&)> log_;
  std::function<QDateTime()> now_;
  QQueue<Pending> waiting_;
  int running_ = 0;
  QList<QPointer<QTcpSocket>> runningSockets_;
  int open_ = 0;
  QHash<QString, int> openPerClient_;
  // Refused connections are logged one by one only the first in a second; the rest as a count.
  qint64 refusalSecond_ = -1;
  int refusalsUnlogged_ = 0;
  QTimer refusalFlush_;
  QString extractorVersion_;
  bool draining_ = false;
  std::function<void()> drained_;
  QTimer drainCheck_;
};

// `text` fit for one log line: control characters (line breaks, escapes, C1 codes, the Unicode
// line and paragraph separators) as \xNN or \uNNNN, and the backslash doubled so that an
// escape in the text cannot pass for one of ours.
QString LogSafe(const QString& text);

// The page address of a request target "…/getvideourl.php?v=…"; `found` false when the target is
// not that script; an empty result when `v` is missing or empty.
QString PageAddressOf(const QByteArray& target, bool* found);

// Whether a page address holds a NUL or another control character.
bool HasControlCharacters(const QString& text);

}  // namespace resolverservice
