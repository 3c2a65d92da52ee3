// The signals the door answers, for the whole process.
//
// The handlers only set flags; the door looks at them where it waits:
// - SIGTERM (the BBS wants the door gone) and SIGINT (an interrupt sent to the process; the
//   sysop's terminal is in raw mode, so its Ctrl-C arrives as a key instead) ask the door to
//   leave through its normal way out, giving back the line and the sysop's terminal. So does
//   every other signal that would end the process on the spot and can be caught: SIGQUIT,
//   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT and the real-time
//   signals. Nobody else in the door uses them, so whoever sends one wants the door to end.
// - SIGHUP (the BBS or a terminal line hung up) counts as a lost carrier.
// - SIGWINCH (the sysop's terminal changed size): the console is drawn anew at its new size.
// - SIGPIPE is caught and does nothing, so a write to a connection that has gone reports EPIPE
//   (a lost carrier) instead of killing the door.
// - The signals of a fault or a hard limit (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
//   SIGSYS, SIGXCPU, SIGXFSZ) cannot be left the orderly way: their handler gives every terminal
//   the door has taken over (RememberTerminal) its saved settings back, then lets the signal
//   take its course as before (the default action: the process ends, with a core dump where the
//   system keeps them). One that the door inherited ignored stays ignored.
//
// They are installed once, before the sysop's terminal is taken over (so the terminal library
// finds them set and installs no handlers of its own), and kept for the rest of the program.
// Caught rather than ignored: caught signals are reset to their defaults in the programs the door
// starts (the sysop's shell), ignored ones would stay ignored there.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace wirefox::pc {

// Installs the handlers (again, if something has changed them since).
void InstallSignalHandlers();

// Whether a signal that asks the door to end (SIGTERM, SIGINT, ...) has arrived since the program
// began. A send blocked by flow control gives up once it is set.
bool TerminationRequested();

// The last signal that asked the door to end, 0 for none.
int TerminationSignal();

// The names of every signal that has asked the door to end, lowest number first, separated by
// spaces ("SIGTERM", "SIGUSR1 SIGTERM"); empty for none.
std::string TerminationSignalNames();

// The name of signal `signal` ("SIGQUIT", "SIGRTMIN+3"); "signal N" for one without a name.
std::string SignalName(int signal);

// Whether SIGHUP has arrived since the flag was last cleared (a line clears it when it opens).
bool HangupSignalled();
void ClearHangupSignal();

// Whether SIGWINCH has arrived since the last call; the call clears it.
bool TakeResizeSignal();

// Forgets every signal that has arrived (the end requests, SIGHUP, SIGWINCH), as if none ever
// had; the handlers stay installed. For a test harness that raises signals and then runs further
// calls in the same process. A door never calls it: a request to end stands for the whole
// program.
void ForgetSignals();

// The terminal on descriptor `fd` has been taken over; `settings` are those it had before. Should
// the door be ended by a fault signal, the handler gives them back (tcsetattr) and writes
// `farewell` (at most 63 bytes, such as the terminal's sequences that leave the alternate screen
// and show the cursor). A few terminals at once; a further one is not restored.
void RememberTerminal(int fd, const termios& settings, std::string_view farewell = {});
// The terminal on `fd` has been given back.
void ForgetTerminal(int fd);

// Opens /dev/null on each standard descriptor (0, 1, 2) that is closed. A program started with
// one of them closed would otherwise hand its number to the next file it opens (the log, a
// socket), and whatever it writes to standard output or error would land in that file. A
// descriptor that is open, whatever it is (the caller's connection, a socket the BBS left open),
// is left alone. Every program calls it first, before it opens anything.
void OpenClosedStandardDescriptors();

}  // namespace wirefox::pc
