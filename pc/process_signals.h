// The signals the door answers, for the whole process.
//
// The handlers only set flags; the door looks at them where it waits:
// - SIGTERM (the BBS wants the door gone) and SIGINT (an interrupt sent to the process; the
//   sysop's terminal is in raw mode, so its Ctrl-C arrives as a key instead) ask the door to
//   leave through its normal way out, giving back the line and the sysop's terminal.
// - SIGHUP (the BBS or a terminal line hung up) counts as a lost carrier.
// - SIGWINCH (the sysop's terminal changed size): the console is drawn anew at its new size.
// - SIGPIPE is caught and does nothing, so a write to a connection that has gone reports EPIPE
//   (a lost carrier) instead of killing the door.
//
// They are installed once, before the sysop's terminal is taken over (so the terminal library
// finds them set and installs no handlers of its own), and kept for the rest of the program.
// Caught rather than ignored: caught signals are reset to their defaults in the programs the door
// starts (the sysop's shell), ignored ones would stay ignored there.
#pragma once

namespace wirefox::pc {

// Installs the handlers (again, if something has changed them since).
void InstallSignalHandlers();

// Whether SIGTERM or SIGINT has arrived since the program began. A send blocked by flow control
// gives up once it is set.
bool TerminationRequested();

// The signal that asked the door to end (SIGTERM or SIGINT), 0 for none.
int TerminationSignal();

// Whether SIGHUP has arrived since the flag was last cleared (a line clears it when it opens).
bool HangupSignalled();
void ClearHangupSignal();

// Whether SIGWINCH has arrived since the last call; the call clears it.
bool TakeResizeSignal();

}  // namespace wirefox::pc
