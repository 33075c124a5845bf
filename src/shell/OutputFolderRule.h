#pragma once
// Which folders may take the program's output.
#include <QString>

namespace shell {

inline constexpr const char* kSystemFolderMessage =
    "You cannot use System folder as output folder! Please select different folder.";

// The chosen folder as stored: the path followed by "/", doubled separators collapsed.
QString OutputFolderValue(const QString& chosenPath);

// True when `folderValue` (as made by OutputFolderValue) must be refused; the rule is
// platform::IsSystemFolder, shared with the player's Save List.
bool IsSystemFolder(const QString& folderValue);

}  // namespace shell
