/*
 * Keeps the game's single generator state in GameRandom. RandomNumber steps it by a fixed odd
 * constant and scrambles the result, and ReseedRandom XORs in a scrambled value built from the
 * date and the tick count.
 */
#include "game/game_random.h"

#include "wirefox/pc/clock.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

GameRandomRecord GameRandom;

namespace {

constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ull;

std::uint64_t Scramble(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void ReseedRandom() {
  const pc::CalendarDate date = pc::Current().Today();
  const std::uint64_t day = static_cast<std::uint64_t>(date.year) * 10000u +
                            static_cast<std::uint64_t>(date.month) * 100u +
                            static_cast<std::uint64_t>(date.day);
  // The date number fills the upper 32 bits, and the BIOS tick count is ORed into the lower bits.
  const std::uint64_t timeOfDay = (day << 32) | BiosTicks();
  GameRandom.state ^= Scramble(timeOfDay + kGoldenGamma);
}

double RandomNumber() {
  GameRandom.state += kGoldenGamma;
  // Scaling the top 53 bits by 2^-53 stays below 1, so RandomFrom1To never returns n + 1.
  return static_cast<double>(Scramble(GameRandom.state) >> 11) * 0x1.0p-53;
}

int RandomFrom1To(int n) {
  return static_cast<int>(RandomNumber() * n) + 1;
}

}  // namespace wirefox
