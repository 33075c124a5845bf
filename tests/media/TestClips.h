#pragma once
// Small media files made with ffmpeg for playback tests.
#include <QString>

namespace rktest {

// A clip of `seconds` at `size` ("160x120") with a test picture and a tone, written into
// `folder` under `name` (its extension picks the container). Empty text when ffmpeg failed.
QString makeClip(const QString& folder, const QString& name, double seconds,
                 const QString& size = QStringLiteral("160x120"), bool audio = true);

}  // namespace rktest
