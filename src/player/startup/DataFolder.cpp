#include "player/startup/DataFolder.h"

#include <QDir>
#include <QFileInfo>

#include "platform/Folders.h"

namespace startup {

QString DataFolder() {
  return platform::CollapseSeparators(
      platform::SpecialFolder(platform::SpecialFolderKind::AppData) + "/Reelkeep/");
}

bool EnsureDataFolder(const QString& folder) {
  if (QFileInfo(folder).isDir()) return true;
  QDir().mkdir(folder);  // one level only: a missing parent stays an error
  return QFileInfo(folder).isDir();
}

}  // namespace startup
