// The door library's shared records: its copies of the door's 20 numeric settings (`DoorState`)
// and 37 texts (`DoorText`), the values it derives for the call (`DoorSession`), and the fixed
// strings every part of the door may use.
//
// The main program fills its own two tables and hands them to the library when the door opens;
// from then on the library reads only its copies below. Both tables are indexed from 1, with the
// names of the enumerations below: DoorState[InactivitySeconds], DoorText[CallerName].
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace wirefox {

// The numeric settings, 1 to 20. Ticks are BIOS clock ticks (about 18.2 a second); seconds are
// the door's clock seconds of 18 ticks.
enum DoorStateField : int {
  HangupDropTicks = 1,        // ticks DTR is held low for a hang-up                  (55)
  ScreenPauseSeconds = 2,     // longest timed pause of a screen display               (15)
  InactivitySeconds = 3,      // seconds without input before the caller is hung up    (300)
  NoCarrierDelayTicks = 4,    // ticks the no-carrier message stays before leaving     (18)
  MissingFileDelayTicks = 5,  // ticks of pause after "Data file not found."            (72)
  WindowBottomRow = 6,        // last console row of the caller's window               (23)
  WatchCarrier = 7,           // 1: every hot-key check tests the carrier              (1)
  StatusAttr = 8,             // attribute of the status rows                          (27)
  ClockRunning = 9,           // 1: the status line shows the minutes left             (1)
  SpareFlag = 10,             // not read by the door                                  (0)
  ShellRow = 11,              // console row for the cursor when the sysop shells out  (5)
  AllowSysopExit = 12,        // 1: the sysop's leave-the-door keys work               (1)
  LowTimeWarnSeconds = 13,    // the low-time warning comes below this many seconds    (120)
  AllowTimeAdjust = 14,       // 1: the sysop's add/remove-a-minute keys work          (0)
  SysopIntervened = 15,       // set to 1 after a sysop chat or shell                  (0)
  InChat = 16,                // 1 while sysop chat runs                               (0)
  StatusLineOn = 17,          // not 0: the console shows the status rows              (1)
  SpeedColumn = 18,           // column on row 25 of the speed or the local-mode mark  (42)
  LocalAvatar = 19,           // non-zero: an AVATAR caller's ^V, ^Y obeyed on console (1)
  ReleaseTimeSlices = 20,     // 1: give time back to the system while waiting        (1)
};
inline constexpr int kDoorStateFields = 20;

// The texts, 1 to 37: every configurable message of the library and the caller's data as text.
enum DoorTextEntry : int {
  ChatEnterText = 1,
  ChatHintText = 2,
  ChatGreetText = 3,
  ChatSysopColor = 4,
  ChatCallerColor = 5,
  ChatExitText = 6,
  IdleWarnText = 7,
  IdleHangupText = 8,
  ErrorPrefix = 9,
  StopPauseHint = 10,
  PauseHint = 11,
  PauseKey = 12,
  StopKey = 13,
  HangupText = 14,
  NoCarrierText = 15,
  MissingFileText = 16,
  ReturnText = 17,
  ExpiredMark = 18,
  ExpiredText = 19,
  MorePrompt = 20,
  YesKey = 21,
  NoKey = 22,
  MoreErase = 23,
  StatusBanner = 24,  // 80 characters for the sysop's status row; the tag of the system in 74-79
  PausedMark = 25,
  ShellNotice = 26,
  ShellBanner = 27,
  ShellBackText = 28,
  LowTimeText = 29,
  CallerName = 30,
  CallerLocation = 31,
  CallerSpeed = 32,
  ComPortText = 33,
  GraphicsText = 34,
  MinutesText = 35,
  LocalModeMark = 36,
  MinutesSuffix = 37,
};
inline constexpr int kDoorTextEntries = 37;

// A table of signed 16-bit settings indexed 1 .. 20. Index 0 exists but is never used.
struct DoorStateTable {
  std::array<std::int16_t, kDoorStateFields + 1> field{};
  std::int16_t& operator[](int index) { return field.at(static_cast<std::size_t>(index)); }
  std::int16_t operator[](int index) const { return field.at(static_cast<std::size_t>(index)); }
  friend bool operator==(const DoorStateTable&, const DoorStateTable&) = default;
};

// A table of byte strings (code page 437) indexed 1 .. 37. Index 0 exists but is never used.
struct DoorTextTable {
  std::array<std::string, kDoorTextEntries + 1> entry{};
  std::string& operator[](int index) { return entry.at(static_cast<std::size_t>(index)); }
  const std::string& operator[](int index) const {
    return entry.at(static_cast<std::size_t>(index));
  }
  friend bool operator==(const DoorTextTable&, const DoorTextTable&) = default;
};

// What the library derives when the door opens and keeps for the call.
struct DoorSessionRecord {
  std::int16_t ComPort = 0;  // the serial port number; 0 means no port
  // 1 in a local run (LocalRequested): no line, the sysop is the caller.
  std::int16_t LocalMode = 0;
  std::int16_t PortMode = -1;  // -1 no port, 0 the inherited connection, 1 a serial device
  std::int16_t Emulation = 0;  // 0 or less ASCII, 1 ANSI, 2 or more AVATAR
  std::int32_t TimeLimitSeconds = 0;
  std::int32_t StartSecond = 0;
  std::int32_t ClockDays = 0;        // midnights passed since the call clock started
  std::int32_t LastClockSecond = 0;  // the clock second of the last clock step
  std::int16_t LowTimeWarned = 0;
  std::int32_t IdleStart = 0;
  std::int16_t InactivitySeconds = 300;  // the library's copies of three settings
  std::int16_t WindowBottomRow = 23;
  std::int16_t LocalAvatar = 1;
  std::uint16_t VideoSegment = 0;  // B000h or B800h: which text-video memory the console uses
  std::int16_t MonoDisplay = 0;
  std::int16_t DesqviewVideo = 0;  // never 1 on Linux; kept so that leaving reads as it always did
  std::int16_t PauseKeysEnabled = 1;
  std::int16_t InShell = 0;  // 1 while the sysop's shell runs: no hot key is read then
  std::int16_t Leaving = 0;  // 1 once LeaveDoor has begun: it runs once
  // How the line is reached, set by the program before the door opens (defaults: as ever).
  std::int32_t LineHandle = -1;     // a descriptor the BBS left open (DOOR32.SYS), -1 none
  std::int16_t LineHandleType = 0;  // what the BBS says it is: 0 none, 1 serial, 2 telnet
  std::int16_t TelnetMode = 0;      // 0 auto (a TCP socket speaks telnet), 1 on, 2 off
  std::int32_t ConnectPort = 0;     // a loopback TCP port the BBS listens on for the door; 0 none
  std::int16_t CallerCharset = 0;   // the caller's character set: 0 CP437, 1 UTF-8, 2 find out
  // 1 when the sysop asked for a local run (the configuration's LOCAL, or --local): only then does
  // the door run with no line and its console on the terminal it runs in. A port of 0 without it
  // (a drop file's "local") means the caller is on standard input and output.
  std::int16_t LocalRequested = 0;
  // The door's name in every message for the sysop ("wirefox: the line to the caller cannot be
  // opened: ..."); the start-up sets it from the door's own name.
  std::string ProgramName = "wirefox";
  // The folder ShowScreenFile looks up a screen file in when its name has no folder of its own
  // ("" the working directory).
  std::string ScreenFolder;

  friend bool operator==(const DoorSessionRecord&, const DoorSessionRecord&) = default;
};

// The library's records. They live for the whole program, and ResetDoorLibrary
// (door/fresh_state.h) gives them back their first values before a further call in the same one.
extern DoorStateTable DoorState;
extern DoorTextTable DoorText;
extern DoorSessionRecord DoorSession;

// Fixed strings, set once by SetFixedStrings() when the door opens (the main program sets them
// too, before it builds its texts).
extern std::string Bel;        // ^G
extern std::string Crlf;       // "\r\n"
extern std::string Nul;        // the byte 0
extern std::string FormFeed;   // ^L
extern std::string Backspace;  // ^H
extern std::string RubOut;     // ^H, blank, ^H
void SetFixedStrings();

// The tables, the session and the fixed strings as a fresh process has them: every setting 0,
// every text and fixed string empty, the session's fields at their first values.
void ResetDoorTables();

// Reads a number from one of the texts ComPortText, GraphicsText and MinutesText. Leading blanks
// are skipped. "&" followed by any one character (the H of &H1F) starts a hexadecimal number
// whose digits run to the first character that is not one; otherwise an optional "-" and the run
// of decimal digits after it are read and the rest is ignored. No digits give 0.
//
// The result is 32 bits wide. A decimal number too large for it saturates at the nearest limit
// (2147483647 or -2147483648); a hexadecimal one keeps its low 32 bits, as a bit pattern.
std::int32_t ParseNumber(std::string_view text);

}  // namespace wirefox
