#pragma once
// The ringtone's range in tenths of a second and the texts and numbers derived from it.
#include <QString>

namespace ringtone {

struct RingRange {
  int start = 0;  // TrackBar1
  int end = 0;    // TrackBar2

  double RingStartSecs() const;   // start / 10, as its tenths text reads
  double RingLengthSecs() const;  // (end - start) / 10
  int RingSeconds() const { return (end - start) / 10; }
  // Play needs at least one second of range.
  bool playable() const { return end - start >= 10; }
};

// The start slider is pulled back to the end when it passes it; true when it was moved.
bool PullStartBack(RingRange& range);

// Label13 at load: "MM:SS(total) / 00:00".
QString LoadedTimeText(int totalSeconds);
// Label13 with everything after "/ " replaced by MM:SS(rangeSeconds).
QString RangeTimeText(const QString& current, int rangeSeconds);
inline QString EmptyTimeText() { return QStringLiteral("00:00 / 00:00"); }

// Preview progress in percent of the range: Round(100 * (position - start) / (end - start)),
// all in milliseconds, halves to even.
int ProgressPercent(qint64 positionMs, qint64 startMs, qint64 endMs);

// A number with a point and without trailing zeros: 3.5, 20, 12.345.
QString DecimalText(double value);

}  // namespace ringtone
