/*
 * Turns key presses and releases into ordered action lists: press records a key in two sets,
 * release takes it out of one, and poll walks the table and then empties the other.
 */
#include "player/window/ShortcutKeys.h"

#include <Qt>

namespace player {

const QList<ShortcutKey>& ShortcutTable() {
  static const QList<ShortcutKey> table{
      {Qt::Key_L, ShortcutAction::ShowPlaylist},
      {Qt::Key_F, ShortcutAction::FullScreen},
      {Qt::Key_PageDown, ShortcutAction::Previous},
      {Qt::Key_PageUp, ShortcutAction::Next},
      {Qt::Key_P, ShortcutAction::Play},
      {Qt::Key_S, ShortcutAction::Stop},
      {Qt::Key_Space, ShortcutAction::Pause},
      {Qt::Key_M, ShortcutAction::Mute},
      {Qt::Key_Up, ShortcutAction::VolumeUp},
      {Qt::Key_Down, ShortcutAction::VolumeDown},
  };
  return table;
}

bool IsShortcutKey(int key) {
  for (const auto& entry : ShortcutTable())
    if (entry.key == key) return true;
  return false;
}

void ShortcutKeys::press(int key) {
  if (!IsShortcutKey(key)) return;
  // A tap released before the next poll survives in the second set, while held_ makes a key
  // repeat.
  held_.insert(key);
  pressedSincePoll_.insert(key);
}

void ShortcutKeys::release(int key) { held_.remove(key); }

void ShortcutKeys::releaseAll() {
  held_.clear();
  pressedSincePoll_.clear();
}

QList<ShortcutAction> ShortcutKeys::poll() {
  QList<ShortcutAction> actions;
  // Walking the table, not the sets, yields an action once even when its key is in both.
  for (const auto& entry : ShortcutTable())
    if (held_.contains(entry.key) || pressedSincePoll_.contains(entry.key))
      actions.append(entry.action);
  pressedSincePoll_.clear();
  return actions;
}

}  // namespace player
