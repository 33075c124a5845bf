/*
 * Has ffmpeg generate a synthetic clip, and returns its path only if the program exits with 0
 * within a minute and leaves a file that is not empty.
 */
#include "media/TestClips.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace rktest {

QString makeClip(const QString& folder, const QString& name, double seconds, const QString& size,
                 bool audio) {
  QDir().mkpath(folder);
  const QString out = QDir(folder).filePath(name);
  const QString secs = QString::number(seconds);
  QStringList args{
      "-nostdin", "-loglevel",
      "error",    "-y",
      "-f",       "lavfi",
      "-i",       QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size, secs)};
  if (audio)
    args << "-f"
         << "lavfi"
         << "-i" << QStringLiteral("sine=frequency=440:duration=%1").arg(secs);
  // At 25 frames a second, -g 25 allows at most one second between keyframes, so exact seeks can
  // be told from keyframe seeks.
  args << "-c:v"
       << "mpeg4"
       << "-q:v"
       << "5"
       << "-g"
       << "25";
  if (audio) args << "-c:a" << (name.endsWith(".avi") ? "libmp3lame" : "aac") << "-shortest";
  args << out;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), args);
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
  return QFileInfo(out).size() > 0 ? out : QString();
}

}  // namespace rktest
