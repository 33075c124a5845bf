/*
 * Keeps answers in a list ordered by use, with a hash from page to list position for quick access.
 * Both containers must change together: find moves a hit to the front or drops a stale entry, and
 * put inserts at the front and evicts from the back.
 */
#include "resolverservice/AnswerCache.h"

#include <QUrlQuery>

namespace resolverservice {

QDateTime MediaAddressExpiry(const QUrl& address) {
  const QUrlQuery query(address);
  for (const char* name : {"expire", "expires", "Expires"}) {
    bool ok = false;
    // A missing key yields an empty string, which fails to convert, so the next spelling is tried.
    const qint64 seconds = query.queryItemValue(QString::fromLatin1(name)).toLongLong(&ok);
    if (ok) return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
  }
  return {};
}

std::optional<download::Resolution> AnswerCache::find(const QString& page, const QDateTime& now) {
  const auto it = index_.constFind(page);
  if (it == index_.constEnd()) return std::nullopt;
  const Order::iterator entry = *it;
  if (entry->until <= now) {
    order_.erase(entry);
    index_.erase(it);
    return std::nullopt;
  }
  // Splicing moves the node without invalidating its iterator, so index_ needs no update.
  order_.splice(order_.begin(), order_, entry);
  return entry->answer;
}

void AnswerCache::put(const QString& page, const download::Resolution& answer,
                      const QDateTime& now) {
  if (!answer.Found || maxEntries_ <= 0) return;
  const QDateTime until = now.addSecs(lifetimeS_);
  for (const QString& media : {answer.Values.MP4, answer.Values.FLV, answer.Values.Audio}) {
    if (media.isEmpty()) continue;
    const QDateTime expires = MediaAddressExpiry(QUrl(media));
    if (expires.isValid() && expires < until) return;
  }
  // The old entry goes first; otherwise its list node would stay behind with no index entry.
  if (const auto it = index_.find(page); it != index_.end()) {
    order_.erase(*it);
    index_.erase(it);
  }
  order_.push_front({page, answer, until});
  index_.insert(page, order_.begin());
  while (int(index_.size()) > maxEntries_) {
    index_.remove(order_.back().page);
    order_.pop_back();
  }
}

}  // namespace resolverservice
