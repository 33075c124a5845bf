/*
 * Judges a list file by the folder that holds it; a relative path is resolved against the working
 * directory.
 */
#include "player/playlist/SaveListRule.h"

#include <QFileInfo>

#include "platform/FolderRule.h"

namespace playlist {

bool IsRefusedListPath(const QString& path) {
  return platform::IsSystemFolder(QFileInfo(path).absolutePath());
}

}  // namespace playlist
