/*
 * Defines the main program's shared records: CallerInfo and the ANSI attribute strings.
 * SetAnsiAttributeStrings fills the strings from the caller's graphics text. ResetStartupRecords
 * empties them again and clears the timer and the library's records.
 */
#include "wirefox/main/door_state.h"

#include <initializer_list>

#include "wirefox/door/fresh_state.h"
#include "wirefox/main/event_timer.h"

namespace wirefox {

CallerInfoRecord CallerInfo;

std::string AnsiReset;
std::string AnsiBlink;
std::string AnsiBold;
std::string AnsiRed;
std::string AnsiGreen;
std::string AnsiYellow;
std::string AnsiMagenta;
std::string AnsiCyan;
std::string AnsiWhite;
std::string AnsiBlackBack;

void SetAnsiAttributeStrings(std::string_view graphicsText) {
  // This compares bytes, not numbers: "" and "0" sort before "1", while "2" and "10" do not.
  const bool graphics = graphicsText >= std::string_view("1");
  auto set = [graphics](std::string& target, const char* sequence) {
    target = graphics ? sequence : "";
  };
  set(AnsiReset, "\x1b[0m");
  set(AnsiBlink, "\x1b[5m");
  set(AnsiBold, "\x1b[1m");
  set(AnsiRed, "\x1b[31m");
  set(AnsiGreen, "\x1b[32m");
  set(AnsiYellow, "\x1b[33m");
  set(AnsiMagenta, "\x1b[35m");
  set(AnsiCyan, "\x1b[36m");
  set(AnsiWhite, "\x1b[37m");
  set(AnsiBlackBack, "\x1b[40m");
}

void ResetStartupRecords() {
  CallerInfo = CallerInfoRecord{};
  // Until SetAnsiAttributeStrings runs again, every attribute string adds nothing to the output.
  for (std::string* ansi : {&AnsiReset, &AnsiBlink, &AnsiBold, &AnsiRed, &AnsiGreen, &AnsiYellow,
                            &AnsiMagenta, &AnsiCyan, &AnsiWhite, &AnsiBlackBack}) {
    *ansi = std::string();
  }
  EventTimer = EventTimerRecord{};
  // Runs after the records above are cleared.
  ResetDoorLibrary();
}

}  // namespace wirefox
