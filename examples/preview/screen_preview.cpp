// wirefox-preview: shows a screen file on the sysop's console as a caller's screen would show it,
// through the door library's console interpreter, and can save the result as an ANSI picture.
//
//   wirefox-preview [--avatar] [--seconds N] [--save PICTURE.ANS] FILE
//
// The console is the terminal on standard input and output, or the one DOOR_CONSOLE names; with
// neither the preview runs headless, which is still useful with --save. It ends at the first key
// pressed on the console, after N seconds (--seconds; headless, at once), or at SIGINT/SIGTERM.
// --avatar reads AVATAR codes (^V, ^Y) besides ANSI, as the door does for an AVATAR caller.
// FILE must be a regular file: a directory, a FIFO or a device is refused with exit code 1.
//
// A small door program built on the library: it installs the platform, sets up the console's
// state, feeds the file to the console in the pieces the door sends in, and gives the terminal
// back on every way out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "wirefox/door/door_tables.h"
#include "wirefox/door/sysop_console.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/output/screen_save.h"
#include "wirefox/pc/ascii.h"
#include "wirefox/pc/clock.h"
#include "wirefox/pc/linux_platform.h"
#include "wirefox/pc/process_signals.h"

namespace {

int Usage() {
  std::cerr << "usage: wirefox-preview [--avatar] [--seconds N] [--save PICTURE.ANS] FILE\n";
  return 1;
}

// A path as the messages show it: as it is when all printable, otherwise with every byte outside
// printable ASCII escaped, so that a control byte cannot act on the terminal.
std::string Shown(std::string_view path) {
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return wirefox::pc::PrintableAscii(path);
  }
  return std::string(path);
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// Opens the screen file: a regular file only, for a directory cannot be shown, a FIFO could keep
// the preview waiting for a writer and a device such as /dev/zero never ends. O_NONBLOCK keeps the
// open of a FIFO from waiting; nothing is read before the kind is known. The descriptor and the
// file's size, or -1 after a message.
int OpenScreenFile(const std::string& file, off_t& size) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    std::cerr << "wirefox-preview: " << Shown(file) << ": cannot be read\n";
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    std::cerr << "wirefox-preview: " << Shown(file) << ": not a regular file ("
              << KindOf(info.st_mode) << ")\n";
    ::close(fd);
    return -1;
  }
  size = info.st_size;
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace wirefox;
  pc::OpenClosedStandardDescriptors();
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
  off_t size = 0;
  const int fd = OpenScreenFile(file, size);
  if (fd < 0) return 1;

  pc::LinuxPlatform platform;
  pc::ScopedPlatform installed(platform);
  SetFixedStrings();
  // --avatar shows the file as an AVATAR caller's terminal would; else ^V and ^Y are glyphs.
  DoorSession.Emulation = static_cast<std::int16_t>(avatar ? 2 : 1);
  DoorSession.LocalAvatar = 1;
  ResetConsole();
  OpenSysopConsole(true, -1);
  if (!platform.ConsoleShown() && seconds < 0) seconds = 0;  // headless: nobody to look

  // The file is read a block at a time, up to the size it had when it was opened (a file that
  // grows while it is shown is not followed), and the door sends a screen file in pieces of a
  // dozen bytes or so.
  constexpr std::size_t kPiece = 12;
  std::string readError;
  {
    char block[4096];
    off_t left = size;
    while (left > 0) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(sizeof block)));
      const ssize_t got = ::read(fd, block, want);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) readError = std::strerror(errno);
      if (got <= 0) break;  // the file was cut short while shown: what was read is shown
      left -= got;
      const std::string_view piece(block, static_cast<std::size_t>(got));
      for (std::size_t at = 0; at < piece.size(); at += kPiece)
        ConsoleWrite(piece.substr(at, kPiece));
    }
    ::close(fd);
  }
  if (!readError.empty()) {
    CloseSysopConsole();
    std::cerr << "wirefox-preview: " << Shown(file) << ": cannot be read: " << readError << "\n";
    return 1;
  }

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
