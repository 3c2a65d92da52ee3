// wirefox-preview: shows a screen file on the sysop's console as a caller's screen would show it,
// through the door library's console interpreter, and can save the result as an ANSI picture.
//
//   wirefox-preview [--avatar] [--seconds N] [--save PICTURE.ANS] FILE
//
// The console is the terminal on standard input and output, or the one DOOR_CONSOLE names; with
// neither the preview runs headless, which is still useful with --save. It ends at the first key
// pressed on the console, after N seconds (--seconds; headless, at once), or at SIGINT/SIGTERM.
// --avatar reads AVATAR codes (^V, ^Y) besides ANSI, as the door does for an AVATAR caller.
//
// A small door program built on the library: it installs the platform, sets up the console's
// state, feeds the file to the console in the pieces the door sends in, and gives the terminal
// back on every way out.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "door/door_tables.h"
#include "door/sysop_console.h"
#include "output/console_state.h"
#include "output/output_primitives.h"
#include "output/screen_save.h"
#include "pc/clock.h"
#include "pc/linux_platform.h"
#include "pc/process_signals.h"

namespace {

int Usage() {
  std::cerr << "usage: wirefox-preview [--avatar] [--seconds N] [--save PICTURE.ANS] FILE\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace wirefox;
  bool avatar = false;
  int seconds = -1;
  std::string save;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--avatar") {
      avatar = true;
    } else if (arg == "--seconds" && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || value < 0 || value > 86400) return Usage();
      seconds = static_cast<int>(value);
    } else if (arg == "--save" && i + 1 < argc) {
      save = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && file.empty()) {
      file = arg;
    } else {
      return Usage();
    }
  }
  if (file.empty()) return Usage();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "wirefox-preview: " << file << ": cannot be read\n";
    return 1;
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  pc::LinuxPlatform platform;
  pc::ScopedPlatform installed(platform);
  SetFixedStrings();
  // --avatar shows the file as an AVATAR caller's terminal would; else ^V and ^Y are glyphs.
  DoorSession.Emulation = static_cast<std::int16_t>(avatar ? 2 : 1);
  DoorSession.LocalAvatar = 1;
  ResetConsole();
  OpenSysopConsole(0, 0);
  if (!platform.ConsoleShown() && seconds < 0) seconds = 0;  // headless: nobody to look

  // The door sends a screen file in pieces of a dozen bytes or so.
  constexpr std::size_t kPiece = 12;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece)
    ConsoleWrite(std::string_view(bytes).substr(at, kPiece));

  // Wait for a key, the time or a signal; the console is drawn while waiting.
  const std::uint32_t start = platform.Ticks();
  const std::uint32_t limit =
      seconds < 0 ? pc::kTicksPerDay : pc::TicksAtNanos(seconds * 1'000'000'000LL);
  while (!pc::TerminationRequested() && !platform.PeekKey()) {
    if (pc::TicksBetween(start, platform.Ticks()) >= limit) break;
    platform.Wait();
  }
  CloseSysopConsole();
  if (!save.empty()) {
    std::string error;
    if (!SaveScreenAsAnsi(save, error)) {
      std::cerr << "wirefox-preview: " << error << "\n";
      return 1;
    }
  }
  return 0;
}
