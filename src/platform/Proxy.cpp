#include "platform/Proxy.h"

#include <QHostAddress>
#include <QMutex>
#include <QRegularExpression>
#include <QtGlobal>
#include <memory>

namespace platform {
namespace {

QMutex g_rulesMutex;
std::shared_ptr<const ProxyRules> g_rules;  // the installed rules; null before InstallProxyFactory

std::shared_ptr<const ProxyRules> installedRules() {
  QMutexLocker lock(&g_rulesMutex);
  static const auto none = std::make_shared<const ProxyRules>();
  return g_rules ? g_rules : none;
}

QString hostOnly(QString host) {
  host = host.trimmed().toLower();
  if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
  while (host.endsWith('.')) host.chop(1);
  return host;
}

struct Entry {
  QString pattern;
  int port = -1;
};

// "name", "name:port", "address", "[v6]", "[v6]:port", "address/bits".
Entry splitEntry(const QString& entry) {
  Entry e;
  if (entry.startsWith('[')) {
    const qsizetype close = entry.indexOf(']');
    if (close < 0) return {entry, -1};
    e.pattern = entry.mid(1, close - 1);
    if (entry.mid(close + 1).startsWith(':')) e.port = entry.mid(close + 2).toInt();
    return e;
  }
  // More than one colon: an IPv6 address without brackets, which has no port.
  if (entry.count(':') == 1) {
    const qsizetype colon = entry.indexOf(':');
    bool numeric = false;
    const int port = entry.mid(colon + 1).toInt(&numeric);
    if (numeric) return {entry.left(colon), port};
  }
  return {entry, -1};
}

}  // namespace

ProxyRules ProxyRules::FromEnvironment() {
  return FromLookup([](const char* name) { return qEnvironmentVariable(name); });
}

ProxyRules ProxyRules::FromLookup(const Lookup& lookup) {
  ProxyRules rules;
  // Lower case first: it is the form every program reads.
  auto read = [&](const char* lower, const char* upper, QNetworkProxy& into) {
    QString name = QString::fromLatin1(lower);
    QString value = lookup(lower).trimmed();
    if (value.isEmpty()) {
      name = QString::fromLatin1(upper);
      value = lookup(upper).trimmed();
    }
    if (value.isEmpty()) return;
    const QNetworkProxy proxy = ParseProxy(value);
    if (proxy.type() == QNetworkProxy::DefaultProxy)
      rules.unusable_ << name;
    else
      into = proxy;
  };
  read("http_proxy", "HTTP_PROXY", rules.http_);
  read("https_proxy", "HTTPS_PROXY", rules.https_);
  read("all_proxy", "ALL_PROXY", rules.all_);

  QString noProxy = lookup("no_proxy").trimmed();
  if (noProxy.isEmpty()) noProxy = lookup("NO_PROXY").trimmed();
  static const QRegularExpression separators("[,\\s]+");
  for (QString entry : noProxy.split(separators, Qt::SkipEmptyParts)) {
    entry = entry.toLower();
    if (entry == "*") {
      rules.exemptAll_ = true;
      continue;
    }
    // ".example.com" means example.com and every name under it, as "example.com" does.
    while (entry.startsWith('.')) entry.remove(0, 1);
    if (!entry.isEmpty()) rules.noProxy_ << entry;
  }
  return rules;
}

QNetworkProxy ProxyRules::ParseProxy(const QString& text) {
  QString value = text.trimmed();
  if (value.isEmpty()) return QNetworkProxy(QNetworkProxy::DefaultProxy);
  // "host:port" alone is an HTTP proxy.
  if (!value.contains("://")) value.prepend("http://");
  const QUrl url(value, QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  QNetworkProxy::ProxyType type = QNetworkProxy::DefaultProxy;
  int port = -1;
  if (scheme == "http") {
    type = QNetworkProxy::HttpProxy;
    port = url.port(80);
  } else if (scheme == "socks5" || scheme == "socks5h") {
    type = QNetworkProxy::Socks5Proxy;
    port = url.port(1080);
  }
  if (type == QNetworkProxy::DefaultProxy || !url.isValid() || url.host().isEmpty() || port <= 0)
    return QNetworkProxy(QNetworkProxy::DefaultProxy);
  return QNetworkProxy(type, url.host(), quint16(port), url.userName(QUrl::FullyDecoded),
                       url.password(QUrl::FullyDecoded));
}

bool ProxyRules::Exempt(const QString& host, int port) const {
  if (exemptAll_) return true;
  const QString name = hostOnly(host);
  QHostAddress address;
  const bool isAddress = address.setAddress(name);
  for (const QString& entry : noProxy_) {
    const Entry e = splitEntry(entry);
    if (e.port != -1 && e.port != port) continue;
    QString pattern = e.pattern;
    while (pattern.endsWith('.')) pattern.chop(1);
    if (pattern.contains('/')) {
      const auto subnet = QHostAddress::parseSubnet(pattern);
      if (isAddress && subnet.second >= 0 && address.isInSubnet(subnet)) return true;
      continue;
    }
    QHostAddress entryAddress;
    if (entryAddress.setAddress(pattern)) {
      if (isAddress && address.isEqual(entryAddress)) return true;
      continue;
    }
    if (name == pattern || name.endsWith('.' + pattern)) return true;
  }
  return false;
}

bool ProxyRules::Any() const {
  return http_.type() != QNetworkProxy::NoProxy || https_.type() != QNetworkProxy::NoProxy ||
         all_.type() != QNetworkProxy::NoProxy;
}

QNetworkProxy ProxyRules::ProxyFor(const QUrl& url) const {
  const QString scheme = url.scheme().toLower();
  QNetworkProxy proxy(QNetworkProxy::NoProxy);
  if (scheme == "http")
    proxy = http_;
  else if (scheme == "https")
    proxy = https_;
  else
    return proxy;
  if (proxy.type() == QNetworkProxy::NoProxy) proxy = all_;
  if (proxy.type() == QNetworkProxy::NoProxy) return proxy;
  if (Exempt(url.host(), url.port(scheme == "https" ? 443 : 80)))
    return QNetworkProxy(QNetworkProxy::NoProxy);
  return proxy;
}

QStringList ProxyRules::BrowserArguments() const {
  if (!Any() || exemptAll_) return {};
  auto server = [](const QNetworkProxy& p) {
    return (p.type() == QNetworkProxy::Socks5Proxy ? "socks5://" : "http://") + ProxyName(p);
  };
  const QNetworkProxy& http = http_.type() != QNetworkProxy::NoProxy ? http_ : all_;
  const QNetworkProxy& https = https_.type() != QNetworkProxy::NoProxy ? https_ : all_;
  QStringList servers;
  if (http.type() != QNetworkProxy::NoProxy) servers << "http=" + server(http);
  if (https.type() != QNetworkProxy::NoProxy) servers << "https=" + server(https);
  // The engine leaves loopback out of the proxy on its own; "<-loopback>" takes that back.
  QStringList bypass{"<-loopback>"};
  for (const QString& entry : noProxy_) {
    const Entry e = splitEntry(entry);
    const QString port = e.port == -1 ? QString() : ':' + QString::number(e.port);
    QHostAddress address;
    if (e.pattern.contains('/')) {
      bypass << e.pattern;
    } else if (address.setAddress(e.pattern)) {
      bypass << (e.pattern.contains(':') ? '[' + e.pattern + ']' : e.pattern) + port;
    } else {
      // A name covers itself and every name under it.
      bypass << e.pattern + port << "*." + e.pattern + port;
    }
  }
  return {"--proxy-server=" + servers.join(';'), "--proxy-bypass-list=" + bypass.join(';')};
}

QList<QNetworkProxy> EnvironmentProxyFactory::queryProxy(const QNetworkProxyQuery& query) {
  if (query.queryType() != QNetworkProxyQuery::UrlRequest)
    return {QNetworkProxy(QNetworkProxy::NoProxy)};
  return {rules_.ProxyFor(query.url())};
}

void InstallProxyFactory() {
  ProxyRules rules = ProxyRules::FromEnvironment();
  // The value itself may hold a password: name the variable only.
  for (const QString& name : rules.Unusable())
    qWarning(
        "The proxy in %s cannot be used (only http:// and socks5:// proxies are); "
        "requests it would carry go direct.",
        qPrintable(name));
  const QStringList browser = rules.BrowserArguments();
  if (!browser.isEmpty()) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.isEmpty()) flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + browser.join(' ').toUtf8());
  }
  auto installed = std::make_shared<const ProxyRules>(std::move(rules));
  {
    QMutexLocker lock(&g_rulesMutex);
    g_rules = installed;
  }
  QNetworkProxyFactory::setApplicationProxyFactory(new EnvironmentProxyFactory(*installed));
}

