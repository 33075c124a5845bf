/*
 * Makes and checks signed, expiring tokens that carry a media address, and loads the key they are
 * signed with. make() packs expiry and address into a payload and appends its MAC; open() undoes
 * this in reverse, checking the MAC before it unpacks anything. Nothing is stored per token, so a
 * changed key makes earlier tokens invalid.
 */
#include "resolverservice/ShortToken.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

namespace resolverservice {
namespace {

constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
// Told apart from a future form of the token, and from MACs over other data under the same key.
constexpr char kDomain[] = "rk-short-1:";
// Applied by open() to the whole token, before any decoding.
constexpr qsizetype kLongestTarget = 64 * 1024;

// Goes through all bytes without stopping at a difference, so the time taken does not tell how
// many leading bytes of a guessed MAC were right.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= uchar(a[i]) ^ uchar(b[i]);
  return diff == 0;
}

}  // namespace

QByteArray TokenSigner::mac(const QByteArray& payload) const {
  return QMessageAuthenticationCode::hash(kDomain + payload, key_, QCryptographicHash::Sha256);
}

// Eight bytes of big-endian seconds, then the address in UTF-8. The MAC covers the base64 text,
// not the bytes behind it, so open() can check it without decoding. Base64url has no dot, which
// leaves the first dot as the separator.
QString TokenSigner::make(const QString& target, const QDateTime& expires) const {
  QByteArray plain(8, '\0');
  qToBigEndian<qint64>(expires.toSecsSinceEpoch(), plain.data());
  plain += target.toUtf8();
  const QByteArray payload = qCompress(plain, 9).toBase64(kBase64);
  return QString::fromLatin1(payload + '.' + mac(payload).toBase64(kBase64));
}

// Writes `target` only when the result is Valid. Expired is reported only for tokens whose MAC
// held.
TokenSigner::Check TokenSigner::open(const QString& token, const QDateTime& now,
                                     QString* target) const {
  const QByteArray raw = token.toLatin1();
  const qsizetype dot = raw.indexOf('.');
  if (token.size() > kLongestTarget || dot <= 0) return Check::Invalid;
  const QByteArray payload = raw.left(dot);
  const auto given = QByteArray::fromBase64Encoding(raw.mid(dot + 1), kBase64);
  if (!given || !sameBytes(*given, mac(payload))) return Check::Invalid;
  // Only our own bytes from here on: the MAC held.
  const auto packed = QByteArray::fromBase64Encoding(payload, kBase64);
  if (!packed) return Check::Invalid;
  const QByteArray plain = qUncompress(*packed);
  // Also catches failed unpacking, which gives an empty array; the next line reads eight bytes
  // unconditionally.
  if (plain.size() < 8) return Check::Invalid;
  const qint64 expires = qFromBigEndian<qint64>(plain.constData());
  // With an expiry of 1000, second 999 is still valid and second 1000 is not.
  if (now.toSecsSinceEpoch() >= expires) return Check::Expired;
  *target = QString::fromUtf8(plain.mid(8));
  return Check::Valid;
}

// A new key is not returned directly but read back from `path`, so a copy that lost the race takes
// the winner's key.
QByteArray LoadOrCreateKey(const QString& path, QString* error) {
  if (!QFileInfo::exists(path)) {
    const QString temp = path + ".new-" + QString::number(QRandomGenerator::system()->generate());
    QFile out(temp);
    QByteArray key(kKeyBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), kKeyBytes / 4);
    // The mode is given at creation, so the key is at no moment readable by others. The flush
    // brings out write errors before the rename puts the file in place.
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         out.write(key) == key.size() && out.flush();
    out.close();
    // rename() never replaces: when another copy made its key first, that one counts.
    if (!written || !QFile::rename(temp, path)) QFile::remove(temp);
    if (!written) {
      *error = QString("cannot write the key file %1: %2").arg(path, out.errorString());
      return {};
    }
  }
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) {
    *error = QString("cannot read the key file %1: %2").arg(path, in.errorString());
    return {};
  }
  // Longer files count up to 4096 bytes, and a trailing line break is part of the key.
  const QByteArray key = in.read(4096);
  if (key.size() < kKeyBytes) {
    *error = QString("the key file %1 holds fewer than %2 bytes").arg(path).arg(kKeyBytes);
    return {};
  }
  return key;
}

}  // namespace resolverservice
