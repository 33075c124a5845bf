#pragma once
// Texts of the player window and the list of files it accepts.
#include <QString>
#include <QStringList>

namespace player {

inline constexpr const char* kIdleTitle =
    "Reelkeep Player - use Playlist button or drag-drop file from Explorer at player window";
inline constexpr const char* kTitlePrefix = "Reelkeep Player - ";
inline constexpr const char* kApplicationTitle = "Reelkeep Player";
inline constexpr const char* kClockZero = "00:00:00 / 00:00:00";
inline constexpr const char* kMediaFilter =
    "Media Files|*.avi;*.mp3;*.wav;*.flv;*.mp4;*.mpeg;*.mpg;*.wmv;*.wma;*.3gp;*.vob;*.mov;*.mkv;"
    "*.rmvb;*.aac;*.rm;*.m4a;";

// The 17 accepted extensions, lower case with their dot, in their fixed order.
const QStringList& SupportedExtensions();
// True when the lower-cased extension of `path` is one of SupportedExtensions().
bool IsSupportedFile(const QString& path);
// True when `path` names an existing regular file (or a link to one): what the player opens.
bool IsPlayableFile(const QString& path);

// Whole seconds as hh:mm:ss; hours grow past two digits (360000 -> "100:00:00").
QString FormatClock(qint64 seconds);
// Label1's text for a position report in milliseconds: "current / stop".
QString TimeDisplay(qint64 currentMs, qint64 stopMs);

// The file name of `path` before its last "." (at most 255 characters); empty without a ".".
QString TitleName(const QString& path);
// Title while a file plays: kTitlePrefix + TitleName(path).
QString PlayingTitle(const QString& path);

}  // namespace player
