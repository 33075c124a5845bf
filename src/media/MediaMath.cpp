/*
 * Maps the controls' volume and zoom positions to mpv's values through small pure functions.
 */
#include "media/MediaMath.h"

#include <algorithm>
#include <cmath>

namespace media {

int AttenuationFromLinear(int v) {
  const int clamped = std::clamp(v, 0, kLinearVolumeMax);
  // Position 0 gives -10000, 100 gives -4989 and 10000 gives 0.
  const int att = static_cast<int>(std::lround(std::log(clamped + 1.0) * 1085.73)) - 10000;
  return std::min(att, 0);
}

double GainFromAttenuation(int hundredthsDb) {
  if (hundredthsDb <= kSilentAttenuation) return 0.0;
  if (hundredthsDb >= 0) return 1.0;
  // 2000 is 20 dB per decade in hundredths: -2000 gives 0.1.
  return std::pow(10.0, hundredthsDb / 2000.0);
}

double MpvVolumeFromGain(double gain) {
  if (gain <= 0.0) return 0.0;
  return 100.0 * std::cbrt(std::min(gain, 1.0));
}

double MpvVolumeFromLinear(int v) {
  return MpvVolumeFromGain(GainFromAttenuation(AttenuationFromLinear(v)));
}

double VideoZoomFromDigitalZoom(int z) {
  // The cap of 99 keeps the divisor above zero; 50 gives a zoom of 1.
  const int clamped = std::clamp(z, 0, 99);
  return std::log2(100.0 / (100.0 - clamped));
}

}  // namespace media
