/*
 * Small independent conversions that share no state: one parses a clock text, the others cut or
 * build texts for display.
 */
#include "shell/TextFormats.h"

#include <QStringList>

namespace shell {

// Expects a bare name: in a path, a dot in a folder name could be taken as the last one. A name
// such as ".hidden" gives an empty text.
QString NamePart(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? fileName : fileName.left(dot);
}

namespace {
// A field of one or more decimal digits, nothing else.
std::optional<int> digits(const QString& s) {
  // Nine digits stay below the limit of int, so toInt() cannot overflow.
  if (s.isEmpty() || s.size() > 9) return std::nullopt;
  // isDigit() also accepts the digits of other scripts; the comparison with '9' leaves only 0 to
  // 9.
  for (QChar c : s)
    if (!c.isDigit() || c.unicode() > '9') return std::nullopt;
  return s.toInt();
}
}  // namespace

std::optional<int> SecondsFromClockText(const QString& text) {
  const QString t = text.trimmed();
  const QStringList parts = t.split(QLatin1Char(':'));
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  QString secText = parts.size() == 3 ? parts[2] : QStringLiteral("0");
  if (parts.size() == 3) {
    const qsizetype dot = secText.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
      // The fraction is dropped but must still be digits: "1:02:03.5" gives 3723, while "1:02:03."
      // is refused.
      if (!digits(secText.mid(dot + 1))) return std::nullopt;
      secText = secText.left(dot);
    }
  }
  const auto h = digits(parts[0]);
  const auto m = digits(parts[1]);
  const auto s = digits(secText);
  if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
  return *h * 3600 + *m * 60 + *s;
}

QString NotAValidTimeMessage(const QString& text) {
  return QStringLiteral("'%1' is not a valid time").arg(text);
}

QString TenthsText(int tenths) { return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10); }

QString MinutesText(int seconds) {
  // For 7325 seconds this is 122 - 120 = 2 minutes, and the line below leaves 7325 - 7320 = 5, so
  // the text is "02:05".
  const int minutes = seconds / 60 - 60 * (seconds / 3600);
  const int secs = seconds - 60 * (seconds / 60);
  return QStringLiteral("%1:%2")
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(secs, 2, 10, QLatin1Char('0'));
}

QString PlainToolTip(const QString& text) {
  // Stays empty so that no tool tip appears; the wrapped form would never be empty.
  if (text.isEmpty()) return text;
  return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
         QStringLiteral("</p>");
}

}  // namespace shell
