/*
 * Turns a preset text into ffmpeg arguments in one pass over its space-separated tokens. Most
 * options are renamed or passed on where they stand, while deinterlacing and the crop values are
 * collected and come out at the end as a single filter chain. Whether the target is sound only is
 * settled before the pass, because it decides which options are dropped. TranscoderArgs then puts
 * the result between the input and the output.
 */
#include "convert/PresetTranslation.h"

#include <QFileInfo>
#include <QSet>

namespace convert {

namespace {

// The options whose next token is their value. Renamed and dropped options rely on this: if "-b"
// were not listed, its 900 would be left behind as a stray token.
const QSet<QString>& valueOptions() {
  static const QSet<QString> set{"-b",       "-ab",       "-ar",        "-ac",      "-vcodec",
                                 "-acodec",  "-vtag",     "-f",         "-s",       "-r",
                                 "-maxrate", "-qmin",     "-qmax",      "-target",  "-ss",
                                 "-t",       "-cropleft", "-cropright", "-croptop", "-cropbottom"};
  return set;
}

// Options that only concern a video stream.
const QSet<QString>& videoOptions() {
  static const QSet<QString> set{
      "-b",    "-vcodec",   "-vtag",      "-s",       "-r",          "-maxrate",    "-qmin",
      "-qmax", "-cropleft", "-cropright", "-croptop", "-cropbottom", "-deinterlace"};
  return set;
}

// "900" becomes "900k", and "900k" or "900K" stays as it is. Without the suffix ffmpeg would take
// the number as bits per second.
QString kbit(const QString& v) {
  return v.endsWith(QLatin1Char('k'), Qt::CaseInsensitive) ? v : v + QLatin1Char('k');
}

QString videoCodec(const QString& name) {
  if (name == QLatin1String("xvid")) return QStringLiteral("libxvid");
  return name;
}

QString audioCodec(const QString& name) {
  if (name == QLatin1String("mp3")) return QStringLiteral("libmp3lame");
  if (name == QLatin1String("amr_nb")) return QStringLiteral("libopencore_amrnb");
  return name;
}

}  // namespace

bool IsAudioOnlyExtension(const QString& outputPath) {
  static const QSet<QString> audio{"mp3", "wav", "wma", "aac", "m4a", "m4r"};
  return audio.contains(QFileInfo(outputPath).suffix().toLower());
}

QStringList TranslatePreset(const QString& preset, const QString& outputPath) {
  const QStringList tokens = preset.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Either sign is enough: the MP3 preset has no -vn but its extension decides, while the RM
  // preset has -vn and an extension that is not in the audio set.
  const bool audioOnly = tokens.contains(QStringLiteral("-vn")) || IsAudioOnlyExtension(outputPath);

  QStringList out;
  // Collected instead of written at once, because a second -vf for the same stream would replace
  // the first.
  bool deinterlace = false;
  QString cropLeft, cropRight, cropTop, cropBottom;
  // For example "-y -deinterlace -ar 44100 -ab 128 -ac 2" for an .mp3 file becomes "-y -ar 44100
  // -b:a 128k -ac 2 -vn".
  for (qsizetype i = 0; i < tokens.size(); ++i) {
    const QString& opt = tokens[i];
    QString value;
    // The value is taken before the skip below, so a dropped option takes its value with it. An
    // option that ends the preset keeps a null value.
    if (valueOptions().contains(opt) && i + 1 < tokens.size()) value = tokens[++i];
    if (audioOnly && videoOptions().contains(opt)) continue;

    if (opt == QLatin1String("-deinterlace")) {
      deinterlace = true;
    } else if (opt == QLatin1String("-vn")) {
      // added once below
    } else if (opt == QLatin1String("-b")) {
      out << "-b:v" << kbit(value);
    } else if (opt == QLatin1String("-ab")) {
      out << "-b:a" << kbit(value);
    } else if (opt == QLatin1String("-maxrate")) {
      out << "-maxrate" << kbit(value) << "-bufsize" << kbit(value);
    } else if (opt == QLatin1String("-vcodec")) {
      out << "-c:v" << videoCodec(value);
    } else if (opt == QLatin1String("-acodec")) {
      out << "-c:a" << audioCodec(value);
    } else if (opt == QLatin1String("-vtag")) {
      out << "-tag:v" << value;
    } else if (opt == QLatin1String("-cropleft")) {
      cropLeft = value;
    } else if (opt == QLatin1String("-cropright")) {
      cropRight = value;
    } else if (opt == QLatin1String("-croptop")) {
      cropTop = value;
    } else if (opt == QLatin1String("-cropbottom")) {
      cropBottom = value;
    } else {
      out << opt;
      if (!value.isNull()) out << value;
    }
  }

  if (audioOnly) {
    out << "-vn";
    return out;
  }
  QStringList filters;
  if (deinterlace) filters << QStringLiteral("yadif");
  if (!cropLeft.isEmpty() || !cropRight.isEmpty() || !cropTop.isEmpty() || !cropBottom.isEmpty()) {
    const auto n = [](const QString& v) { return v.isEmpty() ? QStringLiteral("0") : v; };
    // One side is enough to crop; the others count as 0. Left 10, right 20 and top 5 give
    // "crop=iw-10-20:ih-5-0:10:5": width, height, then the corner where the picture starts.
    filters << QStringLiteral("crop=iw-%1-%2:ih-%3-%4:%1:%3")
                   .arg(n(cropLeft), n(cropRight), n(cropTop), n(cropBottom));
  }
  if (!filters.isEmpty()) out << "-vf" << filters.join(QLatin1Char(','));
  return out;
}

QStringList TranscoderArgs(const QString& input, const QString& preset, const QString& outputPath) {
  // ffmpeg applies options to the next file named, so the preset has to stand after the input and
  // before the output.
  QStringList args{"-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-i", input};
  args << TranslatePreset(preset, outputPath);
  args << outputPath;
  return args;
}

}  // namespace convert
