/*
 * Decides which addresses may be fetched and which Host values are answered. AddressGuard::check
 * settles exceptions, IP literals and localhost names without a lookup and resolves other names,
 * putting the addresses through IsPrivateAddress. HostNamesUs is independent of that and compares
 * a header with the configured names and the connection's local address.
 */
#include "resolverservice/AddressGuard.h"

#include <QHostInfo>
#include <QTimer>

namespace resolverservice {
namespace {

QString refusal(const QString& host) {
  return "The address leads into a local or private network (" + host + ").";
}

}  // namespace

bool IsPrivateAddress(const QHostAddress& given) {
  QHostAddress address = given;
  bool mapped = false;
  const quint32 v4 = given.toIPv4Address(&mapped);
  if (mapped) address = QHostAddress(v4);
  static const QList<QPair<QHostAddress, int>> ranges = {
      QHostAddress::parseSubnet("0.0.0.0/8"),      QHostAddress::parseSubnet("10.0.0.0/8"),
      QHostAddress::parseSubnet("100.64.0.0/10"),  QHostAddress::parseSubnet("127.0.0.0/8"),
      QHostAddress::parseSubnet("169.254.0.0/16"), QHostAddress::parseSubnet("172.16.0.0/12"),
      QHostAddress::parseSubnet("192.168.0.0/16"), QHostAddress::parseSubnet("::/128"),
      QHostAddress::parseSubnet("::1/128"),        QHostAddress::parseSubnet("fe80::/10"),
      QHostAddress::parseSubnet("fc00::/7"),       QHostAddress::parseSubnet("fec0::/10")};
  for (const auto& range : ranges)
    if (address.isInSubnet(range)) return true;
  return false;
}

bool HostNamesUs(const QByteArray& host, const QHostAddress& localAddress,
                 const QStringList& publicNames) {
  const QString value = QString::fromLatin1(host).trimmed().toLower();
  if (value.isEmpty()) return false;
  // "[v6]:port", "name:port", "name"
  QString name = value;
  QString port;
  if (value.startsWith('[')) {
    // Colons inside the brackets belong to the address: "[::1]:8080" gives the name "::1".
    // Anything but a colon after the bracket makes the value malformed.
    const qsizetype close = value.indexOf(']');
    if (close < 0) return false;
    name = value.mid(1, close - 1);
    if (close + 1 < value.size()) {
      if (value[close + 1] != ':') return false;
      port = value.mid(close + 2);
    }
  } else if (const qsizetype colon = value.lastIndexOf(':'); colon >= 0) {
    name = value.left(colon);
    port = value.mid(colon + 1);
  }
  for (const QString& p : publicNames) {
    const QString allowed = p.trimmed().toLower();
    // An entry "name:8080" can only equal the whole value, while an entry "name" also equals the
    // part before the port.
    if (allowed == value || allowed == name) return true;
  }
  bool mapped = false;
  // A dual-stack socket reports an IPv4 connection as a mapped IPv6 address; unpacked, it compares
  // equal to the plain IPv4 number in the header.
  const quint32 local4 = localAddress.toIPv4Address(&mapped);
  const QHostAddress local = mapped ? QHostAddress(local4) : localAddress;
  const QHostAddress literal(name);
  if (!literal.isNull() && literal.isEqual(local, QHostAddress::TolerantConversion)) return true;
  return name == "localhost" && local.isLoopback();
}

void AddressGuard::check(const QUrl& address, QObject* context,
                         std::function<void(const QString&)> done) const {
  const QString host = address.host();
  const QHostAddress literal(host);
  // The port is filled in before the lookup in allowedServers_, so an https address without one
  // matches the entry "name:443".
  const int defaultPort = address.scheme().toLower() == "https" ? 443 : 80;
  const bool allowed =
      allowPrivate_ ||
      allowedServers_.contains(QString("%1:%2").arg(host.toLower()).arg(address.port(defaultPort)));
  if (allowed || host.isEmpty() || !literal.isNull()) {
    const QString reason =
        !allowed && !literal.isNull() && IsPrivateAddress(literal) ? refusal(host) : QString();
    // The verdict comes through the event loop, so done does not run inside check here. If context
    // is destroyed first, done is not called.
    QTimer::singleShot(0, context, [done = std::move(done), reason] { done(reason); });
    return;
  }
  if (host.toLower() == "localhost" || host.toLower().endsWith(".localhost")) {
    QTimer::singleShot(0, context, [done = std::move(done), host] { done(refusal(host)); });
    return;
  }
  QHostInfo::lookupHost(host, context, [done = std::move(done), host](const QHostInfo& info) {
    // One private address among several is enough to refuse, since a later connection might pick
    // that one. A failed lookup yields an empty list and passes.
    for (const QHostAddress& a : info.addresses())
      if (IsPrivateAddress(a)) return done(refusal(host));
    done({});
  });
}

}  // namespace resolverservice
