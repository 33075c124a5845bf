#pragma once
// Small media files made with the installed ffmpeg, and paths of the real tools.
#include <QFileInfo>
#include <QString>

#include "platform/Tools.h"
#include "support/TestClips.h"

namespace convtest {

inline QString ffmpeg() { return platform::LocateTool(platform::kCoreTool); }
inline QString mediainfo() { return platform::LocateTool(platform::kInfoTool); }
inline QString flvmeta() { return platform::LocateTool(platform::kIndexitTool); }

// A clip of `seconds` with a test picture of `size` and a tone (or sound only when size is
// empty). Returns false when ffmpeg failed.
inline bool makeClip(const QString& path, double seconds = 1.0,
                     const QString& size = QStringLiteral("160x120")) {
  const QFileInfo fi(path);
  return !rktest::makeClip(fi.absolutePath(), fi.fileName(), seconds, size).isEmpty();
}

}  // namespace convtest
