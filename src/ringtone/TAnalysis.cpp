#include "ringtone/TAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ringtone {

TAnalysis::TAnalysis(int channels, int bitsPerSample, int windowSamples, int columns)
    : channels_(std::clamp(channels, 1, 2)),
      bits_(bitsPerSample == 8 ? 8 : 16),
      window_(std::max(0, windowSamples)),
      columns_(std::max(1, columns)),
      perColumn_(std::max(1, window_ / columns_)),
      bias_(bits_ == 8 ? 0 : 128) {}

void TAnalysis::Compute(const QByteArray& window) {
  const int bytes = bits_ / 8;
  const int align = bytes * channels_;
  const qint64 frames = std::min<qint64>(window.size() / align, qint64(columns_) * perColumn_);
  const auto* data = reinterpret_cast<const unsigned char*>(window.constData());
  for (int c = 0; c < channels_; ++c) {
    if (frames == 0) {
      levels_[c] = 0.f;
      continue;
    }
    int lo = 255, hi = 0;
    for (qint64 i = 0; i < frames; ++i) {
      const int v = (data[i * align + c * bytes + bytes - 1] + bias_) % 256;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    const int peak = std::max(std::abs(lo - 128), std::abs(hi - 128));
    levels_[c] = float(std::sqrt(double(peak) / 128.0));
  }
}

}  // namespace ringtone
