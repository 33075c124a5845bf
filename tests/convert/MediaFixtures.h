#pragma once
// Small media files made with the installed ffmpeg, and paths of the real tools.
#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/Tools.h"

namespace convtest {

inline QString ffmpeg() { return platform::LocateTool(platform::kCoreTool); }
inline QString mediainfo() { return platform::LocateTool(platform::kInfoTool); }
inline QString flvmeta() { return platform::LocateTool(platform::kIndexitTool); }

// A clip of `seconds` with a test picture of `size` and a tone (or sound only when size is
// empty). Returns false when ffmpeg failed.
inline bool makeClip(const QString& path, double seconds = 1.0,
                     const QString& size = QStringLiteral("160x120")) {
  const QString d = QString::number(seconds);
  QStringList args{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
  if (!size.isEmpty())
    args << "-f"
         << "lavfi"
         << "-i" << QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size, d);
  args << "-f"
       << "lavfi"
       << "-i" << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(d) << "-ac"
       << "2";
  if (!size.isEmpty())
    args << "-c:v"
         << "mpeg4"
         << "-q:v"
         << "5";
  args << "-shortest" << path;
  QProcess p;
  p.start(ffmpeg(), args);
  return p.waitForFinished(60000) && p.exitCode() == 0;
}

}  // namespace convtest
