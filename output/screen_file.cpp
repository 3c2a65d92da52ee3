#include "wirefox/output/screen_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/housekeeping.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/ascii.h"
#include "wirefox/pc/dos_files.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

namespace {

constexpr std::size_t kPieceBytes = 12;
constexpr char kEndOfFileMark = '\x1a';  // ^Z

// One display: the caller's mode and key list, and the flags that live for this call only (the
// More prompt runs a display of its own inside a line display).
struct Display {
  int& mode;
  std::string& keys;
  bool stopped = false;
  bool examineKeys = false;
};

// Clock seconds from `start` to now, counting a pass through midnight.
std::int32_t SecondsSince(std::int32_t start) {
  std::int32_t elapsed = ClockSecond() - start;
  if (elapsed < 0) elapsed += kClockSecondsPerDay;
  return elapsed;
}

void Pause() {
  const std::int32_t start = ClockSecond();
  FlushInput();
  while (SecondsSince(start) < DoorState[ScreenPauseSeconds] && KeyWaiting() == 0)
    pc::Current().Wait();
  FlushInput();  // the key that ended the pause is not used
}

void KeyCheck(Display& d) {
  if (KeyWaiting() == 0 || !d.examineKeys) return;
  const std::string key = pc::AsciiUpperCased(WaitKey());
  if (key == DoorText[PauseKey] && (d.mode == 3 || d.mode == 6 || d.mode == 7)) {
    Pause();
    return;
  }
  if (key == DoorText[StopKey] && (d.mode == 3 || d.mode == 6)) {
    d.stopped = true;
    PurgeOutput();
  }
  if (d.mode == 6 || d.mode == 7) return;
  if (const auto at = d.keys.find(key); at != std::string::npos) {
    d.stopped = true;
    d.keys = d.keys.substr(at, 1);
    PurgeOutput();
  }
}

void WaitForListedKey(Display& d) {
  d.examineKeys = true;
  while (!d.stopped) {
    IdleTick();
    KeyCheck(d);
  }
}

void ShowText(Display& d, std::string_view text) {
  for (std::size_t at = 0; at < text.size(); at += kPieceBytes) {
    SendText(text.substr(at, kPieceBytes));
    KeyCheck(d);
  }
  if (d.mode == 1 && !d.keys.empty()) WaitForListedKey(d);
}

// Runs the key check when a key is waiting and the caller may use keys during the display.
void KeysBetweenPieces(Display& d) {
  if (KeyWaiting() != 0 && DoorSession.PauseKeysEnabled == 1) KeyCheck(d);
}

// A screen file that is there but cannot be shown (a folder the system would not read, no
// descriptor left, a read error, a FIFO of its name): the caller sees what a missing file shows,
// the sysop's log says what happened.
void LogUnreadable(const std::string& name, const std::string& why) {
  if (!why.empty() && why != "File not found") LogEvent("screen file " + name + ": " + why);
}

// Whether `name` names exactly one file; what kept the lookup from seeing it goes to the log.
bool ScreenFileThere(const std::string& name) {
  std::string trouble;
  if (pc::FindFiles(name, trouble).size() == 1) return true;
  LogUnreadable(name, trouble);
  return false;
}

void ShowPieces(Display& d, pc::InputFile& file) {
  char piece[kPieceBytes];
  while (!file.AtEnd() && !d.stopped) {
    const std::size_t count = file.Read(piece, kPieceBytes);
    if (count == 0) break;  // a read error: the end as far as the display goes
    SendText(std::string_view(piece, count));
    KeysBetweenPieces(d);
  }
  file.Close();
  if (d.stopped) return;
  if (d.mode == 4) WaitForListedKey(d);
}

// The More prompt: true when the caller answers with the NoKey.
bool MoreSaysNo() {
  std::string keys = "\r" + DoorText[YesKey] + DoorText[NoKey];
  std::string answer;
  ShowPrompt(DoorText[MorePrompt], keys, answer, 0);
  if (answer != "\r") SendText(pc::AsciiUpperCased(answer));
  SendText(DoorText[MoreErase]);
  return answer == DoorText[NoKey];
}

void ShowLines(Display& d, pc::InputFile& file) {
  if (DoorSession.PauseKeysEnabled == 1) d.examineKeys = true;
  d.mode = d.mode == 8 ? 6 : 7;
  int counter = 2;
  std::string line;
  while (!file.AtEnd() && !d.stopped) {
    file.ReadLine(line);
    const std::size_t mark = line.find(kEndOfFileMark);
    if (mark == 0) break;
    if (mark != std::string::npos) line.resize(mark);
    if (++counter == DoorState[WindowBottomRow]) {
      counter = 1;
      if (MoreSaysNo()) return;  // the file closes with `file`
    }
    SendLine(line);
    KeysBetweenPieces(d);
    if (mark != std::string::npos) break;
  }
}

}  // namespace

