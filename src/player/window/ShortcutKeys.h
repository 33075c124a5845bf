#pragma once
// The window's keyboard shortcuts. Keys are polled every 100 ms in a fixed order; a key acts
// when it is held or was pressed since the previous poll, so a held key repeats every poll.
#include <QList>
#include <QSet>

namespace player {

enum class ShortcutAction {
  ShowPlaylist,  // L
  FullScreen,    // F
  Previous,      // Page Down
  Next,          // Page Up
  Play,          // P
  Stop,          // S
  Pause,         // Space
  Mute,          // M
  VolumeUp,      // Up
  VolumeDown,    // Down
};

struct ShortcutKey {
  int key;  // Qt::Key
  ShortcutAction action;
};

// The keys in the order they are tested.
const QList<ShortcutKey>& ShortcutTable();
// True for a key of the table.
bool IsShortcutKey(int key);

class ShortcutKeys {
 public:
  void press(int key);    // ignored for keys outside the table
  void release(int key);  // a press since the last poll still counts once
  void releaseAll();      // the window lost activation
  // Timer9Timer: the actions of this poll, in table order; forgets presses already acted on.
  QList<ShortcutAction> poll();

 private:
  QSet<int> held_;
  QSet<int> pressedSincePoll_;
};

}  // namespace player
