#pragma once
// Trim without re-encoding for the containers the edit presets cannot re-encode well (MP4, MOV,
// 3GP, M4A, AAC): the streams are copied from the key frame at or before the start mark.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace edit {

// True for the extensions (any case) that are trimmed by copying their streams.
bool IsLosslessTrim(const QString& sourcePath);

// "Cut from " + time text + ", the nearest key frame"
QString RealStartText(qint64 ms);
// Said when the start mark lies at or past the end of the source.
inline constexpr const char* kStartPastEnd =
    "Cannot trim this file! The start mark lies past the end of the file.";

// Said when GO finds a start mark but no end mark.
inline constexpr const char* kEndMarkMissing =
    "Cannot trim this file! The end mark is missing: play to where the cut should end and press "
    "Set End Time.";

inline constexpr const char* kNoProbeTool =
    "Cannot trim this file! ffprobe (from the ffmpeg package) is missing.";

// No media runs this long (2^53 ms, exact in a double): a time or a mark beyond it is a
// tool's or a caller's nonsense, refused rather than wrapped around.
inline constexpr qint64 kLongestMediaMs = qint64(1) << 53;

// A time in seconds as the probe tool writes it ("12.345000") -> ms; -1 for "N/A", a
// negative, infinite or not-a-number value, or one past kLongestMediaMs.
qint64 MsFromSecondsText(const QByteArray& text);

struct SourceInfo {
  bool readable = false;  // the probe tool read the container
  bool hasVideo = false;
  qint64 durationMs = -1;  // -1: unknown
};

// What the probe tool (ffprobe) tells about `path`.
SourceInfo ProbeSource(const QString& probeExe, const QString& path);
// Its answer ("codec_type=..." and "duration=..." lines) read.
SourceInfo SourceInfoIn(const QByteArray& probeLines);

// The presentation time in ms of the last video key frame at or before `ms`; -1 when none was
// found. Only packets near the mark are read, so this stays quick on large files.
qint64 KeyFrameAtOrBefore(const QString& probeExe, const QString& path, qint64 ms);

// The source and the key frame at or before `ms` (-1: none, or no video), in one probe run
// where the container allows.
struct TrimProbe {
  SourceInfo info;
  qint64 keyFrame = -1;
};
TrimProbe ProbeForTrim(const QString& probeExe, const QString& path, qint64 ms);
// Its answer ("format,<duration>", "stream,video" and packet lines) read; the key frame is left
// to LastKeyFrameIn.
SourceInfo TrimProbeInfoIn(const QByteArray& csvLines);

// The probe tool's packet list ("pts_time,flags" lines) -> the last key frame at or before `ms`.
qint64 LastKeyFrameIn(const QByteArray& packetLines, qint64 ms);

// The transcoder's arguments: seek on the input (to the key frame at or before the start), copy
// every video and audio stream for `lengthMs`, timestamps shifted to start at zero. Cover
// pictures are left out: their single frame at 0 would stretch the cut to the start mark.
QStringList LosslessTrimArgs(const QString& source, qint64 startMs, qint64 lengthMs,
                             const QString& output);

}  // namespace edit
