/*
 * Decides by extension and file type what the player accepts, and formats its clock and title
 * texts. The functions keep no state apart from one constant list.
 */
#include "player/window/PlayerTexts.h"

#include <QFileInfo>

namespace player {

const QStringList& SupportedExtensions() {
  static const QStringList list{".avi", ".mp3",  ".wav", ".flv", ".mp4", ".mpeg",
                                ".mpg", ".wmv",  ".wma", ".3gp", ".vob", ".mov",
                                ".mkv", ".rmvb", ".aac", ".rm",  ".m4a"};
  return list;
}

bool IsSupportedFile(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  // Only the last dot counts: "clip.part1.MKV" is tested as ".mkv".
  const int dot = name.lastIndexOf('.');
  if (dot < 0) return false;
  return SupportedExtensions().contains(name.mid(dot).toLower());
}

bool IsPlayableFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

QString FormatClock(qint64 seconds) {
  // Negative times show as zero. 3725 seconds give 1 hour, 62 - 60 = 2 minutes and 5 seconds:
  // "01:02:05".
  const qint64 s = qMax<qint64>(0, seconds);
  const qint64 hours = s / 3600;
  const qint64 minutes = s / 60 - 60 * hours;
  const qint64 secs = s % 60;
  auto two = [](qint64 n) {
    return (n < 10 ? QStringLiteral("0") : QString()) + QString::number(n);
  };
  return two(hours) + ':' + two(minutes) + ':' + two(secs);
}

QString TimeDisplay(qint64 currentMs, qint64 stopMs) {
  return FormatClock(currentMs / 1000) + QStringLiteral(" / ") + FormatClock(stopMs / 1000);
}

QString TitleName(const QString& path) {
  // Linux paths are already long: ShortPath gives the path itself when the file exists.
  const QString name = QFileInfo(path).fileName();
  const int dot = name.lastIndexOf('.');
  if (dot < 0) return QString();
  // The dot's index is also the length before it: "a.b.mp4" gives "a.b", and ".mp4" gives an empty
  // name.
  return name.left(qMin(dot, 255));
}

QString PlayingTitle(const QString& path) { return QString(kTitlePrefix) + TitleName(path); }

}  // namespace player
