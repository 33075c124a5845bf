#include "edit/TrimMarks.h"

namespace edit {

QString TimeText(qint64 ms) {
  if (ms < 0) ms = 0;
  const qint64 hours = (ms / 3600000) % 24;
  const qint64 minutes = (ms / 60000) % 60;
  const qint64 seconds = (ms / 1000) % 60;
  return QStringLiteral("%1:%2:%3.%4")
      .arg(hours, 2, 10, QLatin1Char('0'))
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(seconds, 2, 10, QLatin1Char('0'))
      .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// A position before the file's start (players report a few ms below 0) is its start; it also
// keeps TrimEnd - TrimStart within 64 bits.
void TrimMarks::SetStart(qint64 positionMs) {
  TrimStart = qMax<qint64>(0, positionMs);
  recompute();
}

void TrimMarks::SetEnd(qint64 positionMs) {
  TrimEnd = qMax<qint64>(0, positionMs);
  recompute();
}

void TrimMarks::recompute() {
  TrimStartText.clear();
  TrimLengthText.clear();
  TrimLength = (TrimEnd != 0 && TrimEnd > TrimStart) ? TrimEnd - TrimStart : 0;
  if (TrimLength != 0) {
    TrimStartText = TimeText(TrimStart);
    TrimLengthText = TimeText(TrimLength);
  }
}

}  // namespace edit
