/*
 * Starts other programs to show a folder or play a file, and reports failure as false. OpenFolder
 * goes through one replaceable function shared by the whole process.
 */
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include "platform/Processes.h"
#include "platform/Tools.h"

namespace platform {

namespace {
// The function-local static is built on first use, so SetFolderOpener works however early it is
// called.
std::function<bool(const QString&)>& folderOpener() {
  static std::function<bool(const QString&)> opener = [](const QString& folder) {
    const QString xdgOpen = FindProgram(QString(), QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) return false;
    return !ProcessTracker::instance().start(xdgOpen, {folder}, folder).isNull();
  };
  return opener;
}
}  // namespace

bool OpenFolder(const QString& folder) { return folderOpener()(folder); }

// `opener` must be callable: invoking an empty std::function throws.
void SetFolderOpener(std::function<bool(const QString&)> opener) {
  folderOpener() = std::move(opener);
}

bool PlayInPlayer(const QString& file) {
  QString player = LocateTool(kPlayerTool);
  // With the variable set, LocateTool's answer stands; otherwise an executable rkplayer beside
  // this program takes precedence over it.
  if (qEnvironmentVariableIsEmpty(kPlayerTool.envVar)) {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/rkplayer");
    if (QFileInfo(beside).isExecutable()) player = beside;
  }
  if (player.isEmpty()) return false;
  // Detached: the player outlives this program. An absolute path can never be read as an option.
  return QProcess::startDetached(player, {QFileInfo(file).absoluteFilePath()},
                                 QFileInfo(file).absolutePath());
}

}  // namespace platform
