/*
 * Converts ranges held in tenths of a second into seconds, label texts and percentages, keeping no
 * state of its own.
 */
#include "ringtone/RingRange.h"

#include <cmath>

#include "shell/TextFormats.h"

namespace ringtone {

double RingRange::RingStartSecs() const { return shell::TenthsText(start).toDouble(); }

double RingRange::RingLengthSecs() const { return shell::TenthsText(end - start).toDouble(); }

bool PullStartBack(RingRange& range) {
  // Equal values also return true, although the start then keeps its value.
  if (range.start < range.end) return false;
  range.start = range.end;
  return true;
}

QString LoadedTimeText(int totalSeconds) {
  return shell::MinutesText(totalSeconds) + QStringLiteral(" / 00:00");
}

QString RangeTimeText(const QString& current, int rangeSeconds) {
  const qsizetype slash = current.indexOf(QLatin1Char('/'));
  // Keeps the slash and the space after it: "01:05 / 00:00" with 30 seconds becomes "01:05 /
  // 00:30".
  const QString head = slash < 0 ? QStringLiteral("00:00 / ") : current.left(slash + 2);
  return head + shell::MinutesText(rangeSeconds);
}

int ProgressPercent(qint64 positionMs, qint64 startMs, qint64 endMs) {
  if (endMs <= startMs) return 0;
  return int(std::nearbyint(100.0 * double(positionMs - startMs) / double(endMs - startMs)));
}

QString DecimalText(double value) {
  QString text = QString::number(value, 'f', 3);
  // Without the test for a point, 20.000 would shrink to 2 instead of 20.
  while (text.contains(QLatin1Char('.')) && (text.endsWith('0') || text.endsWith('.')))
    text.chop(1);
  return text;
}

}  // namespace ringtone
