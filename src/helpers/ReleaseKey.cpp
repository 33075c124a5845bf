#include "helpers/ReleaseKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace helpers {

QStringList ReleaseKeyCandidates() {
  const QString programFolder = QCoreApplication::applicationDirPath();
  return {programFolder + '/' + kReleaseKeyFile,
          QDir::cleanPath(programFolder + "/../share/reelkeep/" + kReleaseKeyFile)};
}

QString ShippedReleaseKey() {
  for (const QString& path : ReleaseKeyCandidates())
    if (QFileInfo(path).isFile()) return path;
  return {};
}

QByteArray KeyPackets(const QByteArray& keyFile) {
  const QByteArray text = keyFile.trimmed();
  if (!text.startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----")) return keyFile;
  const QList<QByteArray> lines = text.split('\n');
  QByteArray base64;
  bool body = false;  // after the armour headers' blank line
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.startsWith("-----END")) {
      const QByteArray packets =
          QByteArray::fromBase64(base64, QByteArray::AbortOnBase64DecodingErrors);
      return packets;
    }
    if (!body) {
      if (line.isEmpty()) body = true;
      continue;
    }
    if (line.startsWith('=')) continue;  // the armour's checksum line
    base64 += line;
  }
  return {};
}

}  // namespace helpers
