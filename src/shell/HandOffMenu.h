#pragma once
// The actions that hand a finished file on from a list's context menu: "Play" (in the player),
// "Convert", "Edit", "Make Ringtone" (through PanelHost::handOff, so every panel guard holds) and
// "Show in Folder".
#include <QString>
#include <functional>

class QMenu;

namespace shell {

class PanelHost;

enum HandOffTarget {
  kHandOffPlay = 1,
  kHandOffConvert = 2,
  kHandOffEdit = 4,
  kHandOffRingtone = 8,
  kHandOffShowInFolder = 16,
  kHandOffAll = 31,
};

// Adds the chosen actions to `menu` below a separator. Each time the menu is about to show,
// `finishedFile()` names the finished file of the entry the menu was opened on (empty: none,
// and the actions are hidden). While a conversion or a transfer holds the panel switch, the
// actions that switch panels are disabled.
void AddHandOffActions(PanelHost& host, QMenu* menu, int targets,
                       std::function<QString()> finishedFile);

}  // namespace shell
