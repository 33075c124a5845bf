#pragma once
// Finding and preparing the workspace at start.
#include <QStringList>

#include "shell/Workspace.h"

namespace shell {

// The folders as found at start: OutputFolder is the default (My Documents + "Reelkeep/"),
// ToolsFolder the per-user data folder + "Reelkeep/", TempFolder the user's private work folder
// (platform::TempFolder); tool paths empty.
Workspace FindWorkspaceFolders();

// Creates OutputFolder, then ToolsFolder, with their parents; failures are ignored.
void CreateWorkspaceFolders(const Workspace& ws);

// Locates the installed media tools and fills the four tool paths (empty when not found).
void LocateTools(Workspace& ws);

// One line per missing tool: "ffmpeg (Debian package ffmpeg)". Empty when all are present.
QStringList MissingTools(const Workspace& ws);

// Removes Sound.wav, Sound_2.wav and every "<decimal number>.wav" from `tempFolder`; nothing else.
void RemoveWavWorkFiles(const QString& tempFolder);

// Path of reelkeep.ini.
QString SettingsPath(const Workspace& ws);

}  // namespace shell
