// A door opened on the simulated platform: the library's tables hold their usual values, the
// console is reset, and (unless local) the caller's line is open, so that every byte sent to the
// caller can be read from `sim`.
#pragma once

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/output/console_state.h"
#include "tests/support/sim_fixture.h"

namespace wirefox::test {

class DoorTest : public SimTest {
 protected:
  // Fills the tables with the door's usual settings and texts (plain texts: no colour codes) and
  // the named keys, resets the console, starts the call clock (10 minutes), and opens the line on
  // COM1 unless `local`.
  void OpenDoorForTest(int emulation, bool local = false) {
    SetFixedStrings();
    SetKeyStrings();
    const std::int16_t defaults[] = {0, 55, 15,  300, 18, 72, 23, 1,  27, 1, 0,
                                     5, 1,  120, 0,   0,  0,  1,  42, 1,  1};
    for (int k = 1; k <= kDoorStateFields; ++k)
      DoorState[k] = defaults[k];
    DoorText[HangupText] = " Hanging Up...";
    DoorText[ReturnText] = "  Returning to BBS...";
    DoorText[ExpiredMark] = "Exceeded  ";
    DoorText[ExpiredText] = "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n";
    DoorText[PausedMark] = " Paused   ";
    DoorText[LowTimeText] = "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n";
    DoorText[CallerName] = "Ada Lovelace";
    DoorText[CallerSpeed] = "38400 Baud";
    DoorText[MinutesText] = "10";
    DoorText[LocalModeMark] = "Local Mode";
    DoorText[MinutesSuffix] = " min. ";
    DoorText[StatusBanner] = std::string(73, '=') + " (DOS) ";
    DoorSession.WindowBottomRow = 23;
    DoorSession.LocalAvatar = 1;
    DoorSession.InactivitySeconds = 300;
    DoorSession.Emulation = static_cast<std::int16_t>(emulation);
    DoorSession.LocalMode = local ? 1 : 0;
    DoorSession.ComPort = local ? 0 : 1;
    DoorSession.PortMode = local ? -1 : 0;
    ResetConsole();
    StartCallClock();
    if (!local) {
      std::int16_t irq = 0;
      ASSERT_TRUE(CallerLine.Open(1, irq, 8, 'N', 0, 0, 1).ok);
      CallerLine.SetCarrierWatch(1);
    }
  }
};

}  // namespace wirefox::test
