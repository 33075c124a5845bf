#pragma once
// The proxy named by the environment, read the way Linux network programs read it:
// http_proxy / https_proxy / all_proxy (lower case first, then upper case), no_proxy / NO_PROXY,
// credentials in the proxy address. Every request of the programs goes through
// ProxyForUrl, either by the application-wide factory (QNetworkAccessManager) or by asking it
// directly (the transfer's own sockets, the browser engine's arguments).
#include <QAbstractSocket>
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace platform {

class ProxyRules {
 public:
  // Looks a variable up by name; an empty text counts as unset.
  using Lookup = std::function<QString(const char* name)>;

  ProxyRules() = default;
  static ProxyRules FromEnvironment();
  static ProxyRules FromLookup(const Lookup& lookup);

  // The proxy for a web address: NoProxy when none is named for its scheme or its host is
  // exempt.
  QNetworkProxy ProxyFor(const QUrl& url) const;
  // Whether no_proxy exempts `host` (a name or an address) on `port`.
  bool Exempt(const QString& host, int port) const;
  bool Any() const;
  // Proxy variables whose value cannot be used (an unknown scheme, no host), to tell the user.
  const QStringList& Unusable() const { return unusable_; }

  // The browser engine's switches for the same rules: per-scheme proxies and the exempt hosts,
  // loopback included in what is proxied as here. Empty when nothing is proxied.
  QStringList BrowserArguments() const;

  // One proxy address: "[scheme://][user[:password]@]host[:port]". Type DefaultProxy when it
  // cannot be used.
  static QNetworkProxy ParseProxy(const QString& text);

 private:
  QNetworkProxy http_{QNetworkProxy::NoProxy};
  QNetworkProxy https_{QNetworkProxy::NoProxy};
  QNetworkProxy all_{QNetworkProxy::NoProxy};
  QStringList noProxy_;  // entries as given, lower case, without a leading dot
  bool exemptAll_ = false;
  QStringList unusable_;
};

// Answers QNetworkAccessManager's questions (UrlRequest) from the rules; sockets and servers
// that ask the application (TcpSocket, TcpServer) go direct, as they did.
class EnvironmentProxyFactory : public QNetworkProxyFactory {
 public:
  explicit EnvironmentProxyFactory(ProxyRules rules) : rules_(std::move(rules)) {}
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

 private:
  const ProxyRules rules_;
};

// Reads the environment and installs the factory for the whole program; hands the browser
// engine, which asks no factory, the same rules through QTWEBENGINE_CHROMIUM_FLAGS. Called once
// at the start of each program, before any request; warns on standard error about unusable
// values.
void InstallProxyFactory();

// Qt's application-wide factory is never asked about loopback addresses, which then always go
// direct; a manager's own factory is asked about every address. Each QNetworkAccessManager of
// the programs gets one, so that loopback is proxied unless no_proxy names it, as curl does.
void UseEnvironmentProxy(QNetworkAccessManager& manager);

// Called before the browser engine starts. The engine takes the switches that
// InstallProxyFactory set (proxies, exceptions) only while Qt uses the system configuration, so
// the application-wide factory is handed back to it; the programs' own requests no longer ask
// that factory (UseEnvironmentProxy, ProxyForUrl).
void PrepareBrowserProxy();

// The proxy a request for `url` goes through under the installed rules (NoProxy without them).
QNetworkProxy ProxyForUrl(const QUrl& url);

// The user name and password that the environment gives the proxy at `proxyHost` for requests
// to `url` (the browser engine asks when the proxy wants them). False when it gives none.
bool ProxyCredentialsFor(const QUrl& url, const QString& proxyHost, QString* user,
                         QString* password);

// "host:port" of a proxy, never its credentials.
QString ProxyName(const QNetworkProxy& proxy);

// The request line's target and the extra header lines of a plain HTTP request sent to an HTTP
// proxy: the absolute address, and Proxy-Authorization when the proxy has credentials.
QByteArray ProxyRequestTarget(const QUrl& url);
QByteArray ProxyAuthorizationLine(const QNetworkProxy& proxy);

// Texts naming the proxy when a request failed because of it; empty when the failure is not
// the proxy's.
QString ProxyFailureText(QNetworkReply::NetworkError error, const QNetworkProxy& proxy);
QString ProxyFailureText(const QNetworkReply& reply);
// For a socket connected to the proxy itself (`direct`: a plain HTTP proxy request) or through
// it (CONNECT, SOCKS).
QString ProxySocketFailureText(QAbstractSocket::SocketError error, const QNetworkProxy& proxy,
                               bool direct);
// A proxy's 407 answer.
QString ProxyCredentialsText(const QNetworkProxy& proxy);

}  // namespace platform
