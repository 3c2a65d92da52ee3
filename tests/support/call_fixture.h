// A whole call on the simulated platform: the door opened with the texts the main program gives
// a caller (the exact default texts, with or without colour codes), the key strings set, and a
// way to run the door until it leaves and read the exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/pc/program_exit.h"
#include "tests/support/door_fixture.h"

namespace wirefox::test {

// The door's default texts for the calls' messages, as the main program builds them for a caller
// with graphics (ANSI attribute strings) or without (no escape sequence at all).
struct CallTexts {
  explicit CallTexts(bool graphics) {
    const auto ansi = [graphics](const char* sequence) {
      return graphics ? std::string(sequence) : std::string();
    };
    const std::string reset = ansi("\x1b[0m"), bold = ansi("\x1b[1m"), red = ansi("\x1b[31m"),
                      green = ansi("\x1b[32m"), yellow = ansi("\x1b[33m"),
                      magenta = ansi("\x1b[35m"), cyan = ansi("\x1b[36m");
    chatEnter = reset + "\x0c\r\n\r\n" + bold + green + "Sysop Chat Mode Entered...";
    chatHint = yellow + "\xfe ESC to End Chat Mode\r\n";
    chatGreet = "\r\n" + green + "Hello Ada Lovelace, this is the Sysop.\r\n";
    chatSysop = cyan;
    chatCaller = magenta;
    chatExit = green + "\r\n\r\nSysop Chat Mode Ended.\r\n";
    idleWarn = red + "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds.";
    idleHangup = red + "\r\n**** User inactivity timeout, Hanging Up..." + reset;
    expired = red + "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n";
    shellNotice = "\r\n" + red + "The Sysop has shelled to DOS...";
    shellBanner = reset + "Sysop DOS Shell Function:\r\n\r\nType EXIT to return to door";
    shellBack = bold + green + "\r\nThe Sysop has Returned from DOS, Thanks for Waiting!";
    lowTime = red + "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n";
    stopPauseHint = reset + "\x0cPress S to Stop or P to Pause\r\n";
    pauseHint = reset + "\x0cPress P to Pause\r\n";
    missingFile = "\r\n\r\nData file not found.\r\n";
    morePrompt = bold + green + "More " + yellow + "Y" + green + "/" + yellow + "N" + green + " ? ";
    moreErase = reset + std::string(12, '\b');
  }
  // Puts the texts into the library's table.
  void Install() const {
    DoorText[ChatEnterText] = chatEnter;
    DoorText[ChatHintText] = chatHint;
    DoorText[ChatGreetText] = chatGreet;
    DoorText[ChatSysopColor] = chatSysop;
    DoorText[ChatCallerColor] = chatCaller;
    DoorText[ChatExitText] = chatExit;
    DoorText[IdleWarnText] = idleWarn;
    DoorText[IdleHangupText] = idleHangup;
    DoorText[ErrorPrefix] = "ERROR: ";
    DoorText[HangupText] = " Hanging Up...";
    DoorText[NoCarrierText] = "No Carrier, Communication Lost.";
    DoorText[ReturnText] = "  Returning to BBS...";
    DoorText[ExpiredText] = expired;
    DoorText[ShellNotice] = shellNotice;
    DoorText[ShellBanner] = shellBanner;
    DoorText[ShellBackText] = shellBack;
    DoorText[LowTimeText] = lowTime;
    DoorText[StopPauseHint] = stopPauseHint;
    DoorText[PauseHint] = pauseHint;
    DoorText[PauseKey] = "P";
    DoorText[StopKey] = "S";
    DoorText[MissingFileText] = missingFile;
    DoorText[MorePrompt] = morePrompt;
    DoorText[YesKey] = "Y";
    DoorText[NoKey] = "N";
    DoorText[MoreErase] = moreErase;
  }

  std::string chatEnter, chatHint, chatGreet, chatSysop, chatCaller, chatExit;
  std::string idleWarn, idleHangup, expired, shellNotice, shellBanner, shellBack, lowTime;
  std::string stopPauseHint, pauseHint, missingFile, morePrompt, moreErase;
};

// Console keys as the keyboard gives them.
inline pc::KeyStroke AltKey(std::uint8_t scan) {
  return pc::KeyStroke{0, scan, true};
}
inline pc::KeyStroke ExtendedKey(std::uint8_t scan) {
  return pc::KeyStroke{0, scan, false};
}
// Scan codes of the sysop's hot keys and of some other console keys.
inline constexpr std::uint8_t kScanR = 0x13, kScanX = 0x2D, kScanH = 0x23, kScanJ = 0x24,
                              kScanC = 0x2E, kScanQ = 0x10, kScanW = 0x11, kScanMinus = 0x82,
                              kScanEquals = 0x83, kScanF1 = 0x3B;

class CallTest : public DoorTest {
 protected:
  // Opens the door for `emulation` (graphics texts for 1 and up), with the key strings and the
  // default texts, and forgets what was sent while opening.
  void OpenCall(int emulation = 1, bool local = false) {
    OpenDoorForTest(emulation, local);
    SetKeyStrings();
    texts = CallTexts(emulation >= 1);
    texts.Install();
    sim.TakeSent();
  }
  // Opens the call afresh, also for one case of a table: the session back to its first values and
  // nothing left over from a case before on either side.
  void ReopenCall(int emulation = 1, bool local = false) {
    CallerLine.Close();
    sim.LinePurgeInput();
    while (sim.TakeKey()) {
    }
    DoorSession = DoorSessionRecord{};
    OpenCall(emulation, local);
  }
  // Runs `door` as the program would: the exit code when it left, nothing when it returned.
  static std::optional<int> RunDoor(const std::function<void()>& door) {
    try {
      door();
    } catch (const pc::ProgramExit& exit) {
      return exit.code;
    }
    return std::nullopt;
  }

  CallTexts texts{true};
};

// `text` with every blank at either end removed.
inline std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// How often `part` occurs in `text`.
inline int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

}  // namespace wirefox::test
