#include "shell/OutputFolderRule.h"

#include <QDir>
#include <QStringList>

#include "platform/Folders.h"

namespace shell {

QString OutputFolderValue(const QString& chosenPath) {
  return platform::FolderWithSeparator(chosenPath);
}

bool IsSystemFolder(const QString& folderValue, const QString& windowsFolderName,
                    const QString& programFilesFolderName) {
  const QString lower = folderValue.toLower();
  QStringList names = {"program files"};
  for (const QString& folder : {windowsFolderName, programFilesFolderName}) {
    const QString last = QDir(folder).dirName().toLower();
    if (!folder.isEmpty() && !last.isEmpty()) names << last;
  }
  names << "system32";
  for (const QString& n : names)
    if (lower.contains(n)) return true;

  // The Linux system's own folders, compared on the cleaned absolute path.
  const QString clean = QDir::cleanPath(folderValue);
  if (clean == "/" || clean.isEmpty()) return true;
  static const QStringList systemRoots = {"/usr",  "/bin", "/sbin", "/etc", "/boot", "/dev",
                                          "/proc", "/sys", "/run",  "/var", "/opt",  "/srv"};
  for (const QString& root : systemRoots)
    if (clean == root || clean.startsWith(root + "/")) return true;
  // /lib, /lib32, /lib64, /libx32 and anything under them.
  const QString top = clean.section('/', 1, 1);
  return top.startsWith("lib");
}

}  // namespace shell
