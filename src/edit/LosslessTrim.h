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

inline constexpr const char* kNoProbeTool =
    "Cannot trim this file! ffprobe (from the ffmpeg package) is missing.";

struct SourceInfo {
  bool readable = false;  // the probe tool read the container
  bool hasVideo = false;
  qint64 durationMs = -1;  // -1: unknown
};

// What the probe tool (ffprobe) tells about `path`.
SourceInfo ProbeSource(const QString& probeExe, const QString& path);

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

// The probe tool's packet list ("pts_time,flags" lines) -> the last key frame at or before `ms`.
qint64 LastKeyFrameIn(const QByteArray& packetLines, qint64 ms);

// The transcoder's arguments: seek on the input (to the key frame at or before the start), copy
// every video and audio stream for `lengthMs`, timestamps shifted to start at zero. Cover
// pictures are left out: their single frame at 0 would stretch the cut to the start mark.
QStringList LosslessTrimArgs(const QString& source, qint64 startMs, qint64 lengthMs,
                             const QString& output);

}  // namespace edit
