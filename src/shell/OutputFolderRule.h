#pragma once
// Which folders may take the program's output.
#include <QString>

namespace shell {

inline constexpr const char* kSystemFolderMessage =
    "You cannot use System folder as output folder! Please select different folder.";

// The chosen folder as stored: the path followed by "/", doubled separators collapsed.
QString OutputFolderValue(const QString& chosenPath);

// True when `folderValue` (as made by OutputFolderValue) must be refused: it contains
// "program files", the Windows or program-files folder's name or "system32" (case ignored), or it
// is "/" or lies at or under one of the system's own folders.
bool IsSystemFolder(const QString& folderValue, const QString& windowsFolderName = {},
                    const QString& programFilesFolderName = {});

}  // namespace shell
