// The sysop's console: which terminal shows the door's screen and gives the sysop's keys.
//
// - With the line on standard input and output (the connection the BBS handed over: any port but
//   0 driven as FOSSIL), those carry the caller, so the console is headless: its screen is kept
//   and nothing is drawn.
// - Otherwise (a local run, or a serial device) it is the terminal on standard input and output,
//   when they are one terminal; else headless.
// - The environment variable DOOR_CONSOLE, when set and not empty, names a terminal device (a
//   tmux pane's /dev/pts/N, say) that shows the console instead, in every mode: a sysop can watch
//   a caller and step in.
#pragma once

#include <optional>
#include <string>

namespace wirefox {

// The terminal for the console: a device path, "" for standard input and output, or nothing for
// headless. `port` and `fossil` as for SerialLine::Open; `doorConsole` is DOOR_CONSOLE's value.
std::optional<std::string> SysopConsoleDevice(int port, int fossil,
                                              const std::optional<std::string>& doorConsole);

// Shows the console where SysopConsoleDevice says. A terminal named by DOOR_CONSOLE that cannot
// be used is reported on standard error and the door goes on headless; standard input and output
// that are not one usable terminal just mean headless (a BBS that runs the door in the
// background), and so does a terminal type the system does not know, reported as well.
void OpenSysopConsole(int port, int fossil);

// Gives the sysop's terminal back as it was.
void CloseSysopConsole();

}  // namespace wirefox
