#include "platform/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString SpecialFolder(SpecialFolderKind kind) {
  QString p;
  switch (kind) {
    case SpecialFolderKind::MyDocuments:
      p = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
      break;
    case SpecialFolderKind::AppData:
      p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
      break;
  }
  while (p.size() > 1 && p.endsWith('/')) p.chop(1);
  return p;
}

QString SameFileKey(const QString& path) {
  const QFileInfo fi(path);
  const QString canonical = fi.canonicalFilePath();
  if (!canonical.isEmpty()) return canonical;
  const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
  return (dir.isEmpty() ? fi.absolutePath() : dir) + QLatin1Char('/') + fi.fileName();
}

QString CollapseSeparators(QString path) {
  while (path.contains("//")) path.replace("//", "/");
  return path;
}

QString FolderWithSeparator(const QString& folder) { return CollapseSeparators(folder + "/"); }

bool UsePrivateFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  ::mkdir(path.constData(), 0700);  // may exist already
  struct stat st {};
  // lstat: a symbolic link planted under the name is refused, not followed.
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return false;
  if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0) return false;
  return true;
}

QString TempFolder() {
  // Work files can be hundreds of megabytes: they go to the cache folder on disk, not into the
  // memory-backed runtime folder.
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) cache = QDir::homePath() + "/.cache";
  const QString app = CollapseSeparators(cache + "/Reelkeep");
  if (QDir().mkpath(app)) {
    if (UsePrivateFolder(app + "/work")) return FolderWithSeparator(app + "/work");
    // The name is taken by something else: a fresh folder of our own beside it.
    QByteArray pattern = QFile::encodeName(app + "/work-XXXXXX");
    if (::mkdtemp(pattern.data())) return FolderWithSeparator(QFile::decodeName(pattern));
  }
  // No cache folder: the system temporary folder.
  const QString shared =
      CollapseSeparators(QDir::tempPath() + QString("/reelkeep-%1").arg(::getuid()));
  if (UsePrivateFolder(shared)) return shared + "/";
  // The usual name is taken by someone else: a fresh folder of our own instead.
  QByteArray pattern = QFile::encodeName(shared + "-XXXXXX");
  if (::mkdtemp(pattern.data())) return FolderWithSeparator(QFile::decodeName(pattern));
  return {};
}

QString CacheFolder() {
  QString p = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  while (p.size() > 1 && p.endsWith('/')) p.chop(1);
  return p;
}

QString ShortPath(const QString& path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return {};
  return path;
}

qint64 FileSizeOf(const QString& path) {
  QFileInfo fi(path);
  if (!fi.exists() || !fi.isFile()) return 0;
  return fi.size();
}

QString WindowsFolder() { return {}; }
QString ProgramFilesFolder() { return {}; }

}  // namespace platform
