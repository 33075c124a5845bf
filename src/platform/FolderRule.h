#pragma once
// Which folders may receive the programs' files (the output folder, a saved play list).
#include <QString>
#include <functional>

namespace platform {

// What the rule needs to know about the user.
struct FolderFacts {
  QString home;                                         // the user's home folder
  std::function<bool(const QString& folder)> canWrite;  // an existing folder
};

// The current user's home folder and write permission.
FolderFacts CurrentUserFolderFacts();

// True when `folder` must be refused: its name holds a line break, or it lies in one of the
// system's own trees (/, /usr, /bin, /sbin, /lib*, /etc, /boot, /dev, /proc, /sys, /run and /var
// except /run/media and /var/home), or the user cannot write to it (or to its nearest existing
// parent). A folder under the user's home is never refused otherwise.
bool IsSystemFolder(const QString& folder, const FolderFacts& facts);
bool IsSystemFolder(const QString& folder);

}  // namespace platform
