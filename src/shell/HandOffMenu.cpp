#include "shell/HandOffMenu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <memory>

#include "platform/Desktop.h"
#include "shell/PanelController.h"

namespace shell {

// Fills a context menu with actions for passing on a finished file and keeps them in step with the
// window's state. When the menu is about to show, one handler asks for the file, stores it in a
// string shared with the actions, and sets their visibility and enabled state. A triggered action
// then reads that string and either calls the platform or goes through the host. The host is
// captured by reference, so it must outlive the menu.
void AddHandOffActions(PanelHost& host, QMenu* menu, int targets,
                       std::function<QString()> finishedFile) {
  struct Item {
    int target;
    const char* text;
    const char* name;
    Mode mode;  // None: no panel switch
  };
  // The table's order is the menu's order, whatever targets holds.
  static constexpr Item kItems[] = {
      {kHandOffPlay, "Play", "HandOffPlay", Mode::None},
      {kHandOffConvert, "Convert", "HandOffConvert", Mode::Convert},
      {kHandOffEdit, "Edit", "HandOffEdit", Mode::Edit},
      {kHandOffRingtone, "Make Ringtone", "HandOffRingtone", Mode::Ringtone},
      {kHandOffShowInFolder, "Show in Folder", "HandOffShowInFolder", Mode::None},
  };
  QAction* separator = menu->addSeparator();
  // The file the menu opened on, fixed when it showed.
  auto file = std::make_shared<QString>();
  QList<QPair<QAction*, Mode>> actions;
  for (const Item& item : kItems) {
    // targets is a bit set: 5 adds Play (1) and Edit (4) only.
    if (!(targets & item.target)) continue;
    QAction* a = menu->addAction(QString::fromLatin1(item.text));
    a->setObjectName(QString::fromLatin1(item.name));
    actions.append({a, item.mode});
    const int target = item.target;
    const Mode mode = item.mode;
    // Capturing the shared pointer by value keeps the string alive after this function returns and
    // lets the action see the path stored at the latest show.
    QObject::connect(a, &QAction::triggered, menu, [&host, file, target, mode] {
      const QString path = *file;
      if (path.isEmpty()) return;
      if (target == kHandOffPlay)
        platform::PlayInPlayer(path);
      else if (target == kHandOffShowInFolder)
        platform::OpenFolder(QFileInfo(path).absolutePath());
      else
        host.handOff(mode, path);
    });
  }
  QObject::connect(menu, &QMenu::aboutToShow, menu,
                   [&host, file, finishedFile, separator, actions] {
                     *file = finishedFile ? finishedFile() : QString();
                     const bool shown = !file->isEmpty();
                     const WindowState& st = host.state();
                     const bool switchHeld = st.ConversionBusy || st.DownloadBusy;
                     separator->setVisible(shown);
                     for (const auto& [action, mode] : actions) {
                       action->setVisible(shown);
                       // Play and Show in Folder carry Mode::None, so they stay enabled during a
                       // conversion or download.
                       action->setEnabled(mode == Mode::None || !switchHeld);
                     }
                   });
}

}  // namespace shell
