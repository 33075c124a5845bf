#pragma once
// The process's pseudo-random generator used by Shuffle: seed := seed * 134775813 + 1 (mod 2^32);
// a draw in [0, n) is the upper 32 bits of seed * n (64-bit), after the seed advanced. The seed
// starts at 0 and never comes from the clock, so the first shuffle of a list repeats run to run.
#include <cstdint>

namespace playlist {

class LinearRandom {
 public:
  explicit LinearRandom(uint32_t seed = 0) : seed_(seed) {}
  int Draw(int n);
  uint32_t seed() const { return seed_; }

  // The one generator of this process.
  static LinearRandom& Process();

 private:
  uint32_t seed_;
};

}  // namespace playlist
