#pragma once
// Save List refuses system folders.
#include <QString>

namespace playlist {

inline constexpr const char* kSaveListRefusedMessage =
    "You cannot use System folder as output folder! Please select different folder. List is "
    "not saved.";

// True when the chosen file path `path` must be refused: its lower-cased text contains
// "program files", the Windows or program-files folder's name (none on Linux) or "system32", or
// its folder is "/" or lies at or under one of the system's own folders (/usr, /bin, /sbin,
// /lib*, /etc, /boot, /dev, /proc, /sys, /run, /var, /opt, /srv).
bool IsRefusedListPath(const QString& path, const QString& windowsFolder = {},
                       const QString& programFilesFolder = {});

}  // namespace playlist
