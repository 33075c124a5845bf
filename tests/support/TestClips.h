#pragma once
// Small media files made with the installed ffmpeg.
#include <QString>

namespace rktest {

// A clip of `seconds` with a test picture of `size` ("160x120"; empty for sound only) and a
// stereo 44.1 kHz tone (none when !audio), written into `folder` under `name` (its extension picks
// the container). `videoFilter`, when given, is applied to the picture (e.g. "setsar=32/27" for
// DVD-style pixels that are wider than high). Returns the clip's path, or empty text when ffmpeg
// failed.
QString makeClip(const QString& folder, const QString& name, double seconds,
                 const QString& size = QStringLiteral("160x120"), bool audio = true,
                 const QString& videoFilter = QString());

}  // namespace rktest
