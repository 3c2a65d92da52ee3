// Alt-C: the sysop's chat with the caller.
#include <string>
#include <string_view>

#include "wirefox/door/door_hooks.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/housekeeping.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/input/sysop_keys.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

namespace {

enum class Typist { kNobody, kSysop, kCaller };

constexpr std::size_t kLineWidth = 80;

// The chat's opening text as the caller's terminal takes it. Its form feed clears an ANSI-BBS
// terminal but not an xterm-like one, where the chat would be drawn over the caller's screen: an
// ANSI caller gets the clear screen and cursor home of ANSI for it instead. AVATAR and ASCII
// callers keep the form feed (AVATAR's clear screen is ^L).
std::string ChatOpening() {
  return WithCallerClears(DoorText[ChatEnterText]);
}

}  // namespace

void SysopChat() {
  DoorState[InChat] = 1;
  RunDoorHook(DoorHooks.beforeChat);
  SendLine(ChatOpening());
  ConsoleWrite(DoorText[ChatHintText]);
  SendLine(DoorText[ChatGreetText]);
  FlushInput();
  Typist last = Typist::kNobody;
  std::string line;
  for (;;) {
    CheckSysopKeys();
    std::string key;
    if (AltKeyUp() != 0) key = TakeConsoleKey();
    if (!key.empty()) {
      if (last != Typist::kSysop) {
        SendText(DoorText[ChatSysopColor]);
        last = Typist::kSysop;
      }
    } else if (CallerLine.CharWaiting() != 0) {
      key = std::string(1, static_cast<char>(CallerLine.ReadChar()));
      if (last != Typist::kCaller) {
        SendText(DoorText[ChatCallerColor]);
        last = Typist::kCaller;
      }
    }
    if (key.size() != 1) {
      if (key.empty()) pc::Current().Wait();  // nothing typed: sleep until a tick or a key
      continue;
    }
    const char c = key[0];
    if (c == '\r') {
      line.clear();
      SendBlankLines(1);
    } else if (c == '\b' || c == '\x7f') {  // DEL: what Linux terminals send for Backspace
      if (!line.empty()) {
        line.pop_back();
        EraseLeft(1);
      }
    } else if (c == '\x1b') {
      if (last == Typist::kSysop) break;  // the caller's Escape is ignored
    } else {
      line.push_back(c);
      if (line.size() < kLineWidth) {
        SendText(key);
      } else if (const std::size_t space = line.rfind(' '); space != std::string::npos) {
        // Move the word being typed to a new line: erase what of it is shown (all but the
        // character just typed), then show it again there.
        EraseLeft(static_cast<int>(kLineWidth - 2 - space));
        SendBlankLines(1);
        line = line.substr(space + 1);
        SendText(line);
      } else {
        line.clear();
        SendText(key);  // the terminal's own wrap takes over
      }
    }
  }
  SendLine(DoorText[ChatExitText]);
  DoorState[SysopIntervened] = 1;
  RunDoorHook(DoorHooks.afterChat);
  DoorState[InChat] = 0;
  RestartIdlePeriod();
}

}  // namespace wirefox
