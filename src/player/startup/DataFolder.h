#pragma once
// The player's per-user folder: the XDG data folder + "/Reelkeep/" (the main program's tools
// folder too). reelplayer.ini, default.txt and the two subtitle files live there.
#include <QString>

namespace startup {

// Ends with "/".
QString DataFolder();
// Creates DataFolder() (and a missing XDG data folder above it); false when it does not exist
// afterwards.
bool EnsureDataFolder(const QString& folder = DataFolder());

}  // namespace startup
