#include "player/playlist/SaveListRule.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace playlist {

bool IsRefusedListPath(const QString& path, const QString& windowsFolder,
                       const QString& programFilesFolder) {
  const QString lower = path.toLower();
  QStringList names = {"program files"};
  for (const QString& folder : {windowsFolder, programFilesFolder}) {
    const QString last = QDir(folder).dirName().toLower();
    if (!folder.isEmpty() && !last.isEmpty() && last != ".") names << last;
  }
  names << "system32";
  for (const QString& n : names)
    if (lower.contains(n)) return true;

  // The folder that would receive the file, cleaned and absolute.
  const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
  if (folder == "/" || folder.isEmpty()) return true;
  static const QStringList systemRoots = {"/usr",  "/bin", "/sbin", "/etc", "/boot", "/dev",
                                          "/proc", "/sys", "/run",  "/var", "/opt",  "/srv"};
  for (const QString& root : systemRoots)
    if (folder == root || folder.startsWith(root + "/")) return true;
  // /lib, /lib32, /lib64, /libx32 and anything under them.
  return folder.section('/', 1, 1).startsWith("lib");
}

}  // namespace playlist
