// The door's shared records, as the main program sees them.
//
// The door library's records (its `DoorState` and `DoorText` tables, `DoorSession`, the fixed
// strings and ParseNumber) are declared in door/door_tables.h and included here. The main program
// adds what it owns itself: `CallerInfo`, filled by start-up from the command line, the
// configuration file and the BBS drop file, and the ANSI attribute strings used in its texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "wirefox/door/door_tables.h"

namespace wirefox {

// Which kind of drop file the BBS left (DropKind).
enum DropFileKind : std::int16_t {
  kDropUnknown = -1,
  kDropLocal = 0,
  kDropDorinfo = 1,   // DORINFOx.DEF
  kDropDoorSys = 2,   // DOOR.SYS
  kDropInfoBbs = 3,   // INFO.BBS
  kDropCallinfo = 4,  // CALLINFO.BBS
  kDropSfDat = 5,     // SF*.DAT
  kDropChainTxt = 6,  // CHAIN.TXT
  kDropPcboard = 7,   // PCBOARD.SYS
  kDropDoor32 = 8,    // DOOR32.SYS, when none of the seven names above fits
};

inline constexpr int kConfigItems = 10;

struct CallerInfoRecord {
  std::string ConfigPath;  // the command tail, upper-cased
  // The ten configuration items as read, indexed 1 .. 10 (index 0 unused).
  std::array<std::string, kConfigItems + 1> ConfigItem{};
  std::string SysopFirstName;      // item 1
  std::string SysopLastName;       // item 2
  std::int16_t IrqNumber = 0;      // item 5, rounded
  std::int16_t PortRequest = 0;    // item 9, rounded
  std::int16_t HandshakeMode = 0;  // item 10, rounded
  std::string DropPath;            // item 8 upper-cased, or "LOCAL"
  std::string DropName;            // item 8 as given: the drop file is opened and named by it
  std::int16_t DropKind = kDropUnknown;
  // A local run, the sysop's own choice (LOCAL, or --local): the door runs on this terminal with no
  // line. A drop file alone never makes a run local (its port 0 means the caller is on standard
  // input and output).
  bool LocalRun = false;
  // The caller's data as text; copied into the DoorText entries of the same names.
  std::string CallerName;
  std::string CallerLocation;
  std::string CallerSpeed;
  std::string ComPortText;
  std::string GraphicsText;
  std::string MinutesText;
  // Where the drop file gives the minutes left ("line 19", "bytes 110 and 111") and the text it
  // gives there (for CHAIN.TXT the seconds left), for the message when no minutes are left.
  std::string MinutesPlace;
  std::string MinutesGiven;
  // What only some drop files tell: a descriptor the BBS left open for the door and what kind it
  // is (DOOR32.SYS: 1 serial, 2 telnet; 0 none), and the node number (for the log; "" unknown).
  std::int32_t LineHandle = -1;
  std::int16_t LineHandleType = 0;
  std::string Node;
  // The folder the game's screen files are looked up in (--screens); "" is the working directory.
  std::string ScreenFolder;
  // The BBS's name, when the door's keyword file gives it (bbs_name); "" otherwise.
  std::string BbsName;

  friend bool operator==(const CallerInfoRecord&, const CallerInfoRecord&) = default;
};

extern CallerInfoRecord CallerInfo;

// The ANSI attribute strings of the main program: escape sequences for a caller with graphics,
// empty strings otherwise.
extern std::string AnsiReset;
extern std::string AnsiBlink;
extern std::string AnsiBold;
extern std::string AnsiRed;
extern std::string AnsiGreen;
extern std::string AnsiYellow;
extern std::string AnsiMagenta;
extern std::string AnsiCyan;
extern std::string AnsiWhite;
extern std::string AnsiBlackBack;

// Sets the attribute strings to their sequences when `graphicsText` is "1" or more in byte-wise
// string order ("1", "2", "10", but not "" or "0"), and to empty strings otherwise.
void SetAnsiAttributeStrings(std::string_view graphicsText);

// Every record of start-up and of the door library back to the state a fresh process has:
// CallerInfo, the attribute strings, the periodic event (EventTimer), then ResetDoorLibrary
// (door/fresh_state.h). A program that runs several calls in one process (a test binary) calls it
// before each; it needs no installed platform and writes nothing anywhere.
void ResetStartupRecords();

}  // namespace wirefox
