#pragma once
// Small text conversions shared by the panels.
#include <QString>
#include <optional>

namespace shell {

// A file name without its last extension: the text before the last "."; the whole text when
// there is no ".". "clip.tar.gz.avi" gives "clip.tar.gz".
QString NamePart(const QString& fileName);

// A clock text "h:m:s" (optionally "h:m", and with a fraction after the seconds, which is
// ignored) to h*3600 + m*60 + s. Only times of day are accepted: hours 0-23, minutes and seconds
// 0-59. Empty when the text is not such a time.
std::optional<int> SecondsFromClockText(const QString& text);

// The message a text that is not a time gives: "'25:00:00' is not a valid time".
QString NotAValidTimeMessage(const QString& text);

// n tenths to "n div 10" "." "n mod 10": 37 gives "3.7".
QString TenthsText(int tenths);

// Whole seconds to "MM:SS" within the hour (hours are not shown): 75 gives "01:15", 3700 gives
// "01:40".
QString MinutesText(int seconds);

// A tool tip that shows `text` as it is: Qt reads a tool tip that looks like markup as rich
// text, so outside text (a title, a file name, an address) is escaped inside a paragraph that
// keeps its spaces.
QString PlainToolTip(const QString& text);

}  // namespace shell
