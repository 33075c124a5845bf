#pragma once
// Short addresses that any copy of the service sharing the key can answer: the token carries the
// media address and its expiry (compressed) and an HMAC-SHA-256 over them, so no copy keeps a
// table. Token: <payload>.<mac>, both base64url without padding.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace resolverservice {

inline constexpr int kKeyBytes = 32;

class TokenSigner {
 public:
  explicit TokenSigner(QByteArray key) : key_(std::move(key)) {}

  QString make(const QString& target, const QDateTime& expires) const;

  enum class Check { Valid, Invalid, Expired };
  // Invalid: changed, made with another key, or not a token at all.
  Check open(const QString& token, const QDateTime& now, QString* target) const;

 private:
  QByteArray mac(const QByteArray& payload) const;
  QByteArray key_;
};

// The key in `path`; when the file is missing, 32 random bytes are written there first (mode
// 0600, in place by a rename so that copies starting together end up with the same key).
// Empty with `error` set when the file cannot be read or made, or holds too few bytes.
QByteArray LoadOrCreateKey(const QString& path, QString* error);

}  // namespace resolverservice
