// What reading back the caller's bytes handed to the line (SerialLine::ReturnInput) costs, per
// byte, for a growing number of them: the cost per byte must not grow with the count. Prints the
// figures and exits 1 when reading 32 times more bytes costs over 4 times more per byte. Run by
// hand, see docs/robustness.md.
#include <chrono>
#include <cstdio>
#include <string>

#include "wirefox/door/serial_line.h"
#include "wirefox/pc/sim_platform.h"

int main() {
  using namespace wirefox;
  pc::SimPlatform sim(".");
  pc::ScopedPlatform installed(sim);
  std::int16_t irq = 0;
  if (!CallerLine.Open(1, irq, 8, 'N', 0, 0, 1).ok) return 2;
  double first = 0;
  double last = 0;
  for (std::size_t count = 64 * 1024; count <= 2 * 1024 * 1024; count *= 2) {
    const std::string bytes(count, 'k');
    const auto start = std::chrono::steady_clock::now();
    CallerLine.ReturnInput(bytes);
    std::size_t read = 0;
    while (CallerLine.CharWaiting() != 0) {
      CallerLine.ReadChar();
      ++read;
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    const double perByte = took.count() / static_cast<double>(read);
    std::printf("%8zu bytes handed back: read in %10.3f ms, %8.2f ns a byte\n", count,
                took.count() / 1e6, perByte);
    if (first == 0) first = perByte;
    last = perByte;
  }
  const bool linear = last <= 4 * first;
  std::printf("%s: 2 MB cost %.1f times as much a byte as 64 KB\n",
              linear ? "linear" : "NOT LINEAR", last / first);
  return linear ? 0 : 1;
}
