#pragma once
// What the service may fetch and whom it answers: addresses into the host's own networks
// (loopback, link-local, private ranges) are refused unless allowed, and a request's Host must
// name the service itself, so that a page elsewhere cannot reach it by a rebound name.
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace resolverservice {

// Loopback, unspecified, link-local, private (10/8, 172.16/12, 192.168/16, 100.64/10, fc00::/7,
// fec0::/10), also as IPv4-mapped IPv6.
bool IsPrivateAddress(const QHostAddress& address);

// Whether a Host header value names this service: one of `publicNames` ("name" matches any
// port, "name:port" that port only), or the address the connection came in on (by its number,
// or "localhost" on loopback).
bool HostNamesUs(const QByteArray& host, const QHostAddress& localAddress,
                 const QStringList& publicNames);

// Checks that an address's host does not lead into the host's own networks: IP literals at once,
// names after a lookup (every address they resolve to counts). `done(reason)` later on
// `context`'s thread: an empty reason allows. Addresses without a host, or whose name does not
// resolve, are allowed: there is nothing to reach.
class AddressGuard {
 public:
  void setAllowPrivate(bool allow) { allowPrivate_ = allow; }
  bool allowPrivate() const { return allowPrivate_; }
  // One trusted server ("host:port") let through although it is private, e.g. a page server of
  // the host's own that may send its clients elsewhere.
  void allowServer(const QString& hostAndPort) { allowedServers_ << hostAndPort.toLower(); }
  void check(const QUrl& address, QObject* context, std::function<void(const QString&)> done) const;

 private:
  bool allowPrivate_ = false;
  QStringList allowedServers_;
};

}  // namespace resolverservice
