// Fuzzes the probe that asks the caller's terminal for its character set, and the bytes it hands
// back to the line, on the simulated platform: whatever the caller sends meanwhile, in whatever
// pieces and at whatever pace, even without pause,
// - the probe ends within its two questions' time (2 x kCharsetProbeTicks virtual ticks), or at
//   the pass after the sysop's Alt-X, through the door's way out (ProgramExit);
// - it keeps at most kProbeKeptBytes of the caller's bytes;
// - those are the first of the caller's bytes it read, in order, each once, with the cursor
//   reports (ESC [ 1-5 digits ; 1-5 digits R) taken out: a report never comes back as keys;
// - it answers UTF-8 only for two reports on the same row, one column apart.
//
// Input: the first byte holds the flags (bit 0: the caller sends the stream again and again,
// whenever the line runs low, a caller who never stops; bit 1: the sysop presses Alt-X), the
// second the piece size (1 to 256 bytes), the third the pause between pieces (bits 0-1: 0 to 3
// ticks; 0 delivers everything before the probe) and the tick of the sysop's key (bits 2-7); the
// rest is what the caller sends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_door.h"
#include "wirefox/door/call_clock.h"
#include "wirefox/door/caller_charset.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/output/console_state.h"
#include "wirefox/pc/program_exit.h"
#include "wirefox/pc/sim_platform.h"

namespace {

using wirefox::pc::SimPlatform;

// A broken invariant: says which one, then aborts, so that libFuzzer keeps the input.
[[noreturn]] void Broken(int line) {
  std::fprintf(stderr, "%s:%d: invariant broken\n", __FILE__, line);
  std::abort();
}

struct Report {
  int row = 0;
  int column = 0;
};

// The length of the cursor report at the start of `s`, 0 when there is none.
std::size_t ReportAt(std::string_view s, Report& report) {
  if (s.size() < 2 || s[0] != '\x1b' || s[1] != '[') return 0;
  std::size_t i = 2;
  int numbers[2] = {0, 0};
  for (int part = 0; part < 2; ++part) {
    const std::size_t first = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - first < 6) {
      numbers[part] = numbers[part] * 10 + (s[i] - '0');
      ++i;
    }
    if (i == first || i - first > 5 || i == s.size()) return 0;
    if (s[i] != (part == 0 ? ';' : 'R')) return 0;
    ++i;
  }
  report = {numbers[0], numbers[1]};
  return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wirefox;
  if (size < 3) return 0;
  const bool endless = (data[0] & 1) != 0;
  const bool sysopKey = (data[0] & 2) != 0;
  const std::size_t piece = 1 + data[1];
  const std::uint64_t pause = data[2] & 3;
  const std::uint64_t keyTick = data[2] >> 2;
  const std::string stream(reinterpret_cast<const char*>(data + 3), size - 3);
  if (endless && stream.empty()) return 0;

  SimPlatform sim(".");
  pc::ScopedPlatform installed(sim);
  if (!wirefox::fuzz::OpenFuzzDoor(wirefox::kCharsetCp437)) Broken(__LINE__);

  // Everything the caller sent, in order (the stream, repeated for a caller who never stops).
  std::string sent;
  auto send = [&sent](SimPlatform& s, std::string_view bytes) {
    s.CallerSends(bytes);
    sent += bytes;
  };
  std::size_t next = 0;  // where a caller who never stops is in the stream
  if (endless) {
    sim.OnSendOrPoll([&](SimPlatform& s) {
      if (s.PendingCallerBytes() >= piece) return;
      std::string more;
      while (more.size() < piece) {
        more += stream[next];
        next = (next + 1) % stream.size();
      }
      send(s, more);
    });
  } else if (pause == 0) {
    send(sim, stream);
  } else {
    for (std::size_t k = 0; k * piece < stream.size(); ++k) {
      const std::string part = stream.substr(k * piece, piece);
      sim.At(1 + k * pause, [part, &send](SimPlatform& s) { send(s, part); });
    }
  }
  if (sysopKey) {
    sim.At(keyTick, [](SimPlatform& s) {
      s.PressKey(pc::KeyStroke{0, 0x2D, true});  // Alt-X
    });
  }

  const std::uint64_t start = sim.Elapsed();
  int charset = -1;
  bool left = false;
  try {
    charset = ProbeCallerCharset();
  } catch (const pc::ProgramExit&) {
    left = true;
  }
  sim.OnSendOrPoll(nullptr);
  const std::uint64_t took = sim.Elapsed() - start;
  if (took > 2 * kCharsetProbeTicks) Broken(__LINE__);
  if (left) {
    // Only the sysop's key ends the probe, at the pass after it is pressed.
    if (!sysopKey || sim.Elapsed() > keyTick + 1) Broken(__LINE__);
    CallerLine.Close();
    return 0;
  }

  // What the probe read from the line, and what it should have made of it.
  const std::size_t pending = sim.PendingCallerBytes();
  const std::string_view read = std::string_view(sent).substr(0, sent.size() - pending);
  std::string kept;
  std::vector<Report> reports;
  for (std::size_t i = 0; i < read.size();) {
    Report report;
    if (const std::size_t length = ReportAt(read.substr(i), report); length != 0) {
      reports.push_back(report);
      i += length;
      continue;
    }
    if (kept.size() < kProbeKeptBytes) kept += read[i];
    ++i;
  }
  if (reports.size() > 2) Broken(__LINE__);
  const bool utf8 = reports.size() == 2 && reports[1].row == reports[0].row &&
                    reports[1].column == reports[0].column + 1;
  if (charset != (utf8 ? kCharsetUtf8 : kCharsetCp437)) Broken(__LINE__);

  // The bytes handed back come first, then what is still on the line, each once.
  std::string keys;
  while (CallerLine.CharWaiting() != 0) {
    keys += static_cast<char>(CallerLine.ReadChar());
    if (keys.size() > kept.size() + pending) Broken(__LINE__);
  }
  if (keys.size() != kept.size() + pending) Broken(__LINE__);
  if (keys.compare(0, kept.size(), kept) != 0) Broken(__LINE__);
  if (keys.compare(kept.size(), pending, sent, sent.size() - pending, pending) != 0)
    Broken(__LINE__);
  CallerLine.Close();
  return 0;
}
