#include "wirefox/door/open_door.h"

#include <string>

#include "wirefox/door/call_clock.h"
#include "wirefox/door/caller_charset.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/door/sysop_console.h"
#include "wirefox/input/keys.h"
#include "wirefox/input/sysop_keys.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/platform.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {

namespace {

constexpr std::uint16_t kMonochromeSegment = 0xB000;
constexpr std::uint16_t kColourSegment = 0xB800;
constexpr int kFossilSignature = 0x1954;

// The FOSSIL driver's answer to the probe for port `port`: on Linux the connection the BBS handed
// over is always there for a port that is not 0.
int ProbeFossil(int port) {
  return port != 0 ? kFossilSignature : 0;
}

// The line could not be opened: the sysop hears why, and the door ends before any game is played
// to nobody.
[[noreturn]] void LineUnusable(const std::string& message) {
  StatusMessage(message);
  CloseSysopConsole();  // the message below goes to a terminal the door no longer draws on
  ReportToSysop(DoorSession.ProgramName + ": the line to the caller cannot be opened: " + message +
                "\n");
  throw pc::ProgramExit{pc::kExitBadSetup};
}

}  // namespace

int DetectMultitasker() {
  return kNoMultitasker;
}

const char* MultitaskerTag(int code) {
  switch (code) {
    case 1:
      return " (WIN)";
    case 2:
      return "  (DV)";
    case 3:
      return "(DDOS)";
    case 4:
      return " (PCM)";
    case 5:
      return "(OS/2)";
    default:
      return " (DOS)";
  }
}

void OpenDoorLine(const DoorTextTable& texts, const DoorStateTable& states, int portMode,
                  int handshake, std::int16_t& irq) {
  const auto port = static_cast<std::int16_t>(ParseNumber(texts[ComPortText]));
  // Only the sysop makes a run local. A drop file that says "local" (port 0: DOOR.SYS COM0:,
  // DOOR32.SYS comm type 0, ...) is what a BBS writes for a door it runs on a pseudo-terminal: the
  // caller is on standard input and output, and the console there would hand the caller the
  // sysop's keys and shell. The door then takes the connection handed over, as for port 1.
  const bool localRun = DoorSession.LocalRequested == 1;
  // A BBS that listens for its door on a port of its own hands the caller over there.
  const bool handedOver = port == 0 || DoorSession.ConnectPort > 0;
  int linePort = port;
  int request = portMode;
  if (localRun) {
    request = -1;
  } else if (handedOver) {
    if (linePort == 0) linePort = 1;
    request = 0;
  } else {
    // A BBS that leaves its connection open for the door says which kind it is: a telnet socket
    // is the connection handed over, a serial handle is the serial line.
    if (DoorSession.LineHandleType == 2) request = 0;
    if (DoorSession.LineHandleType == 1 && DoorSession.LineHandle >= 0) request = 1;
  }

  // The sysop's console comes first: it shows everything from here on.
  OpenSysopConsole(localRun, handedOver ? 0 : portMode);
  ClearLocalScreen();

  for (int k = 1; k <= kDoorTextEntries; ++k)
    DoorText[k] = texts[k];
  for (int k = 1; k <= kDoorStateFields; ++k)
    DoorState[k] = states[k];
  DoorSession.WindowBottomRow = DoorState[WindowBottomRow];
  DoorSession.InactivitySeconds = DoorState[InactivitySeconds];
  DoorSession.LocalAvatar = DoorState[LocalAvatar];
  SetFixedStrings();

  // The status rows are written straight into the console's video memory.
  if (VideoAdapterType() <= 2) {
    SetVideoWriterSegment(kMonochromeSegment);
    DoorSession.VideoSegment = kMonochromeSegment;
    DoorSession.MonoDisplay = 1;
  } else {
    SetVideoWriterSegment(kColourSegment);
    DoorSession.VideoSegment = kColourSegment;
  }
  ResetConsole();
  DoorSession.PauseKeysEnabled = 1;

  DoorSession.ComPort = port;
  DoorSession.Emulation = static_cast<std::int16_t>(ParseNumber(DoorText[GraphicsText]));
  SetKeyStrings();

  DoorSession.LocalMode = localRun ? 1 : 0;
  if (request == 0) {
    const int answer = ProbeFossil(linePort);
    ClearLocalScreen();
    if (answer != kFossilSignature) request = 1;
  }
  if (request == 0 || request == 1) {
    if (linePort < 0) {
      // COM-1 and the like: a drop file can say so, no port is called that.
      LineUnusable("COM" + std::to_string(linePort) + ": no such port");
    }
    LineOpenResult opened =
        CallerLine.Open(linePort, irq, 8, 'N', 0, handshake, request == 0 ? 1 : 0);
    // A console on the caller's own terminal would give the caller the sysop's keys and shell.
    if (opened.ok && GiveUpConsoleOnTheLine()) {
      opened = CallerLine.Open(linePort, irq, 8, 'N', 0, handshake, request == 0 ? 1 : 0);
    }
    if (!opened.ok) LineUnusable(opened.message);
    if (request == 0) {
      ClearLocalScreen();
      DoorText[CallerSpeed] += " (Fossil)";
    }
    CallerLine.SetCarrierWatch(1);
    DoorSession.PortMode = static_cast<std::int16_t>(request);
  } else {
    CallerLine.Open(0, irq, 8, 'N', 0, handshake, 0);
    DoorSession.PortMode = -1;
    // No line asked for, yet a caller may be on standard input and output all the same.
    if (!localRun) GiveUpConsoleOnTheLine();
  }
  SettleCallerCharsetUnasked();
}

void FinishOpeningDoor() {
  // The call may end from here on: its clock runs.
  StartCallClock();
  // Before the first screen: a UTF-8 terminal is asked for here, to the caller only.
  SettleCallerCharset();
  StatusUpdate(1);
  CheckSysopKeys();
  ClearScreen();
}

void OpenDoor(const DoorTextTable& texts, const DoorStateTable& states, int portMode, int handshake,
              std::int16_t& irq) {
  OpenDoorLine(texts, states, portMode, handshake, irq);
  FinishOpeningDoor();
}

}  // namespace wirefox
