// The sysop's console: which terminal shows the door's screen and gives the sysop's keys.
//
// - In a local run (the sysop's own choice: the configuration's LOCAL or --local; never a drop
//   file's port 0) and with a serial device (port mode 1) it is the terminal on standard input and
//   output, when they are one terminal; else headless.
// - Otherwise the caller may be on standard input and output (the connection the BBS handed
//   over, port mode 0; or a BBS that hands it over although the configuration asks for no line),
//   so the console is headless: its screen is kept and nothing is drawn. Nothing of the console,
//   its keys or the sysop's shell may ever reach the caller.
// - The environment variable DOOR_CONSOLE, when set and not empty, names a terminal device (a
//   tmux pane's /dev/pts/N, say) that shows the console instead, in every mode: a sysop can watch
//   a caller and step in.
// - Whichever way it was chosen, a console that turns out to be the caller's own terminal (a
//   DOOR_CONSOLE naming the caller's pseudo-terminal, or /dev/tty, or another path to it; the
//   terminal on standard input and output when the serial line is that same terminal) is given
//   up once the line is open: the sysop hears why on standard error and in the log, and the door
//   runs headless, so the caller never gets the sysop's keys, screen or shell.
#pragma once

#include <optional>
#include <string>

namespace wirefox {

// The terminal for the console: a device path, "" for standard input and output, or nothing for
// headless. `localRun` is the sysop's request for a local run (DoorSession.LocalRequested),
// `lineMode` how the line will be reached (0 the connection handed over, 1 a serial device, else
// no line); `doorConsole` is DOOR_CONSOLE's value.
std::optional<std::string> SysopConsoleDevice(bool localRun, int lineMode,
                                              const std::optional<std::string>& doorConsole);

// Shows the console where SysopConsoleDevice says. A terminal named by DOOR_CONSOLE that cannot
// be used is reported on standard error and the door goes on headless; standard input and output
// that are not one usable terminal just mean headless (a BBS that runs the door in the
// background), and so does a terminal type the system does not know, reported as well.
void OpenSysopConsole(bool localRun, int lineMode);

// Gives the sysop's terminal back as it was.
void CloseSysopConsole();

// Called once the line is open (or, with no line asked for, in place of it): when the console is
// the line's own terminal (with no line, the one on standard input and output), closes the line (so
// that it gives the terminal back as the console left it), drops the keys read from it, gives the
// console up (the terminal back as it was before the door), tells the sysop, and returns true:
// the line must then be opened again. False, and nothing done, otherwise.
bool GiveUpConsoleOnTheLine();

}  // namespace wirefox
