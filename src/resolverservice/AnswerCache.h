#pragma once
// Answers found for page addresses, kept for a while so that a popular video is resolved once:
// bounded, least recently used out, each entry valid for a fixed time. Failures are never put in,
// nor answers whose media address expires before the entry would.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>
#include <list>
#include <optional>

#include "download/resolve/BuiltinResolver.h"

namespace resolverservice {

// When a media address stops working, as the address itself says (an "expire" or "expires"
// query value in seconds since 1970); invalid when it does not say.
QDateTime MediaAddressExpiry(const QUrl& address);

class AnswerCache {
 public:
  static constexpr int kDefaultEntries = 4096;
  static constexpr int kDefaultLifetimeS = 10 * 60;

  explicit AnswerCache(int maxEntries = kDefaultEntries, int lifetimeS = kDefaultLifetimeS)
      : maxEntries_(maxEntries), lifetimeS_(lifetimeS) {}

  // The answer for `page` while it is fresh; it becomes the most recently used.
  std::optional<download::Resolution> find(const QString& page, const QDateTime& now);
  // Keeps `answer` unless it is a failure or its media address expires within the lifetime.
  void put(const QString& page, const download::Resolution& answer, const QDateTime& now);
  int size() const { return int(index_.size()); }

 private:
  struct Entry {
    QString page;
    download::Resolution answer;
    QDateTime until;
  };
  using Order = std::list<Entry>;  // most recently used first

  int maxEntries_;
  int lifetimeS_;
  Order order_;
  QHash<QString, Order::iterator> index_;
};

}  // namespace resolverservice
