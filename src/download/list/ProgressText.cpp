#include "download/list/ProgressText.h"

#include <cmath>

namespace download {

QString SizeText(double bytes) {
  static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
  int unit = 0;
  while (bytes >= 999.95 && unit < 4) {
    bytes /= 1000.0;
    ++unit;
  }
  if (unit == 0) return QString::number(qint64(std::floor(bytes))) + " B";
  // One decimal while it says something, whole numbers from 100 on.
  const QString number =
      bytes < 99.95 ? QString::number(bytes, 'f', 1) : QString::number(qint64(std::lround(bytes)));
  return number + " " + units[unit];
}

QString TimeLeftText(qint64 seconds) {
  seconds = qMax<qint64>(0, seconds);
  const qint64 h = seconds / 3600;
  const qint64 m = seconds / 60 % 60;
  const qint64 s = seconds % 60;
  const QString ss = QString("%1").arg(s, 2, 10, QChar('0'));
  if (h > 0) return QString("%1:%2:%3").arg(h).arg(m, 2, 10, QChar('0')).arg(ss);
  return QString("%1:%2").arg(m).arg(ss);
}

QString ProgressText(qint64 received, qint64 total, double bytesPerSecond) {
  const QString dot = QString::fromUtf8(" \u00b7 ");
  const QString speed = SizeText(qMax(0.0, bytesPerSecond)) + "/s";
  if (total <= 0) return SizeText(double(qMax<qint64>(0, received))) + dot + speed;
  const qint64 done = qBound<qint64>(0, received, total);
  // In 128 bits: a length near 2^63 times 100 does not fit in 64.
  const auto percent = qint64(static_cast<__int128>(done) * 100 / total);
  QString text = QString::number(percent) + "%" + dot + speed;
  // A time beyond kMaxTimeLeft says no more than none.
  const double left = bytesPerSecond > 0 ? std::ceil(double(total - done) / bytesPerSecond) : -1;
  if (left >= 0 && left < double(kMaxTimeLeft)) text += dot + TimeLeftText(qint64(left)) + " left";
  return text;
}

void SpeedMeter::add(qint64 nowMs, qint64 received) {
  // A transfer that started over counts from its new start.
  if (!samples_.empty() && received < samples_.back().second) samples_.clear();
  samples_.emplace_back(nowMs, received);
  // Keep one sample at or before the window's start, so the average spans the whole window.
  while (samples_.size() > 2 && samples_[1].first <= nowMs - kWindowMs) samples_.pop_front();
}

double SpeedMeter::bytesPerSecond() const {
  if (samples_.size() < 2) return 0;
  const auto& [t0, b0] = samples_.front();
  const auto& [t1, b1] = samples_.back();
  if (t1 <= t0) return 0;
  return double(b1 - b0) * 1000.0 / double(t1 - t0);
}

}  // namespace download
