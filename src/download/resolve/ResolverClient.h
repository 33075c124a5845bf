#pragma once
// The request to the resolver service: asynchronous (fetch), or made while the caller waits
// (Fetch: a local event loop keeps the window painting but takes no user input, until the reply
// or the read time-out).
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <functional>

#include "download/resolve/AddressResolver.h"

namespace download {

inline constexpr const char* kBrowserAgent =
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Mozilla/4.0 (compatible; MSIE 6.0; "
    "Windows NT 5.1; SV1) )";

class ResolverClient : public QObject, public AddressResolver {
  Q_OBJECT
 public:
  // A reply is a few hundred bytes; a larger one is not the service's and counts as failed.
  static constexpr qint64 kMaxReplySize = 64 * 1024;

  explicit ResolverClient(QObject* parent = nullptr);

  // Longest wait for data from the service before the request counts as failed.
  void setReadTimeout(int ms) { readTimeoutMs_ = ms; }
  int readTimeout() const { return readTimeoutMs_; }

  // ResolverBase + "getvideourl.php?v=" + the page address + "&fmt=18". The page address is
  // percent-encoded so that an "&" or "fmt=" inside it cannot change what is asked.
  static QUrl RequestUrl(const QString& resolverBase, const QString& pageAddress);

  using Fetched = std::function<void(bool ok, const QString& replyText, const QString& error)>;
  // Sends the request; `done` follows once, later, on this object's thread: true with the whole
  // body, false on any failure with a reason. Several may run at the same time.
  void fetch(const QString& pageAddress, Fetched done);

  // Sends the request and waits. True with the whole body in `replyText`; false on any failure
  // (connection, time-out, error status, a body over kMaxReplySize), with a reason in `error`.
  bool Fetch(const QString& pageAddress, QString* replyText, QString* error = nullptr);

  // Fetch, with the reply's tagged values.
  bool Resolve(const QString& pageAddress, ResolverValues* values, QString* message) override;

  // The service's base address; empty: the configured one.
  void setBase(const QString& base) { base_ = base; }

 private:
  QNetworkAccessManager manager_;  // its cookie jar lives as long as the program
  int readTimeoutMs_ = 30000;
  QString base_;
  QString proxyFailure_;  // the last Fetch's failure when the proxy caused it
};

}  // namespace download