void UseEnvironmentProxy(QNetworkAccessManager& manager) {
  manager.setProxyFactory(new EnvironmentProxyFactory(*installedRules()));
}

void PrepareBrowserProxy() { QNetworkProxyFactory::setUseSystemConfiguration(true); }

QNetworkProxy ProxyForUrl(const QUrl& url) { return installedRules()->ProxyFor(url); }

bool ProxyCredentialsFor(const QUrl& url, const QString& proxyHost, QString* user,
                         QString* password) {
  const QNetworkProxy proxy = ProxyForUrl(url);
  QString host = proxyHost;
  const QUrl named("http://" + proxyHost);  // the engine may add the port
  if (named.isValid() && !named.host().isEmpty()) host = named.host();
  // Only to the proxy they were given for.
  if (proxy.user().isEmpty() || hostOnly(proxy.hostName()) != hostOnly(host)) return false;
  *user = proxy.user();
  *password = proxy.password();
  return true;
}

QString ProxyName(const QNetworkProxy& proxy) {
  QString host = proxy.hostName();
  if (host.contains(':')) host = '[' + host + ']';
  return host + ':' + QString::number(proxy.port());
}

QByteArray ProxyRequestTarget(const QUrl& url) {
  QUrl target = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
  if (target.path().isEmpty()) target.setPath("/");
  return target.toEncoded();
}

