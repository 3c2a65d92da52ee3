// Leaving the door, and hanging up.
//
// Every way out of the door ends in LeaveDoor: the caller's colours are reset, the sysop is told
// that control goes back to the BBS, the line and the sysop's terminal are given back as they
// were, and the program ends with exit code 0 by throwing pc::ProgramExit, which only the
// program's top level catches.
#pragma once

#include <string_view>

namespace wirefox {

// Shows `HangupText` on the status row; with a line open, holds DTR low for `HangupDropTicks`
// ticks and raises it again. Returns normally.
void HangUp();

// Ends the program with exit code 0. Does not return. Runs once: DoorHooks.beforeLeaving (see
// door/door_hooks.h) is called with the reason the log gets, before the line is closed; a way out
// taken while leaving (inside that hook, say) only ends the program.
[[noreturn]] void LeaveDoor();

// For an error the door cannot recover from: shows `ErrorPrefix` + `text` on the sysop's console
// only, then leaves the door. Does not return.
[[noreturn]] void FatalError(std::string_view text);

}  // namespace wirefox
