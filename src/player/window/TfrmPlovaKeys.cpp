/*
 * Turns keyboard and wheel input into calls of the player's own handlers. The event filter notes
 * presses and releases of shortcut keys in keys_ and swallows those events; the timer then polls
 * keys_ and hands each action to runShortcut. Wheel turns skip keys_ and go straight to the
 * handlers that also serve the volume shortcuts.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

#include "player/window/TfrmPlova.h"

// The player's keys and mouse wheel: shortcuts are polled from the held keys, wherever the focus
// is.

namespace player {

bool TfrmPlova::keysForWindow(QObject* receiver) const {
  if (!isActiveWindow() || QApplication::activePopupWidget() || QApplication::activeModalWidget())
    return false;
  return receiver->isWidgetType() && static_cast<QWidget*>(receiver)->window() == this;
}

void TfrmPlova::Timer9Timer() {
  // While another window, a menu or a dialog is in front, releases are not recorded, so the held
  // keys are dropped here; a key let go meanwhile would otherwise still count as held afterwards.
  if (!isActiveWindow() || QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
    keys_.releaseAll();
    return;
  }
  for (ShortcutAction action : keys_.poll()) runShortcut(action);
}

void TfrmPlova::runShortcut(ShortcutAction action) {
  switch (action) {
    case ShortcutAction::ShowPlaylist:
      EzRgnBtn6Click();
      break;
    case ShortcutAction::FullScreen:
      btFullScreenClick();
      break;
    case ShortcutAction::Previous:
      EzRgnBtn4Click();
      break;
    case ShortcutAction::Next:
      EzRgnBtn8Click();
      break;
    case ShortcutAction::Play:
      EzRgnBtn1Click();
      break;
    case ShortcutAction::Stop:
      EzRgnBtn2Click();
      break;
    case ShortcutAction::Pause:
      EzRgnBtn3Click();
      break;
    case ShortcutAction::Mute:
      Mute1Click();
      break;
    case ShortcutAction::VolumeUp:
      FormMouseWheelUp();
      break;
    case ShortcutAction::VolumeDown:
      FormMouseWheelDown();
      break;
  }
}

bool TfrmPlova::eventFilter(QObject* watched, QEvent* event) {
  // Returning false lets the panel go on to process its own resize.
  if (watched == panel2_ && event->type() == QEvent::Resize) {
    Panel1Resize();
    return false;
  }
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The shortcuts belong to the window whatever control has the focus, but an open menu or
    // dialog takes its keys first.
    if (IsShortcutKey(key->key()) && keysForWindow(watched)) {
      // Repeats are swallowed but not recorded: the first press already marks the key as held
      // until its release.
      if (!key->isAutoRepeat()) {
        if (event->type() == QEvent::KeyPress)
          keys_.press(key->key());
        else
          keys_.release(key->key());
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmPlova::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y();
  // One event makes one call, however large the delta; a purely horizontal turn has dy 0 and
  // changes nothing.
  if (dy > 0) FormMouseWheelUp();
  if (dy < 0) FormMouseWheelDown();
  event->accept();
}

}  // namespace player
