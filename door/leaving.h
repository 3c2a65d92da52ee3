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

// Ends the program with exit code 0. Does not return.
[[noreturn]] void LeaveDoor();

// For an error the door cannot recover from: shows `ErrorPrefix` + `text` on the sysop's console
// only, then leaves the door. Does not return.
[[noreturn]] void FatalError(std::string_view text);

}  // namespace wirefox
