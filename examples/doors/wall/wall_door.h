// The wall door: the last lines callers left, one line of the caller's own, the wall again.
//
// The wall is a text file beside the door, WALL.TXT, one entry a line: the caller's name, a tab
// and the line (LF ends; CR LF reads as well). Several nodes may run the door at once: every read
// and every append holds the file's lock (pc/file_lock.h), so no line is lost or mixed into
// another, and while another node holds it the door waits with the sysop's keys, the carrier
// watch and the call clock going on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wirefox/main/door_info.h"

namespace wall {

inline constexpr std::string_view kWallFile = "WALL.TXT";
inline constexpr std::string_view kQuestion = "Your line for the wall: ";
inline constexpr int kShownLines = 10;  // the wall shows the newest this many
inline constexpr int kLineWidth = 60;   // the longest line a caller can leave
inline constexpr int kNameWidth = 25;   // names are cut here on the wall
// How long the door waits for another node to finish with the wall: 10 seconds.
inline constexpr std::uint32_t kLockPatienceTicks = 182;

struct Entry {
  std::string name;
  std::string text;
};

// The text with every control byte (0 to 31, and DEL) taken out: nothing a caller types can
// break the file's lines or act on another caller's terminal.
std::string WithoutControls(std::string_view text);

// The file's line for an entry ("name<TAB>text\n"), and an entry from one of the file's lines; a
// line without a tab (written by hand) is all text. Both clean out control bytes.
std::string EntryLine(const Entry& entry);
Entry ParseEntry(std::string_view line);

// The door's name, version and help text for the library's start-up.
const wirefox::DoorInfo& Info();

// The door's work, once the library has opened it: the wall, the caller's line, the wall again.
void WriteOnTheWall();

// The whole door as its `main` runs it, on the platform already installed (a test's simulated
// one), from the arguments after the program's name to the exit code: 0 for every way out of a
// call, 1 when the configuration or drop file cannot be used or the line cannot be opened, 2 for
// a bad command line. What --help and --version print goes into `output` when it is given.
int RunWallDoor(const std::vector<std::string>& arguments, std::string* output = nullptr);

}  // namespace wall
