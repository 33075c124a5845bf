#pragma once
// Handing a file or folder to the desktop: the file manager, the program's own player.
#include <QString>
#include <functional>

namespace platform {

// Opens `folder` in the desktop's file manager without waiting. The opener can be replaced
// (tests); by default it starts xdg-open.
bool OpenFolder(const QString& folder);
void SetFolderOpener(std::function<bool(const QString&)> opener);

// Plays `file` in the program's player (rkplayer beside this program, else RK_PLAYER or PATH),
// without waiting. False when the player could not be started.
bool PlayInPlayer(const QString& file);

}  // namespace platform
