#pragma once
// The text over a transferring entry's bar: "37% · 2.4 MB/s · 0:42 left". Sizes are decimal
// (1 MB = 1,000,000 bytes). The speed is the average over the last five seconds.
#include <QString>
#include <deque>
#include <utility>

namespace download {

inline constexpr const char* kJoiningText = "joining\u2026";
// While the sound is taken out or the subtitles are fetched, after the transfer.
inline constexpr const char* kFinishingText = "finishing\u2026";

// "512 B", "12.5 KB", "2.4 MB", "130 MB", "1.1 GB".
QString SizeText(double bytes);
// "0:42", "12:05", "1:02:03".
QString TimeLeftText(qint64 seconds);
// Longest time left shown, in seconds (100 hours).
inline constexpr qint64 kMaxTimeLeft = 100 * 3600;

// With a known total: percent, speed and time left (no time left while the speed is 0 or the
// time would be kMaxTimeLeft or more).
// Without one (total <= 0): the bytes so far and the speed.
QString ProgressText(qint64 received, qint64 total, double bytesPerSecond);

class SpeedMeter {
 public:
  static constexpr qint64 kWindowMs = 5000;
  void reset() { samples_.clear(); }
  // The bytes received so far at `nowMs` (any monotonic clock).
  void add(qint64 nowMs, qint64 received);
  // Bytes per second over the samples of the last kWindowMs; 0 until two samples span time.
  double bytesPerSecond() const;

 private:
  std::deque<std::pair<qint64, qint64>> samples_;  // (ms, bytes), oldest first
};

}  // namespace download
