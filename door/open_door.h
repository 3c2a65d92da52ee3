// Opening the door: the library takes over the tables the main program filled, finds the
// console for the status rows, opens the line to the caller, starts the call clock and draws the
// status rows. When OpenDoor returns, the caller's screen is clear and the call can begin.
#pragma once

#include <cstdint>

#include "wirefox/door/door_tables.h"

namespace wirefox {

// Multitasker codes: 1 Windows, 2 DESQview, 3 DoubleDOS, 4 PC-MOS, 5 OS/2, 0 none. On Linux none
// of those DOS multitaskers can be underneath the door, so the answer is always 0 with the tag
// " (DOS)"; giving time slices back is sched_yield (ReleaseTimeSlice).
inline constexpr int kNoMultitasker = 0;
int DetectMultitasker();
// The six-character tag of a multitasker code, for the status banner's columns 74 to 79.
const char* MultitaskerTag(int code);

// `texts` and `states` are copied into the library's DoorText and DoorState. `portMode` is the
// port-mode request (configuration item 9): 0 the connection the BBS handed over (any port but 0
// always has one: it is the door's standard input and output), 1 the serial device, anything else
// no line. `irq` is accepted and left alone.
//
// A line that cannot be opened (a negative port number among them) is reported to the sysop
// (console and standard error, naming the port and the device) and the door ends at once with exit
// code 1, before anything is played to nobody. Does not return then.
void OpenDoor(const DoorTextTable& texts, const DoorStateTable& states, int portMode, int handshake,
              std::int16_t& irq);

// OpenDoor in two steps, for a door that has something to do between them (the main program
// writes its log's start line there):
// - OpenDoorLine: the tables, the sysop's console and the line, with DoorSession.CallerCharset
//   settled unless the caller's terminal is to be asked (SettleCallerCharsetUnasked: it is then
//   2). Nothing in it waits for the caller, and nothing ends the call but a line that cannot be
//   opened (as above).
// - FinishOpeningDoor: the call clock started, the caller's terminal asked for its character set
//   (door/caller_charset.h), the status rows drawn and the caller's screen cleared. A hang-up, the
//   sysop's hot key or a signal may end the call here already; it does not return then.
void OpenDoorLine(const DoorTextTable& texts, const DoorStateTable& states, int portMode,
                  int handshake, std::int16_t& irq);
void FinishOpeningDoor();

}  // namespace wirefox
