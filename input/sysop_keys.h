// The sysop's hot keys, chat and shell.
//
// While a caller uses the door, the sysop steps in with Alt keys on the console keyboard. They
// are read whenever the door polls for input, and only from the console: nothing the caller sends
// (ESC x included, which is how a terminal sends Alt-X) ever reaches them, because the caller's
// bytes are always 1-byte keys read from the line, never keys of the console keyboard. With no
// console (a headless door) no hot key can act.
//
//   Alt-R, Alt-X   send the caller back to the BBS (when `AllowSysopExit` is 1)
//   Alt-H          hang up, then leave
//   Alt-J          the sysop's shell
//   Alt-C          chat with the caller (not during a chat)
//   Alt-minus      one minute less for the caller   } when `AllowTimeAdjust` is 1 and
//   Alt-=          one minute more                  } `ClockRunning` is not 0
//
// The door's own hot keys (DoorHooks.hotKeys, door/door_hooks.h) are served here too, after these:
// a door key with the code of one of them is never run. Any other key pressed with Alt is taken
// and dropped.
#pragma once

namespace wirefox {

// Serves the hot key at the head of the console's keyboard buffer, if it is one (pressed with
// Alt) and no shell runs, and says whether it did: the key is taken, whatever it was. May not
// return. Whatever reads or throws away console keys serves these first (ReadKey, KeyWaiting,
// FlushInput), so a hot key is never handed to the door as an ordinary key nor lost in a flush,
// however much the caller sends meanwhile.
bool ServeSysopKey();

// Serves one hot key, if the Alt key is held and no shell runs, then the termination request
// (SIGTERM: the door leaves as with Alt-X, whatever `AllowSysopExit` says), then the carrier
// watch: with `WatchCarrier` 1 and the carrier found gone at the start, CarrierLost. May not
// return.
void CheckSysopKeys();

// Alt-J: tells the caller, runs the command interpreter (COMSPEC, else SHELL, else /bin/sh) on the
// sysop's terminal until the sysop leaves it, then redraws the status rows and welcomes the
// caller back. The line stays open and the call clock runs on. An interpreter that cannot be
// started, or that stopped and was ended, is reported on the console and the door goes on as if
// the sysop had come back. The time in the shell counts against the caller's minutes, but not as
// idle time: the wait it was opened from starts its inactivity period afresh. With `WatchCarrier`
// 1 the carrier is watched while the shell runs: when the caller hangs up, kCallerGoneNotice is
// written at once on the shell's terminal, and when the shell returns the call ends through
// CarrierLost (the caller is not welcomed back). Does not return then. DoorHooks.beforeShell runs
// first (with InShell set), DoorHooks.afterShell once the caller is welcomed back.
void SysopShell();

// What the sysop reads in the shell when the caller hangs up meanwhile.
extern const char* const kCallerGoneNotice;

// Alt-C: a chat between sysop and caller on one shared line, each side's typing in its own
// colour, until the sysop presses Escape. The caller's Escape is ignored. The wait it was opened
// from starts its inactivity period afresh when it ends. DoorHooks.beforeChat runs first (with
// InChat set), DoorHooks.afterChat once "Sysop Chat Mode Ended." is sent.
void SysopChat();

}  // namespace wirefox
