/*
 * Converts between playlist entries and their text form, and reads and writes that form on disk.
 * The parser and the writer are separate from the file access, so the format can be used without a
 * file.
 */
#include "player/playlist/PlaylistText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace playlist {

QStringList ParsePlaylistText(const QByteArray& bytes) {
  const QString text = QString::fromUtf8(bytes);
  QStringList lines;
  QString line;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == '\r' || c == '\n') {
      lines << line;
      line.clear();
      // CR LF counts as one break: "a", CR LF, CR LF, "b" gives "a", an empty line and "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // Keeps a last line that has no break after it.
  if (!line.isEmpty()) lines << line;
  return lines;
}

QByteArray PlaylistTextBytes(const QStringList& entries) {
  QByteArray out;
  for (const QString& e : entries) out += e.toUtf8() + "\r\n";
  return out;
}

bool ReadPlaylistFile(const QString& path, QStringList* entries) {
  entries->clear();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  *entries = ParsePlaylistText(f.readAll());
  return true;
}

bool WritePlaylistFile(const QString& path, const QStringList& entries) {
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
  // leaves the old list intact.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = PlaylistTextBytes(entries);
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

bool HasSupportedExtension(const QString& path, const QStringList& extensions) {
  const QString name = QFileInfo(path).fileName();
  // Only the last dot counts: "clip.old.MP4" gives ".mp4". The extensions passed in must be lower
  // case with their dot.
  const int dot = name.lastIndexOf('.');
  if (dot < 0) return false;
  return extensions.contains(name.mid(dot).toLower());
}

}  // namespace playlist
