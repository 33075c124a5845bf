#include "platform/SecretStore.h"

#include <sodium.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include "platform/Folders.h"
#include "platform/Keyring.h"

namespace platform {
namespace {

QString keyFilePath() {
  return FolderWithSeparator(SpecialFolder(SpecialFolderKind::AppData)) + "Reelkeep/secret.key";
}

QByteArray readKeyFile() {
  QFile f(keyFilePath());
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray k = QByteArray::fromBase64(f.readAll().trimmed());
  return k.size() == crypto_secretbox_KEYBYTES ? k : QByteArray();
}

bool writeKeyFile(const QByteArray& key) {
  const QString path = keyFilePath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  f.write(key.toBase64());
  return f.commit();
}

// The user's keys, the keyring's first, then the key file's. Both can exist: a key made while
// the keyring did not answer went to the file.
QList<QByteArray> userKeys() {
  QList<QByteArray> keys;
  if (sodium_init() < 0) return keys;
  const QByteArray fromKeyring = QByteArray::fromBase64(KeyringLookup().toLatin1());
  if (fromKeyring.size() == crypto_secretbox_KEYBYTES) keys << fromKeyring;
  const QByteArray fromFile = readKeyFile();
  if (!fromFile.isEmpty() && fromFile != fromKeyring) keys << fromFile;
  return keys;
}

// The key to seal with: the user's first key, made on first use.
QByteArray sealingKey() {
  const QList<QByteArray> keys = userKeys();
  if (!keys.isEmpty()) return keys.first();
  if (sodium_init() < 0) return {};
  QByteArray key(crypto_secretbox_KEYBYTES, 0);
  randombytes_buf(key.data(), key.size());
  if (KeyringStore(QString::fromLatin1(key.toBase64()))) return key;
  return writeKeyFile(key) ? key : QByteArray();
}

}  // namespace

QString ProtectSecret(const QString& clear) {
  const QByteArray key = sealingKey();
  if (key.isEmpty()) return {};  // never fall back to clear text
  const QByteArray msg = clear.toUtf8();
  QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), 0);
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(msg.constData()), msg.size(), nonce,
                        reinterpret_cast<const unsigned char*>(key.constData()));
  return QString::fromLatin1(kProtectedPrefix) + QString::fromLatin1(out.toBase64());
}

QString UnprotectSecret(const QString& stored, bool* opened) {
  if (opened) *opened = true;
  if (!stored.startsWith(QLatin1String(kProtectedPrefix))) return stored;
  if (opened) *opened = false;
  const QByteArray box =
      QByteArray::fromBase64(stored.mid(int(strlen(kProtectedPrefix))).toLatin1());
  const int overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  if (box.size() < overhead) return {};
  QByteArray msg(box.size() - overhead, 0);
  const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
  bool open = false;
  for (const QByteArray& key : userKeys()) {
    open = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(msg.data()),
                                      nonce + crypto_secretbox_NONCEBYTES,
                                      box.size() - crypto_secretbox_NONCEBYTES, nonce,
                                      reinterpret_cast<const unsigned char*>(key.constData())) == 0;
    if (open) break;
  }
  if (!open) return {};
  if (opened) *opened = true;
  return QString::fromUtf8(msg);
}

}  // namespace platform
