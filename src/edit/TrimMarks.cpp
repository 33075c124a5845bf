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

void TrimMarks::SetStart(qint64 positionMs) {
  TrimStart = positionMs;
  recompute();
}

void TrimMarks::SetEnd(qint64 positionMs) {
  TrimEnd = positionMs;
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
