// The call clock and the sysop's status rows.
//
// The call may last the minutes the BBS granted. Every output to the caller and every poll for a
// key makes one clock step: it refreshes the minutes shown to the sysop, sends the caller one
// warning when less than `LowTimeWarnSeconds` are left, and ends the call when the time is used
// up. There is no timer behind it: the time is tested only while the door does something.
//
// Clock seconds are BIOS ticks divided by 18, truncated; a day has 87391 of them.
//
// Midnight and moved starts: the sysop's add-a-minute key moves `StartSecond` forward, possibly
// past the current clock second. Rather than taking every start that lies ahead for a pass
// through midnight, the clock counts the midnights it has seen pass (`ClockDays`, noticed as the
// clock second going down between two steps) and measures the elapsed time as
//   current second + 87391 * ClockDays - StartSecond,
// which is right across midnight and lets the keys move the start anywhere: a start moved ahead
// of the current second simply leaves more time than the limit.
//
// Clock steps: the seconds of the call clock (and of the inactivity time-out) are those of the
// platform's steady clock (SteadyTicks), which starts at the time of day and then moves only as
// real time passes. A wall clock set back or forward, by the sysop, a time daemon or a change to
// or from summer time, neither ends the call nor gives or takes time: the call's time is real
// time. Its midnights are the steady clock's (a day of real time after the start); the time of
// day the door shows, the log's times and the game's "today" remain the wall clock's.
#pragma once

#include <cstdint>
#include <string_view>

namespace wirefox {

inline constexpr std::int32_t kClockSecondsPerDay = 87391;

// The current clock second: BiosTicks() / 18.
std::int32_t ClockSecond();

// The current second of the steady clock: its ticks within their day / 18, 0 .. 87390. Moves
// as ClockSecond does while nobody sets the wall clock.
std::int32_t SteadyClockSecond();

// Waits until the low byte of the tick counter has changed |n| times (about n / 18.2 seconds),
// blocking between ticks. 0 returns at once.
void TickDelay(int n);

// Starts the call clock: the limit is the minutes of `MinutesText` times 60, and the start is the
// current clock second minus 1.
void StartCallClock();

// Mode 0: one clock step. Mode 1: redraws the status rows, then one clock step. Any other mode
// does nothing. A clock step may end the call (TimeExpired) and does not return then.
void StatusUpdate(int mode);

// The seconds left of the call now (negative once the time is used up).
std::int32_t SecondsLeft();

// The minutes left of the call, as the status row shows them: the seconds left divided by 60,
// truncated, plus 1 (a started minute counts whole): 10 right after a 10-minute call starts, 1 in
// its last minute, and still 1 at the clock step that finds the time used up and ends the call.
// Counted afresh at each call, whether the status row shows PausedMark or is not drawn at all;
// the sysop's minute keys count at once.
std::int32_t MinutesLeft();

// The clock seconds the call has used since the clock started (the sysop's minute keys count as
// time used or given back).
std::int32_t CallSecondsUsed();

// Writes 80 blanks over every status row, when `StatusLineOn` is not 0.
void ClearStatusRows();

// Shows `text` centred on row 25 (whatever `StatusLineOn` says), after blanking the row. A text
// of 79 characters or more starts in column 1 and is cut at column 80.
void StatusMessage(std::string_view text);

// Ends the call because the time is used up: marks the status row, tells the caller, hangs up
// and leaves the door. Does not return.
[[noreturn]] void TimeExpired();

// Sends the bell to the caller only.
void Beep();

// The sysop's minute keys: -1 takes a minute from the caller, +1 gives one (which re-arms the
// low-time warning once the start has moved past its first minute). They work only while
// `AllowTimeAdjust` is 1 and `ClockRunning` is not 0.
void AdjustCallMinutes(int minutes);

}  // namespace wirefox
