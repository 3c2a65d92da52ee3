// What a flood of hostile AVATAR repeats typed by a caller costs the console's interpreter.
//
// A caller types the nine bytes ^V ^Y 5 ^V ^Y 1 ^L 255 255 over and over, and the door echoes each
// key: the console is given every byte in a call of its own. Fully obeyed, each nine bytes ask
// for 255 x 255 = 65,025 window clears. The program feeds the sequence `rounds` times (500 unless
// given), for an ANSI caller and for an AVATAR caller, and prints the processor time taken and
// the work the interpreter counted (cells written, cleared or moved, and bytes read).
//
//   build-bench/bench/console_flood [rounds]

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "wirefox/door/door_tables.h"
#include "wirefox/output/console_state.h"
#include "wirefox/pc/platform.h"
#include "wirefox/pc/sim_platform.h"

namespace {

constexpr char kSequence[] = "\x16\x19\x05\x16\x19\x01\x0c\xff\xff";
constexpr std::string_view kNine(kSequence, 9);

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void Run(const char* name, int emulation, int rounds) {
  wirefox::DoorSession.Emulation = static_cast<std::int16_t>(emulation);
  wirefox::DoorSession.LocalAvatar = 1;
  wirefox::ResetConsole();
  const double start = CpuSeconds();
  for (int round = 0; round < rounds; ++round) {
    for (const char c : kNine)
      wirefox::ConsolePutText(std::string_view(&c, 1));
  }
  const double seconds = CpuSeconds() - start;
  std::printf("%-7s caller: %d x 9 bytes in %.3f s of processor time, %.1f us per sequence", name,
              rounds, seconds, seconds * 1e6 / rounds);
  std::printf(", work %llu (%.0f per byte)\n",
              static_cast<unsigned long long>(wirefox::ConsoleState.Work),
              static_cast<double>(wirefox::ConsoleState.Work) / (9.0 * rounds));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 500;
  if (rounds <= 0) {
    std::fprintf(stderr, "usage: console_flood [rounds]\n");
    return 2;
  }
  wirefox::pc::SimPlatform sim(".");
  wirefox::pc::ScopedPlatform installed(sim);
  Run("ANSI", 1, rounds);
  Run("AVATAR", 2, rounds);
  return 0;
}
