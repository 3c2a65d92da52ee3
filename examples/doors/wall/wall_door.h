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

// The whole door, from the command tail (the configuration file's name) to the exit code: 0 for
// every way out of a call, 1 when the configuration or drop file cannot be used or the line
// cannot be opened. Runs on the installed platform (pc::ScopedPlatform).
int RunWallDoor(std::string_view commandTail);

}  // namespace wall
