/*
 * Chooses transcoder options and accepts or refuses sources by file extension alone, without
 * opening the file. The lower-cased suffix is looked up in a preset table or in a refusal list.
 * These lookups are independent, so passing CanTrim or CanCrop does not promise a preset.
 */
#include "edit/EditPresets.h"

#include <QFileInfo>
#include <QStringList>

namespace edit {
namespace {

struct EditPreset {
  const char* extensions;  // space separated, with the dot
  const char* preset;
};

constexpr EditPreset kPresets[] = {
    {".avi",
     " -y -deinterlace -b 900 -vcodec mpeg4 -acodec mp3 -vtag DIVX -ab 128 -ar 44100 -ac 2 "},
    {".mp3", " -y -deinterlace -ar 44100 -ab 128 -ac 2 "},
    {".wav", " -y -deinterlace -ar 44100 -ac 2 "},
    {".flv", " -y -deinterlace -ar 22050 -ab 64 -ac 1 -f flv -s 320x240 "},
    {".mp4",
     " -y -deinterlace -f mp4 -b 1800 -maxrate 2500 -vcodec xvid -qmin 3 -qmax 5 -acodec aac -ab "
     "128 "},
    {".mpeg .mpg .vob", " -y -deinterlace -b 900 -ab 128 "},
    {".wmv", " -y -deinterlace -vcodec wmv1 -ab 128 "},
    {".mov", " -y -deinterlace -b 900 -target ntsc-dvd -ab 128 "},
    {".wma", " -y -deinterlace -ab 128 "},
    {".rm", " -y -deinterlace -vn "},
    {".m4v", " -y -deinterlace -ab 128 "},
};

// Only the last suffix counts: "clip.old.MPG" gives ".mpg", and a name without a suffix gives
// empty text.
QString extensionOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

}  // namespace

QString EditPresetFor(const QString& sourcePath) {
  const QString ext = extensionOf(sourcePath);
  if (ext.isEmpty()) return {};
  // Splitting first makes this a whole-word match, so ".mpg" finds the ".mpeg .mpg .vob" row but
  // ".mp" finds none.
  for (const EditPreset& p : kPresets)
    if (QString::fromLatin1(p.extensions).split(QLatin1Char(' ')).contains(ext))
      return QString::fromLatin1(p.preset);
  // An .mkv source ends here although CanTrim and CanCrop accept it.
  return {};
}

bool CanTrim(const QString& sourcePath) {
  static const QStringList refused{".mov", ".mp4", ".3gp", ".m4a", ".aac"};
  return !refused.contains(extensionOf(sourcePath));
}

bool CanCrop(const QString& sourcePath) {
  static const QStringList refused{".3gp", ".rm", ".m4a", ".aac", ".mp3", ".wav", ".wma"};
  return !refused.contains(extensionOf(sourcePath));
}

QString PartName(int index) { return QStringLiteral("temp_part_%1.mpg").arg(index); }

// "Clips|*.avi;*.flv;" becomes "Clips (*.avi *.flv)"; SkipEmptyParts drops the empty piece after
// the last semicolon.
QString DialogFilter(const QString& filter) {
  const QString name = filter.section(QLatin1Char('|'), 0, 0);
  QStringList patterns =
      filter.section(QLatin1Char('|'), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  return QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
}

}  // namespace edit
