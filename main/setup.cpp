/*
 * Prepares the door between start-up and the game. SetUpDoor sets the fixed and attribute strings,
 * proper-cases the caller's name and fills fresh text and state tables through BuildDoorTables. It
 * then replaces their default status banner with one carrying the detected multitasker's tag and
 * the title, arms the periodic event timer and hands the tables to OpenDoorLine. LogStart writes
 * the call's first log line from DoorSession and CallerInfo before FinishOpeningDoor completes the
 * opening, and ProperName and MakeStatusBanner are pure string helpers.
 */
#include "wirefox/main/setup.h"

#include "wirefox/door/caller_charset.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/open_door.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/drop_files.h"
#include "wirefox/main/event_timer.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

namespace {

// The period handed to ArmEventTimer in SetUpDoor.
constexpr int kEventSeconds = 6;
constexpr std::size_t kBannerWidth = 80;
constexpr std::size_t kTagColumn = 74;  // the tag's first column, counted from 1

bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

// Trims blanks only, not tabs: "  YES " gives "YES", and a text of nothing but blanks gives an
// empty string.
std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Zero or any negative value is ASCII, 1 is ANSI, and any other positive value is AVATAR.
const char* EmulationText(std::int16_t emulation) {
  if (emulation <= 0) return "ASCII";
  return emulation == 1 ? "ANSI" : "AVATAR";
}

// Any value other than the two named constants is reported as CP437.
const char* CharsetText(std::int16_t charset) {
  switch (charset) {
    case kCharsetUtf8:
      return "UTF-8";
    case kCharsetFindOut:
      return "charset to be asked";  // the line "charset: ..." follows
    default:
      return "CP437";
  }
}

// The log's first line of a call, written once the line is open and before anything can end the
// call, so that every "leave:" line has its "start:" line before it.
void LogStart() {
  // A local run is logged as "local"; otherwise the platform describes the open line, and an empty
  // description becomes "no line".
  std::string line =
      DoorSession.LocalMode == 1 ? std::string("local") : pc::Current().LineDescription();
  if (line.empty()) line = "no line";
  LogEvent("start: caller " + DoorText[CallerName] + ", " + DropKindName(CallerInfo.DropKind) +
           ", " + EmulationText(DoorSession.Emulation) + ", " +
           CharsetText(DoorSession.CallerCharset) + ", " + line);
}

}  // namespace

std::string ProperName(std::string_view name) {
  std::string proper(name);
  bool upper = true;  // the first character, and each after a separator
  for (char& c : proper) {
    if (upper && IsLower(c)) c = static_cast<char>(c - 'a' + 'A');
    if (!upper && IsUpper(c)) c = static_cast<char>(c - 'A' + 'a');
    // The flag is recomputed from every character after it has been changed, so a digit or any
    // other byte clears it: "3RD" gives "3rd", and "o'neil" gives "O'Neil" because the apostrophe
    // sets it for the "n".
    upper = c == '\'' || c == ' ' || c == '-' || c == '.';
  }
  return proper;
}

std::string MakeStatusBanner(const char* multitaskerTag, std::string_view title) {
  // The keys text is 57 bytes, each \xb3 escape being one byte.
  const std::string keys =
      "\xb3 Alt-X Exit \xb3 Alt-H Hang up \xb3 Alt-J Shell \xb3 Alt-C Chat \xb3";
  // The title and the keys end before the tag's column, whatever the title's length.
  const std::size_t room = kTagColumn - 1 - keys.size() - 2;
  std::string banner = " " + std::string(title.substr(0, room)) + " " + keys;
  // Pads with blanks to 80 characters; " Wirefox " plus the keys is 66 characters, so 14 blanks
  // follow.
  banner.resize(kBannerWidth, ' ');
  banner.replace(kTagColumn - 1, 6, std::string(multitaskerTag).substr(0, 6));
  return banner;
}

