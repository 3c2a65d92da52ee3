// The game's pseudo-random numbers: uniform over [0, 1), re-seeded from the time of day.
//
// Re-seeding mixes the time of day into the generator's state rather than replacing it, so that
// several draws within one tick of the clock, each after a re-seed, still differ. The state is a
// 64-bit counter stepped by an odd constant and scrambled on the way out (SplitMix64), which
// passes the usual statistical batteries and is plenty for figures, outcomes and an animation.
#pragma once

#include <cstdint>

namespace wirefox {

struct GameRandomRecord {
  std::uint64_t state = 0;
  friend bool operator==(const GameRandomRecord&, const GameRandomRecord&) = default;
};
extern GameRandomRecord GameRandom;

// Mixes the time of day (and the date) into the state.
void ReseedRandom();

// The next number, uniform over [0, 1), with 53 random bits.
double RandomNumber();

// floor(RandomNumber() * n) + 1: a whole number from 1 to n (n at least 1).
int RandomFrom1To(int n);

}  // namespace wirefox
