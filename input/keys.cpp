#include "wirefox/input/keys.h"

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/housekeeping.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/sysop_keys.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

std::string KeyUp;
std::string KeyDown;
std::string KeyRight;
std::string KeyLeft;
std::string KeyHome;
std::string KeyEnd;
std::string KeyDelete;
std::string KeyEsc;

namespace {

std::string ExtendedKey(std::uint8_t scan) {
  return std::string{'\0', static_cast<char>(scan)};
}

// The longest caller sequence taken apart: a terminal's sequences are far shorter, and a caller
// who types ESC [ and then digits by hand does not keep the decoder reading for ever.
constexpr int kLongestSequence = 16;

// The named key for the final byte of ESC [ x or ESC O x (ANSI-BBS terminals send ESC [ K for
// End, xterm-like ones ESC [ F, or ESC O x in their application mode); empty for any other.
std::string KeyOfFinal(const std::string& final) {
  if (final == "A") return KeyUp;
  if (final == "B") return KeyDown;
  if (final == "C") return KeyRight;
  if (final == "D") return KeyLeft;
  if (final == "H") return KeyHome;
  if (final == "K" || final == "F") return KeyEnd;
  return {};
}

// The rest of a sequence after ESC [: parameter bytes (0 to 9, ; and the like), then a final
// byte. ESC [ 1 ~ and ESC [ 7 ~ are Home, ESC [ 4 ~ and ESC [ 8 ~ End (VT220 and rxvt keypads);
// every other complete sequence is taken whole and gives the empty key. A byte that cannot be
// part of a sequence (a control byte, or one above 126) ends it and is dropped with it.
std::string RestOfSequence() {
  std::string parameters;
  for (int taken = 0; taken < kLongestSequence; ++taken) {
    const std::string key = WaitKey();
    if (key.size() != 1) return {};
    const auto c = static_cast<unsigned char>(key[0]);
    if (c >= 0x30 && c <= 0x3F) {  // a parameter byte
      parameters += key;
      continue;
    }
    if (c < 0x40 || c > 0x7E) return {};  // not a sequence after all
    if (key == "~") {
      if (parameters == "1" || parameters == "7") return KeyHome;
      if (parameters == "4" || parameters == "8") return KeyEnd;
      return {};
    }
    return parameters.empty() ? KeyOfFinal(key) : std::string();
  }
  return {};
}

// A key as ReadKey gives it, with the caller's cursor-key sequences turned into the console's
// named keys. A lone ESC (nothing follows within a tick) gives KeyEsc when `loneEscape`, else the
// empty key; ESC followed by anything but "[" or "O", an unknown sequence and console extended
// keys other than the named ones give the empty key.
std::string ReadDecodedKey(bool loneEscape) {
  const std::string key = ReadKey();
  if (key == KeyEsc) {
    TickDelay(1);  // the rest of a sequence has a tick to arrive
    if (KeyWaiting() == 0) return loneEscape ? KeyEsc : std::string();
    const std::string introducer = WaitKey();
    if (introducer == "[") return RestOfSequence();
    if (introducer == "O") return KeyOfFinal(WaitKey());
    return {};
  }
  if (key == KeyUp || key == KeyDown || key == KeyRight || key == KeyLeft || key == KeyHome ||
      key == KeyEnd || key == KeyDelete)
    return key;
  if (key.size() != 1) return {};  // nothing, or another extended key of the console
  return key;
}

}  // namespace

void SetKeyStrings() {
  KeyUp = ExtendedKey(0x48);
  KeyDown = ExtendedKey(0x50);
  KeyRight = ExtendedKey(0x4D);
  KeyLeft = ExtendedKey(0x4B);
  KeyHome = ExtendedKey(0x47);
  KeyEnd = ExtendedKey(0x4F);
  KeyDelete = ExtendedKey(0x53);
  KeyEsc = std::string(1, '\x1b');
}

std::string TakeConsoleKey() {
  const auto key = pc::Current().TakeKey();
  if (!key) return {};
  if (key->character != 0) return std::string(1, static_cast<char>(key->character));
  return ExtendedKey(key->scan);
}

std::string ReadKey() {
  StatusUpdate(0);
  // The sysop's keys at the head of the console's buffer are the sysop's, not the door's: a
  // caller who keeps the door busy must not turn them into ordinary keys.
  while (ServeSysopKey()) {
  }
  if (std::string key = TakeConsoleKey(); !key.empty()) return key;
  if (DoorSession.LocalMode != 1 && CallerLine.CharWaiting() != 0)
    return std::string(1, static_cast<char>(CallerLine.ReadChar()));
  return {};
}

int KeyWaiting() {
  // A hot-key check takes one key pressed with Alt. Every such key at the head of the console's
  // buffer is the sysop's, so all of them are served here: otherwise the next ReadKey would hand
  // one to the door as an ordinary key.
  do {
    CheckSysopKeys();
  } while (AltKeyUp() == 0 && DoorSession.InShell == 0);
  const int fromCaller = CallerLine.CharWaiting();
  if (ConsoleKeyReady() != 0) return 1;
  return fromCaller != 0 ? 1 : 0;
}

std::string WaitKey() {
  StatusUpdate(0);
  for (;;) {
    IdleTick();
    std::string key = ReadKey();
    if (!key.empty()) return key;
  }
}

std::string WaitNavKey() {
  for (;;) {
    IdleTick();
    std::string key = ReadNavKey();
    if (!key.empty()) return key;
  }
}

std::string WaitEditKey() {
  for (;;) {
    IdleTick();
    std::string key = ReadDecodedKey(true);
    if (!key.empty()) return key;
  }
}

std::string ReadNavKey() {
  return ReadDecodedKey(false);
}

int ConsoleKeyCode() {
  const auto key = pc::Current().TakeKey();
  if (!key) return 0;
  if (key->character != 0) return key->character;
  return -static_cast<int>(key->scan);
}

int ConsoleKeyReady() {
  return pc::Current().PeekKey() ? -1 : 0;
}

int AltKeyUp() {
  return pc::Current().AltHeld() ? 0 : -1;
}

}  // namespace wirefox
