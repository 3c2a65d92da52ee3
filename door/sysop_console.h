// The sysop's console: which terminal shows the door's screen and gives the sysop's keys.
//
// - In a local run (port 0) and with a serial device (port mode 1) it is the terminal on standard
//   input and output, when they are one terminal; else headless.
// - Otherwise the caller may be on standard input and output (the connection the BBS handed
//   over, port mode 0; or a BBS that hands it over although the configuration asks for no line),
//   so the console is headless: its screen is kept and nothing is drawn. Nothing of the console,
//   its keys or the sysop's shell may ever reach the caller.
// - The environment variable DOOR_CONSOLE, when set and not empty, names a terminal device (a
//   tmux pane's /dev/pts/N, say) that shows the console instead, in every mode: a sysop can watch
//   a caller and step in.
#pragma once

#include <optional>
#include <string>

namespace wirefox {

// The terminal for the console: a device path, "" for standard input and output, or nothing for
// headless. `port` is the caller's port number (0 local), `portMode` the port-mode request
// (configuration item 9: 0 the connection handed over, 1 a serial device, else no line);
// `doorConsole` is DOOR_CONSOLE's value.
std::optional<std::string> SysopConsoleDevice(int port, int portMode,
                                              const std::optional<std::string>& doorConsole);

// Shows the console where SysopConsoleDevice says. A terminal named by DOOR_CONSOLE that cannot
// be used is reported on standard error and the door goes on headless; standard input and output
// that are not one usable terminal just mean headless (a BBS that runs the door in the
// background), and so does a terminal type the system does not know, reported as well.
void OpenSysopConsole(int port, int portMode);

// Gives the sysop's terminal back as it was.
void CloseSysopConsole();

}  // namespace wirefox
