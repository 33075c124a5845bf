/*
 * Fills a Workspace at start and acts on its paths. FindWorkspaceFolders sets the folders, which
 * must be known before CreateWorkspaceFolders or SettingsPath is used. LocateTools sets the tool
 * paths that MissingTools then checks.
 */
#include "shell/WorkspaceSetup.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/Folders.h"
#include "platform/Tools.h"

namespace shell {

using platform::FolderWithSeparator;
using platform::SpecialFolder;
using platform::SpecialFolderKind;

Workspace FindWorkspaceFolders() {
  Workspace ws;
  ws.TempFolder = platform::TempFolder();
  ws.OutputFolder =
      FolderWithSeparator(SpecialFolder(SpecialFolderKind::MyDocuments) + "/Reelkeep/");
  ws.ToolsFolder = FolderWithSeparator(SpecialFolder(SpecialFolderKind::AppData) + "/Reelkeep/");
  return ws;
}

// TempFolder is not created here. The result of mkpath is dropped, so a caller learns nothing of a
// failure.
void CreateWorkspaceFolders(const Workspace& ws) {
  // With their parents: a fresh account may lack ~/Documents or ~/.local/share.
  for (const QString& folder : {ws.OutputFolder, ws.ToolsFolder}) {
    if (!QDir(folder).exists()) QDir().mkpath(folder);
  }
}

void LocateTools(Workspace& ws) {
  ws.IndexitExePath = platform::ShortPath(platform::LocateTool(platform::kIndexitTool));
  ws.InfoExePath = platform::ShortPath(platform::LocateTool(platform::kInfoTool));
  ws.FadeExePath = platform::ShortPath(platform::LocateTool(platform::kFadeTool));
  ws.CoreExePath = platform::ShortPath(platform::LocateTool(platform::kCoreTool));
}

// Goes only by empty paths, so it must follow LocateTools; before that, all four tools would be
// listed as missing.
QStringList MissingTools(const Workspace& ws) {
  QStringList missing;
  const std::pair<const QString*, const platform::ToolSpec*> tools[] = {
      {&ws.CoreExePath, &platform::kCoreTool},
      {&ws.FadeExePath, &platform::kFadeTool},
      {&ws.InfoExePath, &platform::kInfoTool},
      {&ws.IndexitExePath, &platform::kIndexitTool}};
  for (const auto& [path, spec] : tools) {
    if (path->isEmpty())
      missing << QString("%1 (Debian package %2)").arg(spec->program, spec->debPackage);
  }
  return missing;
}

void RemoveWavWorkFiles(const QString& tempFolder) {
  if (tempFolder.isEmpty()) return;  // never the current folder
  // The anchors make the whole name count: "12.wav" is removed, while "take12.wav" and
  // "12_old.wav" stay.
  static const QRegularExpression numbered("^[0-9]+\\.wav$");
  QDir dir(tempFolder);
  QFile::remove(dir.filePath("Sound.wav"));
  QFile::remove(dir.filePath("Sound_2.wav"));
  // The names are listed in full before the first removal, so deleting does not disturb the walk.
  for (const QString& name : dir.entryList({"*.wav"}, QDir::Files | QDir::Hidden)) {
    if (numbered.match(name).hasMatch()) QFile::remove(dir.filePath(name));
  }
}

// Relies on ToolsFolder ending with "/", as no separator is added here.
QString SettingsPath(const Workspace& ws) { return ws.ToolsFolder + "reelkeep.ini"; }

}  // namespace shell
