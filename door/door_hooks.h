// The door's own code around what the sysop does: hooks the library runs before and after the
// sysop's chat and shell and before every way out of the door, and hot keys of the door's own.
//
// DoorHooks is a shared record of the library, like DoorState: the door fills it before (or
// while) the call runs, and the library reads it at the moments below. It starts empty, and with
// every member empty the door behaves exactly as it would without hooks.
//
//   beforeChat   Alt-C: once the chat has begun (InChat is 1), before anything of it is sent.
//   afterChat    when the sysop has ended the chat with Escape: after "Sysop Chat Mode Ended."
//                has been sent and SysopIntervened set, while InChat is still 1.
//   beforeShell  Alt-J: once the shell has begun (InShell is 1: no hot key is served), before the
//                caller is told.
//   afterShell   when the shell has returned to the call: after the status rows are redrawn and
//                the caller is welcomed back, while InShell is still 1.
//   beforeLeaving  once, in LeaveDoor, on every way out (the sysop's keys, the time limit, a lost
//                carrier, inactivity, a signal, the door's own LeaveDoor, FatalError), with the
//                reason the log gets ("time limit", "lost carrier", "the door ended", ...). It
//                runs after the log's leave line and before the caller's colours are reset and
//                the line is closed, so it may still send the caller a goodbye (a send never
//                waits while the door leaves, and the call clock no longer ends the call). Should
//                it end the call itself (LeaveDoor, a lost carrier met while it sends, any
//                pc::ProgramExit) or throw, leaving goes on where it was: the line and the
//                sysop's terminal are still given back, once.
//
// A chat or shell that the call ends in the middle of (a lost carrier, Alt-X, the time limit)
// runs no after-hook: the call ends through LeaveDoor and beforeLeaving instead. A shell opened
// from inside a chat runs its hooks inside the chat's: beforeChat, beforeShell, afterShell,
// afterChat.
//
// The door's own sysop hot keys are served wherever the built-in ones are (every wait and poll for
// input, the chat included; never while the shell runs), by the code ConsoleKeyCode gives for a
// key pressed with Alt: minus its scan code (Alt-S is -0x1F). The built-in keys win: a door key
// with the code of Alt-R, X, H, J, C, minus or = is never run, even when the built-in key does
// nothing (Alt-X with AllowSysopExit 0). Of two door keys with one code the first is run. While a
// key's action runs, that same key is taken and dropped, so an action that waits for input is not
// entered again.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace wirefox {

struct SysopHotKey {
  std::int16_t code = 0;         // as ConsoleKeyCode gives it: minus the scan code
  std::function<void()> action;  // an empty action makes the key do nothing
};

struct DoorHooksRecord {
  std::function<void()> beforeChat, afterChat, beforeShell, afterShell;
  std::function<void(std::string_view reason)> beforeLeaving;
  std::vector<SysopHotKey> hotKeys;
};

// The hooks the library runs. Starts empty: what the game runs with.
extern DoorHooksRecord DoorHooks;

// Hooks that give the caller back the screen the sysop's chat or shell drew over: beforeChat and
// beforeShell keep a copy of the caller's screen (the console's mirror of it), afterChat and
// afterShell put it back on the console and repaint it on the caller's terminal
// (RestoreCallerScreen, output/screen_repaint.h). A plain-text caller, whose screen cannot be
// repainted, keeps what the chat or shell left, and so does the console. Each call gives a fresh
// record with copies of its own; leaving and hot keys are left empty.
DoorHooksRecord StandardDoorHooks();

// The action of the door's hot key with `code`, or nullptr when the door has none (or an empty
// one). Built-in codes are not looked at here: the sysop's key handling serves those first.
const std::function<void()>* DoorHotKeyAction(int code);

// Runs `hook` when it is set. What it throws goes on to the caller.
void RunDoorHook(const std::function<void()>& hook);

// Runs DoorHooks.beforeLeaving with `reason`, when it is set; LeaveDoor calls it once. A way out
// taken inside it (pc::ProgramExit) ends only the hook, and anything else it throws is logged and
// ends only the hook too: it never returns by an exception.
void RunLeavingHook(std::string_view reason);

}  // namespace wirefox
