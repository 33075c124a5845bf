#pragma once
// Where the program's files go and where its tools are. Folder texts end with "/".
#include <QString>

namespace shell {

struct Workspace {
  QString OutputFolder;    // downloads and everything produced
  QString ToolsFolder;     // ~/.local/share/Reelkeep/: reelkeep.ini
  QString TempFolder;      // work files
  QString CoreExePath;     // ffmpeg
  QString FadeExePath;     // sox
  QString IndexitExePath;  // flvmeta
  QString InfoExePath;     // mediainfo
};

}  // namespace shell
