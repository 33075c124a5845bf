#pragma once
// Save List refuses system folders.
#include <QString>

namespace playlist {

inline constexpr const char* kSaveListRefusedMessage =
    "You cannot use System folder as output folder! Please select different folder. List is "
    "not saved.";

// True when the chosen file path `path` must be refused: its folder is one that the main
// program refuses as output folder (platform::IsSystemFolder).
bool IsRefusedListPath(const QString& path);

}  // namespace playlist
