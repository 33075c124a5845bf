/*
 * Builds an ffmpeg command line from generated picture and tone sources, runs it and waits for the
 * result. Inputs come first, then filter and codecs, then the output path, because ffmpeg applies
 * options to the file that follows them.
 */
#include "support/TestClips.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "platform/Tools.h"

namespace rktest {

QString makeClip(const QString& folder, const QString& name, double seconds, const QString& size,
                 bool audio, const QString& videoFilter) {
  QDir().mkpath(folder);
  const QString out = QDir(folder).filePath(name);
  const QString secs = QString::number(seconds);
  const bool video = !size.isEmpty();
  QStringList args{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
  if (video)
    args << "-f"
         << "lavfi"
         << "-i" << QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size, secs);
  if (audio)
    args << "-f"
         << "lavfi"
         << "-i" << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(secs)
         << "-ac"
         << "2";
  if (video && !videoFilter.isEmpty()) args << "-vf" << videoFilter;
  // A keyframe at least every 25 frames is one per second at the source's 25 frames per second.
  if (video)
    args << "-c:v"
         << "mpeg4"
         << "-q:v"
         << "5"
         << "-g"
         << "25";
  // A clip with sound only gets no codec here; ffmpeg then picks the container's default.
  if (video && audio) args << "-c:a" << (name.endsWith(".avi") ? "libmp3lame" : "aac");
  args << "-shortest" << out;
  QProcess ffmpeg;
  ffmpeg.start(platform::LocateTool(platform::kCoreTool), args);
  // Gives up after 60 seconds.
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
  return QFileInfo(out).size() > 0 ? out : QString();
}

}  // namespace rktest
