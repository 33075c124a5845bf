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
  // A fresh account may not have its XDG data folder yet; make it along with ours.
  QDir().mkpath(folder);
  return QFileInfo(folder).isDir();
}

}  // namespace startup