// Needs CallerInfo filled and the attribute strings set, since FormFeed, Crlf, the Ansi strings
// and the caller's fields are copied into the texts here; later changes to any of them do not
// reach the tables.
void BuildDoorTables(DoorTextTable& texts, DoorStateTable& states) {
  const std::string form = FormFeed;
  texts[ChatEnterText] =
      AnsiReset + form + Crlf + Crlf + AnsiBold + AnsiGreen + "Sysop Chat Mode Entered...";
  texts[ChatHintText] = AnsiYellow + "\xfe ESC to End Chat Mode" + Crlf;
  texts[ChatGreetText] =
      Crlf + AnsiGreen + "Hello " + CallerInfo.CallerName + ", this is the Sysop." + Crlf;
  texts[ChatSysopColor] = AnsiCyan;
  texts[ChatCallerColor] = AnsiMagenta;
  texts[ChatExitText] = AnsiGreen + Crlf + Crlf + "Sysop Chat Mode Ended." + Crlf;
  texts[IdleWarnText] =
      AnsiRed + Crlf + Crlf + "**** Warning - User inactivity timeout in 30 seconds.";
  texts[IdleHangupText] =
      AnsiRed + Crlf + "**** User inactivity timeout, Hanging Up..." + AnsiReset;
  texts[ErrorPrefix] = "ERROR: ";
  texts[StopPauseHint] = AnsiReset + form + "Press S to Stop or P to Pause" + Crlf;
  texts[PauseHint] = AnsiReset + form + "Press P to Pause" + Crlf;
  texts[PauseKey] = "P";
  texts[StopKey] = "S";
  texts[HangupText] = " Hanging Up...";
  texts[NoCarrierText] = "No Carrier, Communication Lost.";
  texts[MissingFileText] = Crlf + Crlf + "Data file not found." + Crlf;
  texts[ReturnText] = "  Returning to BBS...";
  texts[ExpiredMark] = "Exceeded  ";
  texts[ExpiredText] =
      AnsiRed + Crlf + Crlf + "**** Time Limit Exceeded. Call Back Tomorrow ****" + Crlf + Crlf;
  texts[MorePrompt] = AnsiBold + AnsiGreen + "More " + AnsiYellow + "Y" + AnsiGreen + "/" +
                      AnsiYellow + "N" + AnsiGreen + " ? ";
  texts[YesKey] = "Y";
  texts[NoKey] = "N";
  texts[MoreErase] = AnsiReset + std::string(12, '\b');
  // A placeholder with no multitasker and the default title; SetUpDoor overwrites it.
  texts[StatusBanner] = MakeStatusBanner(MultitaskerTag(kNoMultitasker));
  texts[PausedMark] = " Paused   ";
  texts[ShellNotice] = Crlf + AnsiRed + "The Sysop has shelled to DOS...";
  texts[ShellBanner] =
      AnsiReset + "Sysop DOS Shell Function:" + Crlf + Crlf + "Type EXIT to return to door";
  texts[ShellBackText] =
      AnsiBold + AnsiGreen + Crlf + "The Sysop has Returned from DOS, Thanks for Waiting!";
  texts[LowTimeText] =
      AnsiRed + Crlf + "**** Warning: Less than 2 minutes remaining this call." + Crlf;
  // Copied after SetUpDoor has proper-cased CallerInfo.CallerName, as is the chat greeting above.
  texts[CallerName] = CallerInfo.CallerName;
  texts[CallerLocation] = CallerInfo.CallerLocation;
  texts[CallerSpeed] = CallerInfo.CallerSpeed;
  texts[ComPortText] = CallerInfo.ComPortText;
  texts[GraphicsText] = CallerInfo.GraphicsText;
  texts[MinutesText] = CallerInfo.MinutesText;
  texts[LocalModeMark] = "Local Mode";
  texts[MinutesSuffix] = " min. ";

  states[HangupDropTicks] = 55;
  states[ScreenPauseSeconds] = 15;
  states[InactivitySeconds] = 300;
  states[NoCarrierDelayTicks] = 18;
  states[MissingFileDelayTicks] = 72;
  states[WindowBottomRow] = 23;
  states[WatchCarrier] = 1;
  states[StatusAttr] = 1 * 16 + 11;
  states[ClockRunning] = 1;
  states[SpareFlag] = 0;
  states[ShellRow] = 5;
  states[AllowSysopExit] = 1;
  states[LowTimeWarnSeconds] = 120;
  states[AllowTimeAdjust] = 0;
  states[SysopIntervened] = 0;
  states[InChat] = 0;
  states[StatusLineOn] = 1;
  states[SpeedColumn] = 42;
  states[LocalAvatar] = 1;
  states[ReleaseTimeSlices] = 1;
}

void SetUpDoor(std::string_view title) {
  // Called ahead of BuildDoorTables, whose texts are built from these strings, and ahead of the
  // name fix below.
  SetFixedStrings();
  SetAnsiAttributeStrings(CallerInfo.GraphicsText);
  DoorTextTable texts;
  DoorStateTable states;
  // Must come before BuildDoorTables so that the CallerName text and the chat greeting carry the
  // proper-cased name.
  CallerInfo.CallerName = ProperName(CallerInfo.CallerName);
  BuildDoorTables(texts, states);
  texts[StatusBanner] = MakeStatusBanner(MultitaskerTag(DetectMultitasker()), title);
  ArmEventTimer(kEventSeconds);
  // Only an item reading exactly "YES" after trimming turns time-slice release off; "yes" or "Y"
  // leaves it on, and the built-in value is "NO".
  if (Trimmed(CallerInfo.ConfigItem[7]) == "YES") states[ReleaseTimeSlices] = 0;
  DoorSession.LocalRequested = CallerInfo.LocalRun ? 1 : 0;
  OpenDoorLine(texts, states, CallerInfo.PortRequest, CallerInfo.HandshakeMode,
               CallerInfo.IrqNumber);
  // After OpenDoorLine so that LineDescription names the open line, and before FinishOpeningDoor,
  // which can end the call; every "leave:" line then has its "start:" line.
  LogStart();
  FinishOpeningDoor();
}

}  // namespace wirefox
