/*
 * Keeps the output folder rules in the platform layer by forwarding both the path's normalising
 * and the system folder check.
 */
#include "shell/OutputFolderRule.h"

#include "platform/FolderRule.h"
#include "platform/Folders.h"

namespace shell {

QString OutputFolderValue(const QString& chosenPath) {
  return platform::FolderWithSeparator(chosenPath);
}

bool IsSystemFolder(const QString& folderValue) { return platform::IsSystemFolder(folderValue); }

}  // namespace shell
