/*
 * Advances a 32-bit seed and scales it to the asked range: from seed 0, Draw(10) makes the seed 1
 * and returns 0.
 */
#include "player/playlist/LinearRandom.h"

namespace playlist {

int LinearRandom::Draw(int n) {
  seed_ = seed_ * 134775813u + 1u;
  // The seed has advanced even for an empty range.
  if (n <= 0) return 0;
  return static_cast<int>((static_cast<uint64_t>(seed_) * static_cast<uint64_t>(n)) >> 32);
}

LinearRandom& LinearRandom::Process() {
  static LinearRandom generator;
  return generator;
}

}  // namespace playlist
