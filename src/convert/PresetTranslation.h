#pragma once
// The one place where preset texts in the historic transcoder spelling become arguments of the
// installed ffmpeg.
#include <QString>
#include <QStringList>

namespace convert {

// Translates a preset (and edit options in the same spelling: -ss, -t, -cropleft, -cropright,
// -croptop, -cropbottom) for an output file at `outputPath`:
//   -b N / -ab N       -> -b:v Nk / -b:a Nk
//   -maxrate N         -> -maxrate Nk -bufsize Nk
//   -deinterlace, crop -> one -vf chain "yadif,crop=..." (so crop joins deinterlacing)
//   -vcodec xvid       -> -c:v libxvid (other video codecs as named)
//   -acodec mp3/amr_nb -> -c:a libmp3lame / libopencore_amrnb (aac as named)
//   -vtag T            -> -tag:v T
// Audio-only targets (a preset with -vn, or an audio file extension) get -vn and no video
// options, so they never carry a video stream. Anything else passes through unchanged.
QStringList TranslatePreset(const QString& preset, const QString& outputPath);

// The whole transcoder argument vector: quiet global options, the input, the translated preset
// and the output.
QStringList TranscoderArgs(const QString& input, const QString& preset, const QString& outputPath);

// Output extensions that hold sound only.
bool IsAudioOnlyExtension(const QString& outputPath);

}  // namespace convert
