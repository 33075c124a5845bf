#include "edit/LosslessTrim.h"

#include <QFileInfo>
#include <QStringList>
#include <cmath>

#include "convert/ToolRunner.h"
#include "edit/TrimMarks.h"

namespace edit {

namespace {
QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 3); }

QByteArray probe(const QString& probeExe, const QStringList& args) {
  QByteArray out;
  if (probeExe.isEmpty() || !convert::ShellExecWait(probeExe, args, &out)) return {};
  return out;
}
}  // namespace

bool IsLosslessTrim(const QString& sourcePath) {
  static const QStringList lossless{"mov", "mp4", "3gp", "m4a", "aac"};
  return lossless.contains(QFileInfo(sourcePath).suffix().toLower());
}

QString RealStartText(qint64 ms) {
  return QStringLiteral("Cut from %1, the nearest key frame").arg(TimeText(ms));
}

qint64 MsFromSecondsText(const QByteArray& text) {
  bool ok = false;
  const double seconds = text.trimmed().toDouble(&ok);
  // NaN fails every comparison, so it is refused here too.
  if (!ok || !(seconds >= 0.0) || !(seconds * 1000.0 <= double(kLongestMediaMs))) return -1;
  return qint64(std::llround(seconds * 1000.0));
}

SourceInfo SourceInfoIn(const QByteArray& probeLines) {
  SourceInfo info;
  for (const QByteArray& raw : probeLines.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line == "codec_type=video") info.hasVideo = true;
    if (line.startsWith("codec_type=")) info.readable = true;
    if (line.startsWith("duration=")) info.durationMs = MsFromSecondsText(line.mid(9));
  }
  return info;
}

SourceInfo ProbeSource(const QString& probeExe, const QString& path) {
  // An absolute path can never be read as an option.
  const QString file = QFileInfo(path).absoluteFilePath();
  return SourceInfoIn(
      probe(probeExe, {"-v", "error", "-show_entries", "format=duration:stream=codec_type", "-of",
                       "default=noprint_wrappers=1", file}));
}

qint64 LastKeyFrameIn(const QByteArray& packetLines, qint64 ms) {
  qint64 best = -1;
  for (const QByteArray& raw : packetLines.split('\n')) {
    QList<QByteArray> fields = raw.trimmed().split(',');
    if (!fields.isEmpty() && fields.first() == "packet") fields.removeFirst();
    if (fields.size() < 2 || !fields[1].contains('K')) continue;
    const qint64 at = MsFromSecondsText(fields[0]);
    if (at >= 0 && at <= ms && at > best) best = at;
  }
  return best;
}

qint64 KeyFrameAtOrBefore(const QString& probeExe, const QString& path, qint64 ms) {
  if (ms < 0 || ms > kLongestMediaMs) return -1;
  const QString file = QFileInfo(path).absoluteFilePath();
  const auto keyIn = [&](const QString& interval) {
    return LastKeyFrameIn(
        probe(probeExe, {"-v", "error", "-select_streams", "V:0", "-read_intervals", interval,
                         "-show_entries", "packet=pts_time,flags", "-of", "csv=p=0", file}),
        ms);
  };
  // The probe tool's seek lands on the key frame at or before the mark in most containers: the
  // first packets from there answer at once.
  qint64 key = keyIn(seconds(ms) + "%+#5");
  if (key >= 0) return key;
  // Otherwise read packet headers back from the mark, in wider and wider windows.
  for (const qint64 window : {qint64(10000), qint64(60000), qint64(-1)}) {
    const qint64 from = window < 0 ? 0 : qMax<qint64>(0, ms - window);
    key = keyIn(seconds(from) + "%" + seconds(ms + 1));
    if (key >= 0 || from == 0) return key;
  }
  return -1;
}

SourceInfo TrimProbeInfoIn(const QByteArray& csvLines) {
  SourceInfo info;
  for (const QByteArray& raw : csvLines.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line == "stream,video") info.hasVideo = true;
    if (line.startsWith("format,")) {
      info.readable = true;
      info.durationMs = MsFromSecondsText(line.mid(7));
    }
  }
  return info;
}

TrimProbe ProbeForTrim(const QString& probeExe, const QString& path, qint64 ms) {
  const QString file = QFileInfo(path).absoluteFilePath();
  // One run answers most files: the container, its first video stream and the packets from
  // the probe tool's seek to the mark.
  const QByteArray out = probe(
      probeExe, {"-v", "error", "-select_streams", "V:0", "-read_intervals", seconds(ms) + "%+#5",
                 "-show_entries", "format=duration:stream=codec_type:packet=pts_time,flags", "-of",
                 "csv", file});
  TrimProbe r;
  r.info = TrimProbeInfoIn(out);
  if (!r.info.readable) {
    // Containers the probe tool cannot seek in (raw AAC) are read whole.
    r.info = ProbeSource(probeExe, path);
    if (r.info.hasVideo) r.keyFrame = KeyFrameAtOrBefore(probeExe, path, ms);
    return r;
  }
  if (r.info.hasVideo) {
    r.keyFrame = LastKeyFrameIn(out, ms);
    if (r.keyFrame < 0) r.keyFrame = KeyFrameAtOrBefore(probeExe, path, ms);
  }
  return r;
}

QStringList LosslessTrimArgs(const QString& source, qint64 startMs, qint64 lengthMs,
                             const QString& output) {
  return {"-hide_banner",
          "-nostdin",
          "-nostats",
          "-loglevel",
          "error",
          "-y",
          "-ss",
          seconds(startMs),
          "-i",
          QFileInfo(source).absoluteFilePath(),
          "-t",
          seconds(lengthMs),
          "-map",
          "0:V?",
          "-map",
          "0:a?",
          "-c",
          "copy",
          "-avoid_negative_ts",
          "make_zero",
          output};
}

}  // namespace edit
