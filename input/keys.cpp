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

std::string ReadNavKey() {
  const std::string key = ReadKey();
  if (key == KeyEsc) {
    TickDelay(1);  // the rest of a sequence has a tick to arrive
    if (KeyWaiting() == 0) return {};
    if (WaitKey() != "[") return {};
    const std::string last = WaitKey();
    if (last == "A") return KeyUp;
    if (last == "B") return KeyDown;
    if (last == "C") return KeyRight;
    if (last == "D") return KeyLeft;
    if (last == "H") return KeyHome;
    if (last == "K") return KeyEnd;
    return {};
  }
  if (key == KeyUp || key == KeyDown || key == KeyRight || key == KeyLeft || key == KeyHome ||
      key == KeyEnd || key == KeyDelete)
    return key;
  if (key.size() != 1) return {};  // nothing, or another extended key of the console
  return key;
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
