#include "platform/Folders.h"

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

QString CollapseSeparators(QString path) {
  while (path.contains("//")) path.replace("//", "/");
  return path;
}

QString FolderWithSeparator(const QString& folder) { return CollapseSeparators(folder + "/"); }

QString TempFolder() { return FolderWithSeparator(QDir::tempPath()); }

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
