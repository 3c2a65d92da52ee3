// Idle housekeeping: what the door does while it waits for the caller.
//
// Every pass of a wait gives spare processor time away, serves the sysop's hot keys and the
// carrier watch, steps the call clock, warns an idle caller and in the end hangs up on one who
// does not answer. Between passes the door sleeps until the next clock tick or new input: it
// never spins.
#pragma once

namespace wirefox {

// Waits until a key is pending on either side and returns KeyWaiting()'s answer (1); the key is
// left for the caller of IdleTick to read. Each call starts a fresh inactivity period: the caller
// hears a bell and sees `IdleWarnText` once when the idle time first exceeds
// `InactivitySeconds` - 30 clock seconds (at once, when that is below 30), and is hung up when it
// first exceeds `InactivitySeconds`, midnight or not; a chat or shell the sysop opens meanwhile
// starts the period afresh when it ends (RestartIdlePeriod). Does not return when the call ends
// meanwhile (inactivity, lost carrier, time used up, a sysop's key).
int IdleTick();

// Starts the inactivity period of the wait in progress afresh, with a fresh warning. The sysop's
// chat and shell call it when they end: the caller was with the sysop, or waiting for the sysop,
// not idle, and a chat or shell longer than `InactivitySeconds` must not hang up on the caller the
// moment it ends.
void RestartIdlePeriod();

// Waits until the line has taken everything queued for the caller (CallerLine's send, see
// door/serial_line.h), serving meanwhile, between waits in the platform's Wait(), the sysop's
// hot keys and the carrier watch, the call clock and the inactivity time-out: the caller counts
// as idle from the start of the last wait for a key, or the last key read, or the end of a chat or
// shell, whichever came last, and is warned and hung up as in IdleTick. When the line takes
// nothing for SerialLine::kStallSeconds the caller counts as gone and the call ends through
// CarrierLost. Does not return when the call ends meanwhile.
void AwaitLineOutput();

// Discards what the caller has sent and the door has not read, and every key in the console's
// keyboard buffer.
void FlushInput();

// Ends the call because the carrier has gone: `NoCarrierText` on the status row for
// `NoCarrierDelayTicks` ticks, then LeaveDoor. Nothing is sent to the caller and the line is not
// hung up first. Does not return.
[[noreturn]] void CarrierLost();

// Gives the rest of the processor's time slice to other programs (sched_yield on Linux). It never
// replaces the sleep between passes of a wait.
void ReleaseTimeSlice();

}  // namespace wirefox
