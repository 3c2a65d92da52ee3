// The door as the fuzz targets open it: on COM1 of the simulated platform, with the tables' usual
// settings and texts, an ANSI caller, the call clock started and the carrier watched.
#pragma once

#include <cstdint>

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/output/console_state.h"

namespace wirefox::fuzz {

// Opens the door with the caller's character set `charset` (kCharsetCp437 or kCharsetUtf8).
// False when the line could not be opened.
inline bool OpenFuzzDoor(std::int16_t charset) {
  DoorSession = DoorSessionRecord{};
  SetFixedStrings();
  SetKeyStrings();
  const std::int16_t defaults[] = {0, 55, 15,  300, 18, 72, 23, 1,  27, 1, 0,
                                   5, 1,  120, 0,   0,  0,  1,  42, 1,  1};
  for (int k = 1; k <= kDoorStateFields; ++k)
    DoorState[k] = defaults[k];
  DoorText[HangupText] = " Hanging Up...";
  DoorText[ReturnText] = "  Returning to BBS...";
  DoorText[NoCarrierText] = "No Carrier, Communication Lost.";
  DoorText[CallerName] = "Ada Lovelace";
  DoorText[CallerSpeed] = "38400 Baud";
  DoorText[MinutesText] = "10";
  DoorSession.WindowBottomRow = 23;
  DoorSession.InactivitySeconds = 300;
  DoorSession.Emulation = 1;
  DoorSession.CallerCharset = charset;
  DoorSession.LocalMode = 0;
  DoorSession.ComPort = 1;
  DoorSession.PortMode = 0;
  ResetConsole();
  StartCallClock();
  std::int16_t irq = 0;
  if (!CallerLine.Open(1, irq, 8, 'N', 0, 0, 1).ok) return false;
  CallerLine.SetCarrierWatch(1);
  return true;
}

}  // namespace wirefox::fuzz
