#include "wall_door.h"

#include <deque>
#include <string>

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/leaving.h"
#include "wirefox/input/keys.h"
#include "wirefox/input/line_input.h"
#include "wirefox/main/run_door.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/dos_files.h"
#include "wirefox/pc/file_lock.h"
#include "wirefox/pc/platform.h"
#include "wirefox/pc/program_exit.h"

namespace wall {

using namespace wirefox;

std::string WithoutControls(std::string_view text) {
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 32 && c != 127) out += c;
  return out;
}

std::string EntryLine(const Entry& entry) {
  return WithoutControls(entry.name) + "\t" + WithoutControls(entry.text) + "\n";
}

Entry ParseEntry(std::string_view line) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return {"", WithoutControls(line)};
  return {WithoutControls(line.substr(0, tab)), WithoutControls(line.substr(tab + 1))};
}

namespace {

// One pass of the door's wait while another node holds the wall: the sysop's keys and the
// carrier watch, one step of the call clock, then sleep until the next tick. Any of them may end
// the call.
void ServeWhileWaiting() {
  KeyWaiting();
  StatusUpdate(0);
  pc::Current().Wait();
}

// Tells the caller and the sysop that the wall cannot be used, and leaves.
[[noreturn]] void WallUnusable(const pc::LockedFile& file, pc::LockResult result) {
  if (result == pc::LockResult::kBusy) {
    SendLine("The wall is busy on another node. Please try again later.");
    SetLeaveReason("wall: busy");
  } else {
    ReportToSysop("wall_door: " + file.Error() + "\n");
    SendLine("The wall is out of order today; the sysop has been told.");
    SetLeaveReason("wall: file unusable");
  }
  LeaveDoor();
}

// Takes the wall's lock (creating a missing wall), or leaves the door when it cannot.
void LockWall(pc::LockedFile& file) {
  const pc::LockResult result =
      file.Open(kWallFile, true, kLockPatienceTicks, [] { ServeWhileWaiting(); });
  if (result != pc::LockResult::kLocked) WallUnusable(file, result);
}

// The newest kShownLines entries of the locked wall, oldest first.
std::deque<Entry> ReadWall(const pc::LockedFile& file) {
  std::deque<Entry> entries;
  pc::InputFile in;
  if (!in.Open(file.Path())) return entries;  // just created and still empty, or gone: no lines
  std::string line;
  while (in.ReadLine(line, 1024)) {  // longer lines are cut: the wall shows 60 characters anyway
    if (line.empty()) continue;
    entries.push_back(ParseEntry(line));
    if (entries.size() > static_cast<std::size_t>(kShownLines)) entries.pop_front();
  }
  return entries;
}

void ShowWall(const std::deque<Entry>& entries) {
  SetColor(14, 0);
  SendLine("The wall: what callers said last");
  if (entries.empty()) {
    SetColor(7, 0);
    SendLine("  (nothing yet: be the first)");
  }
  for (const Entry& entry : entries) {
    SetColor(11, 0);
    SendText("  " + entry.name.substr(0, kNameWidth) + ": ");
    SetColor(7, 0);
    SendLine(entry.text.substr(0, kLineWidth));
  }
  SendBlankLines(1);
}

}  // namespace

const DoorInfo& Info() {
  static const DoorInfo info = [] {
    DoorInfo door;
    door.programName = "wall_door";
    door.version = "1.0";
    door.title = "The wall";
    door.configName = "WALL.CFG";
    door.description =
        "The wall: the last lines callers left, and one line of the caller's own. Several nodes\n"
        "may run it at once; the wall is WALL.TXT in the working directory.\n";
    return door;
  }();
  return info;
}

int RunWallDoor(const std::vector<std::string>& arguments, std::string* output) {
  std::string printed;
  const int code = RunDoorWithArguments(arguments, Info(), WriteOnTheWall, printed);
  if (output != nullptr) *output = printed;
  return code;
}

void WriteOnTheWall() {
  {
    pc::LockedFile file;
    LockWall(file);
    const std::deque<Entry> before = ReadWall(file);
    file.Close();  // never hold the wall while the caller types
    ShowWall(before);

    std::string line;
    LineInput(kQuestion, line, 15, 1, kLineWidth);  // the call may end in here
    const Entry entry{DoorText[CallerName], WithoutControls(line)};
    if (entry.text.empty()) {
      SendLine("Nothing written. Maybe next time!");
      SetLeaveReason("wall: nothing written");
      LeaveDoor();
    }

    LockWall(file);
    if (!file.Append(EntryLine(entry))) {
      const std::string error = file.Error();
      file.Close();
      ReportToSysop("wall_door: " + error + "\n");
      SendLine("Your line could not be written; the sysop has been told.");
      SetLeaveReason("wall: file unusable");
      LeaveDoor();
    }
    const std::deque<Entry> after = ReadWall(file);
    file.Close();
    SendBlankLines(1);
    ShowWall(after);
    SetLeaveReason("wall: line written");
  }
}

}  // namespace wall