void DisplayText(const std::string& source, int& mode, std::string& keys) {
  keys = pc::AsciiUpperCased(keys);
  StatusUpdate(0);
  Display d{mode, keys};
  if (mode <= 3) {
    ShowText(d, source);
    return;
  }
  pc::InputFile file;
  if (!ScreenFileThere(source)) {
    FileNotFound();
    return;
  }
  if (!file.Open(source)) {
    LogUnreadable(source, file.Error());
    FileNotFound();
    return;
  }
  struct ReadErrorLogger {
    pc::InputFile& file;
    const std::string& name;
    ~ReadErrorLogger() {
      if (file.Failed()) LogUnreadable(name, "cannot be read: " + file.Error());
    }
  } logReadError{file, source};
  d.examineKeys = DoorSession.PauseKeysEnabled != 0;
  // The hints start with a form feed: an ANSI caller's terminal is cleared and homed for it.
  if (mode == 6 || mode == 8) SendLine(WithCallerClears(DoorText[StopPauseHint]));
  if (mode == 7 || mode == 9) SendLine(WithCallerClears(DoorText[PauseHint]));
  if (mode == 8 || mode == 9) {
    ShowLines(d, file);
    return;
  }
  ShowPieces(d, file);
}

std::string InFolder(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  const char last = folder.back();
  return std::string(folder) + (last == '/' || last == '\\' ? "" : "/") + std::string(name);
}

void ShowScreenFile(const std::string& base, const std::string& keys, std::string& answer,
                    int kind) {
  // A bare name is looked up in the door's screen folder (--screens), when it has one.
  const bool bare = base.find_first_of("/\\") == std::string::npos;
  const std::string path = bare ? InFolder(DoorSession.ScreenFolder, base) : base;
  std::string name = path + ".ANS";
  if (DoorSession.Emulation <= 0 || !ScreenFileThere(name)) {
    name = path + ".ASC";
    if (!ScreenFileThere(name)) {
      FileNotFound();
      return;
    }
  }
  int mode = kind <= 0 ? 4 : 5;
  std::string list = keys;
  DisplayText(name, mode, list);
  answer = list;
}

void ShowPrompt(const std::string& text, std::string& keys, std::string& answer, int kind) {
  int mode = 0;
  if (kind == 0) mode = 1;
  if (kind == 1) mode = 2;
  if (kind == 2) mode = 3;
  DisplayText(text, mode, keys);
  answer = keys;
}

void ShowFile(const std::string& name, int noStop) {
  int mode = noStop == 1 ? 7 : 6;
  std::string keys;
  DisplayText(name, mode, keys);
}

void ShowFileMore(const std::string& name, int noStop) {
  int mode = noStop == 0 ? 8 : 9;
  std::string keys;
  DisplayText(name, mode, keys);
}

void FileNotFound() {
  SendLine(DoorText[MissingFileText]);
  TickDelay(DoorState[MissingFileDelayTicks]);
}

void PurgeOutput() {
  if (DoorSession.PortMode == 0) CallerLine.PurgeOutput();
}

void SetPauseKeys(int flag) {
  DoorSession.PauseKeysEnabled = static_cast<std::int16_t>(flag);
}

}  // namespace wirefox