QByteArray ProxyAuthorizationLine(const QNetworkProxy& proxy) {
  if (proxy.user().isEmpty()) return {};
  const QByteArray pair = (proxy.user() + ':' + proxy.password()).toUtf8();
  return "Proxy-Authorization: Basic " + pair.toBase64() + "\r\n";
}

QString ProxyCredentialsText(const QNetworkProxy& proxy) {
  if (proxy.user().isEmpty())
    return QString(
               "The proxy %1 asks for a user name and password; give them in the proxy address "
               "(http://user:password@host:port).")
        .arg(ProxyName(proxy));
  return QString("The proxy %1 did not accept the user name and password.").arg(ProxyName(proxy));
}

QString ProxyFailureText(QNetworkReply::NetworkError error, const QNetworkProxy& proxy) {
  if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy)
    return {};
  const QString name = ProxyName(proxy);
  switch (error) {
    case QNetworkReply::ProxyConnectionRefusedError:
      return QString("The proxy %1 refused the connection.").arg(name);
    case QNetworkReply::ProxyConnectionClosedError:
      return QString("The proxy %1 closed the connection early.").arg(name);
    case QNetworkReply::ProxyNotFoundError:
      return QString("The proxy %1 was not found.").arg(name);
    case QNetworkReply::ProxyTimeoutError:
      return QString("The proxy %1 did not answer in time.").arg(name);
    case QNetworkReply::ProxyAuthenticationRequiredError:
      return ProxyCredentialsText(proxy);
    case QNetworkReply::UnknownProxyError:
      return QString("The proxy %1 could not carry the request.").arg(name);
    default:
      return {};
  }
}

QString ProxyFailureText(const QNetworkReply& reply) {
  const QNetworkProxy proxy = ProxyForUrl(reply.url());
  QNetworkReply::NetworkError error = reply.error();
  // Plain HTTP is sent to the proxy itself: failures to connect are the proxy's.
  if (proxy.type() == QNetworkProxy::HttpProxy && reply.url().scheme().toLower() == "http") {
    if (error == QNetworkReply::ConnectionRefusedError)
      error = QNetworkReply::ProxyConnectionRefusedError;
    else if (error == QNetworkReply::HostNotFoundError)
      error = QNetworkReply::ProxyNotFoundError;
    else if (error == QNetworkReply::RemoteHostClosedError)
      error = QNetworkReply::ProxyConnectionClosedError;
  }
  return ProxyFailureText(error, proxy);
}

QString ProxySocketFailureText(QAbstractSocket::SocketError error, const QNetworkProxy& proxy,
                               bool direct) {
  using E = QNetworkReply::NetworkError;
  E mapped = QNetworkReply::NoError;
  switch (error) {
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::SocketAccessError:  // a proxy's 403 to CONNECT
      mapped = QNetworkReply::ProxyConnectionRefusedError;
      break;
    case QAbstractSocket::ProxyConnectionClosedError:
      mapped = QNetworkReply::ProxyConnectionClosedError;
      break;
    case QAbstractSocket::ProxyConnectionTimeoutError:
      mapped = QNetworkReply::ProxyTimeoutError;
      break;
    case QAbstractSocket::ProxyNotFoundError:
      mapped = QNetworkReply::ProxyNotFoundError;
      break;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
      mapped = QNetworkReply::ProxyAuthenticationRequiredError;
      break;
    case QAbstractSocket::ProxyProtocolError:
      mapped = QNetworkReply::UnknownProxyError;
      break;
    // Connected to the proxy itself, these are the proxy's too.
    case QAbstractSocket::ConnectionRefusedError:
      if (direct) mapped = QNetworkReply::ProxyConnectionRefusedError;
      break;
    case QAbstractSocket::HostNotFoundError:
      if (direct) mapped = QNetworkReply::ProxyNotFoundError;
      break;
    case QAbstractSocket::SocketTimeoutError:
      if (direct) mapped = QNetworkReply::ProxyTimeoutError;
      break;
    case QAbstractSocket::RemoteHostClosedError:
      if (direct) mapped = QNetworkReply::ProxyConnectionClosedError;
      break;
    default:
      break;
  }
  return mapped == QNetworkReply::NoError ? QString() : ProxyFailureText(mapped, proxy);
}

}  // namespace platform
