// Keys from both sides: the sysop's console keyboard and the caller's terminal.
//
// A key is a short byte string: empty for no key; one byte for a character from either side (a
// NUL received from the caller is a 1-byte key, not the empty key); two bytes, 0 and the scan
// code, for an extended key of the console (cursor keys, function keys, Alt combinations). The
// caller can only produce 1-byte keys.
//
// Every poll for a key serves the door's housekeeping: ReadKey makes a clock step, KeyWaiting
// serves the sysop's hot keys and watches the carrier, and the waiting operations run the idle
// housekeeping (inactivity time-out, time limit) while they wait.
#pragma once

#include <string>

namespace wirefox {

// The named keys, set by SetKeyStrings() when the door opens. A caller's ESC [ A, B, C, D, H
// and K (and the other forms below) become KeyUp, KeyDown, KeyRight, KeyLeft, KeyHome and KeyEnd
// through ReadNavKey; KeyDelete only comes from the console.
extern std::string KeyUp;
extern std::string KeyDown;
extern std::string KeyRight;
extern std::string KeyLeft;
extern std::string KeyHome;
extern std::string KeyEnd;
extern std::string KeyDelete;
extern std::string KeyEsc;
void SetKeyStrings();

// The console's next key, taken without waiting, as a key string (1 byte, or 0 and the scan code
// for an extended key); empty when none is waiting.
std::string TakeConsoleKey();

// One poll: a clock step, the sysop's hot keys at the head of the console's buffer served (which
// may open a chat or the shell, or end the call), then the console's next key if there is one
// (the console always wins: a caller's character waiting at the same time stays for the next
// call), else, unless the door runs locally, the caller's next character; else the empty key.
// Never waits otherwise, and never returns a key pressed with Alt.
std::string ReadKey();

// 1 when a key is waiting on either side, else 0. Serves the sysop's hot keys and the carrier
// watch first: every key pressed with Alt at the head of the console's buffer is taken then, so
// that none reaches the door as an ordinary key; nothing else is consumed.
int KeyWaiting();

// Waits (with the idle housekeeping) for a key from either side and returns it as it is: a
// caller's cursor key arrives as three keys, ESC, "[" and the letter.
std::string WaitKey();

// Like ReadKey, but a caller's cursor-key sequence becomes the console's key, so that menus and
// editors treat the arrows alike from both sides. Taken as one key each:
//   ESC [ A, B, C, D     KeyUp, KeyDown, KeyRight, KeyLeft (also ESC O A to D)
//   ESC [ H, ESC [ 1 ~, ESC [ 7 ~, ESC O H                 KeyHome
//   ESC [ K, ESC [ F, ESC [ 4 ~, ESC [ 8 ~, ESC O F, ESC O K   KeyEnd
// A lone ESC (nothing follows within a tick), ESC with anything but "[" or "O", any other ESC [
// sequence (parameter bytes 0x30 to 0x3F, then a final byte 0x40 to 0x7E, all of it taken; a
// byte that fits neither ends it and goes with it) and console extended keys other than the
// named ones give the empty key. Waits only inside a sequence.
std::string ReadNavKey();

// Waits (with the idle housekeeping) until ReadNavKey gives a key that is not empty, and returns
// it: what menus and editors that move a cursor read.
std::string WaitNavKey();

// Like WaitNavKey, but a lone ESC (nothing follows within a tick) comes back as KeyEsc: what the
// text editors read, so that a caller's cursor key arrives as one key and Escape keeps its
// meaning.
std::string WaitEditKey();

// The console keyboard itself.
// The next console key as a number, taken from the buffer: 0 none, 1 to 255 a character, minus
// the scan code for an extended key.
int ConsoleKeyCode();
// -1 when a console key is waiting, else 0; consumes nothing.
int ConsoleKeyReady();
// -1 when the Alt key is NOT held down, 0 while it is held.
int AltKeyUp();

}  // namespace wirefox
