// The sysop's side of the console socket (console_socket.h): what wirefox-console does.
//
// Attaching: the program makes a fresh pseudo-terminal pair, passes its terminal side (opened so
// that it becomes nobody's controlling terminal, so that the door's shell can make it its own) to
// the door with the sysop's terminal type and window size, and then relays bytes both ways
// between the sysop's terminal, in raw mode, and the pair's master side; window size changes are
// passed on. Ctrl-] detaches: the connection closes, the door gives its console up (its last
// drawing, which gives the screen back, is still relayed for a moment) and the sysop's terminal is
// put back as it was; the call goes on. When the door ends or lets the console go the program
// says so and ends. SIGTERM, SIGHUP and SIGINT put the terminal back before it ends.
//
// Both sides trust only their own user: the program attaches only in a folder of its own user
// closed to others, and only to a door run by that same user (SO_PEERCRED).
#pragma once

#include <string>

namespace wirefox::pc {

// wirefox-console's exit codes.
inline constexpr int kAttachDone = 0;         // detached, or the door ended; a list shown
inline constexpr int kAttachNoConsole = 1;    // no such node offers a console (none at all listed)
inline constexpr int kAttachUsage = 2;        // a command line it cannot read
inline constexpr int kAttachRefused = 3;      // refused: another user's, the caller's terminal
inline constexpr int kAttachBusy = 4;         // the node shows a console already
inline constexpr int kAttachNoTerminal = 5;   // standard input and output are no terminal
inline constexpr int kAttachSignalled = 128;  // plus the signal that ended it

// Attaches the terminal on standard input and output to the console of `target` ("3" for node
// 3, "pid1234" for a door without a node number) in `folder` ("" for the default). Messages on
// standard error; the exit code.
int AttachToConsole(const std::string& folder, const std::string& target);

// Lists on standard output the doors in `folder` ("" for the default) that offer a console, one
// a line ("node 3", "node 4 (busy)", "pid1234"). The exit code.
int ListConsoles(const std::string& folder);

}  // namespace wirefox::pc
