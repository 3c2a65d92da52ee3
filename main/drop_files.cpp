#include "wirefox/main/drop_files.h"

#include <string>
#include <vector>

#include "wirefox/main/door_state.h"
#include "wirefox/main/number_text.h"
#include "wirefox/main/startup_failure.h"
#include "wirefox/pc/dos_files.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

namespace {

bool Contains(std::string_view path, std::string_view part) {
  return path.find(part) != std::string_view::npos;
}

// Lines 1 .. last of a text drop file, as lines[1] .. lines[last].
std::vector<std::string> ReadLines(pc::InputFile& file, std::int16_t kind,
                                   const std::string& shownName) {
  const int last = DropFileLastLine(kind);
  std::vector<std::string> lines(1);
  std::string line;
  while (static_cast<int>(lines.size()) <= last) {
    if (!file.ReadLine(line)) {
      if (file.Failed()) throw StartupFailure(shownName, "cannot be read: " + file.Error());
      throw StartupFailure(
          shownName, std::string("Input past end of file: a ") + DropKindName(kind) +
                         " drop file needs " + std::to_string(last) +
                         " lines, this one ends after line " + std::to_string(lines.size() - 1));
    }
    lines.push_back(line);
  }
  return lines;
}

std::string RightTrimmed(std::string text) {
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

std::string FlagOne(bool set) {
  return set ? "1" : "";
}

// --- The port ------------------------------------------------------------------------------------
//
// The door reads the port with ParseNumber, which takes "X" for 0 and keeps the low 16 bits of a
// larger number (65536 is 0 too): a port that is no number would run the door as a local call on
// the caller's connection, deaf to the hang-up. So every kind's port is checked here, and a drop
// file whose port is not a number stops the start-up with a message naming the line.

[[noreturn]] void NotAPort(const std::string& shownName, const std::string& place,
                           std::string_view text, const std::string& rule) {
  throw StartupFailure(
      shownName, place + ": the port \"" + Printable(text) + "\" is not a port number: " + rule);
}

// A port given as one character of a line (or byte of PCBOARD.SYS): a digit, 0 for a local call.
std::string PortDigit(char c, const std::string& shownName, const std::string& place,
                      std::string_view shown, const std::string& rule) {
  if (c < '0' || c > '9') NotAPort(shownName, place, shown, rule);
  return std::string(1, c);
}

// A port given as a whole line: a decimal number from 0 (a local call) to 255, blanks (spaces,
// tabs) around it allowed. The number's digits are kept.
std::string PortLine(const std::vector<std::string>& line, int number,
                     const std::string& shownName) {
  const std::string& text = line[static_cast<std::size_t>(number)];
  std::size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t'))
    ++first;
  std::size_t end = text.size();
  while (end > first && (text[end - 1] == ' ' || text[end - 1] == '\t'))
    --end;
  const std::string digits = text.substr(first, end - first);
  int value = 0;
  bool whole = !digits.empty();
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      whole = false;
      break;
    }
    value = value * 10 + (c - '0');
    if (value > 255) {
      whole = false;
      break;
    }
  }
  if (!whole) {
    NotAPort(shownName, "line " + std::to_string(number), text,
             "a whole number from 0 to 255 is needed (0 for a local call)");
  }
  return digits;
}

// DORINFO line 4 and CALLINFO.BBS line 29: the last character of the line ("COM1" gives "1").
std::string PortLastCharacter(const std::vector<std::string>& line, int number,
                              const std::string& shownName) {
  const std::string& text = line[static_cast<std::size_t>(number)];
  return PortDigit(text.empty() ? '\0' : text.back(), shownName, "line " + std::to_string(number),
                   text,
                   "its last character must be a digit (COM1 for port 1, COM0 for a local call)");
}

void ReadPcboard(pc::InputFile& file, const std::string& shownName) {
  constexpr std::size_t kBytes = 127;
  std::string bytes(kBytes, '\0');
  std::size_t got = 0;
  while (got < kBytes) {
    const std::size_t n = file.Read(bytes.data() + got, kBytes - got);
    if (n == 0) break;
    got += n;
  }
  if (file.Failed()) throw StartupFailure(shownName, "cannot be read: " + file.Error());
  if (got < kBytes) {
    throw StartupFailure(shownName, "Input past end of file: a PCBOARD.SYS drop file needs " +
                                        std::to_string(kBytes) + " bytes, this one has " +
                                        std::to_string(got));
  }
  // Positions below count from 1, as the file's layout is documented.
  auto at = [&bytes](std::size_t position) { return bytes[position - 1]; };
  auto range = [&bytes](std::size_t first, std::size_t last) {
    return bytes.substr(first - 1, last - first + 1);
  };
  CallerInfo.GraphicsText = FlagOne(at(12) == 'Y');
  CallerInfo.CallerSpeed = RightTrimmed(range(19, 23));
  CallerInfo.CallerName = RightTrimmed(range(85, 109));
  const auto low = static_cast<unsigned char>(at(110));
  const auto high = static_cast<unsigned char>(at(111));
  const auto minutes = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  CallerInfo.MinutesText = std::to_string(minutes);
  CallerInfo.MinutesPlace = "bytes 110 and 111";
  CallerInfo.MinutesGiven = CallerInfo.MinutesText;
  CallerInfo.ComPortText = PortDigit(at(126), shownName, "byte 126", range(126, 126),
                                     "it must be a digit (1 for port 1, 0 for a local call)");
}

// A whole number on a DOOR32.SYS line, blanks around it allowed; a message naming the line when it
// is not one.
std::int32_t Door32Number(const std::vector<std::string>& line, int number, const char* what,
                          const std::string& shownName) {
  std::string text = line[static_cast<std::size_t>(number)];
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t'))
    ++first;
  text.erase(0, first);
  std::size_t digits = text.starts_with('-') ? 1 : 0;
  const bool whole = text.size() > digits && text.size() - digits <= 9 &&
                     text.find_first_not_of("0123456789", digits) == std::string::npos;
  if (!whole) {
    throw StartupFailure(shownName, "line " + std::to_string(number) + ": " + what + " \"" +
                                        Printable(line[static_cast<std::size_t>(number)]) +
                                        "\" is not a whole number");
  }
  return static_cast<std::int32_t>(std::stol(text));
}

// The handle a DOOR32.SYS names must be what its comm type says before the door touches it: a
// telnet handle that is a socket must be a connection (never the BBS's listener, which the door's
// hang-up would shut down for every later caller); a serial handle must be an open terminal (the
// door would otherwise open a serial device of its own behind the BBS's back). -1 names none.
// A telnet handle that is not open or not a socket leaves the caller on standard input and
// output. A local run uses no handle.
void CheckDoor32Handle(std::int32_t commType, std::int32_t handle, const std::string& shownName) {
  if (handle < 0 || commType == 0 || CallerInfo.LocalRun) return;
  const pc::HandleKind kind = pc::Current().DescribeHandle(handle);
  const std::string named = "line 2: the comm handle " + std::to_string(handle);
  if (commType == 1 && kind != pc::HandleKind::kTerminal && kind != pc::HandleKind::kUnknown) {
    throw StartupFailure(shownName, named +
                                        " is not an open terminal, as comm type 1 (serial) "
                                        "needs");
  }
  if (kind == pc::HandleKind::kListeningSocket) {
    throw StartupFailure(shownName, named + " is a listening socket, not the caller's connection");
  }
  if (kind == pc::HandleKind::kUnconnectedSocket) {
    throw StartupFailure(shownName, named + " is a socket that is not connected");
  }
}

// DOOR32.SYS: 1 comm type (0 local, 1 serial, 2 telnet), 2 the comm or socket handle, 3 speed,
// 4 BBS name, 5 user record, 6 real name, 7 alias, 8 security level, 9 minutes left, 10 emulation
// (0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 the best the caller has), 11 node.
void ReadDoor32(const std::vector<std::string>& line, const std::string& shownName) {
  CallerInfoRecord& c = CallerInfo;
  const std::int32_t commType = Door32Number(line, 1, "the comm type", shownName);
  if (commType < 0 || commType > 2) {
    throw StartupFailure(shownName, "line 1: the comm type \"" + Printable(line[1]) +
                                        "\" is not 0 (local), 1 (serial) or 2 (telnet)");
  }
  const std::int32_t handle = Door32Number(line, 2, "the comm handle", shownName);
  CheckDoor32Handle(commType, handle, shownName);
  // The handle is no COM port; any port but 0 has the door use the line the BBS handed over.
  c.ComPortText = commType == 0 ? "0" : "1";
  c.LineHandleType = static_cast<std::int16_t>(commType);
  c.LineHandle = commType == 0 ? -1 : handle;
  c.CallerSpeed = line[3] + " Baud";
  c.CallerName = line[6].empty() ? line[7] : line[6];
  c.MinutesText = line[9];
  c.MinutesPlace = "line 9";
  c.MinutesGiven = line[9];
  const std::int32_t emulation = Door32Number(line, 10, "the emulation", shownName);
  switch (emulation) {
    case 1:
    case 3:
    case 4:
      c.GraphicsText = "1";
      break;
    case 2:
      c.GraphicsText = "2";
      break;
    default:
      c.GraphicsText = "";
      break;
  }
  c.Node = line[11];
}

}  // namespace

const char* DropKindName(std::int16_t kind) {
  switch (kind) {
    case kDropLocal:
      return "local";
    case kDropDorinfo:
      return "DORINFO";
    case kDropDoorSys:
      return "DOOR.SYS";
    case kDropInfoBbs:
      return "INFO.BBS";
    case kDropCallinfo:
      return "CALLINFO.BBS";
    case kDropSfDat:
      return "SF*.DAT";
    case kDropChainTxt:
      return "CHAIN.TXT";
    case kDropPcboard:
      return "PCBOARD.SYS";
    case kDropDoor32:
      return "DOOR32.SYS";
    default:
      return "unknown";
  }
}

std::int16_t DropKindForPath(std::string_view path) {
  std::int16_t kind = kDropUnknown;
  if (Contains(path, "DORINFO")) kind = kDropDorinfo;
  if (Contains(path, "DOOR.SYS")) kind = kDropDoorSys;
  if (path.size() >= 8 && path.substr(path.size() - 8) == "INFO.BBS") kind = kDropInfoBbs;
  if (Contains(path, "CALLINF")) kind = kDropCallinfo;
  if (Contains(path, "SF") && Contains(path, ".DAT")) kind = kDropSfDat;
  if (Contains(path, "CHAIN.TXT")) kind = kDropChainTxt;
  if (Contains(path, "PCBOARD")) kind = kDropPcboard;
  if (kind == kDropUnknown && Contains(path, "DOOR32.SYS")) kind = kDropDoor32;
  return kind;
}

int DropFileLastLine(std::int16_t kind) {
  switch (kind) {
    case kDropDorinfo:
      return 12;
    case kDropDoorSys:
      return 20;
    case kDropInfoBbs:
      return 9;
    case kDropCallinfo:
      return 29;
    case kDropSfDat:
      return 11;
    case kDropChainTxt:
      return 32;
    case kDropPcboard:
      return 127;
    case kDropDoor32:
      return 11;
    default:
      return 0;
  }
}

void ReadDropFile(pc::InputFile& file, std::int16_t kind, const std::string& shownName) {
  if (kind == kDropPcboard) {
    ReadPcboard(file, shownName);
    return;
  }
  const std::vector<std::string> line = ReadLines(file, kind, shownName);
  CallerInfoRecord& c = CallerInfo;
  switch (kind) {
    case kDropDorinfo:
      c.ComPortText = PortLastCharacter(line, 4, shownName);  // "COM1" gives "1"
      c.CallerSpeed = line[5];                                // "2400 BAUD,N,8,1"
      c.CallerName = line[7] + " " + line[8];
      c.GraphicsText = line[10];
      c.MinutesText = line[12];
      c.MinutesPlace = "line 12";
      c.MinutesGiven = line[12];
      break;
    case kDropDoorSys:
      // "COM1:" gives "1"
      c.ComPortText =
          PortDigit(line[1].size() >= 4 ? line[1][3] : '\0', shownName, "line 1", line[1],
                    "its 4th character must be a digit (COM1: for port 1, COM0: for "
                    "a local call)");
      c.CallerSpeed = line[2] + " Baud";
      c.Node = line[4];
      c.CallerName = line[10];
      c.MinutesText = line[19];
      c.MinutesPlace = "line 19";
      c.MinutesGiven = line[19];
      c.GraphicsText = FlagOne(line[20] == "GR" || line[20] == "RIP");
      break;
    case kDropInfoBbs:
      c.CallerName = line[1];
      c.CallerSpeed = line[2];
      // A local logon needs no port.
      c.ComPortText = line[5] == "TRUE" ? std::string(1, '0') : PortLine(line, 3, shownName);
      c.MinutesText = line[7];
      c.MinutesPlace = "line 7";
      c.MinutesGiven = line[7];
      c.GraphicsText = FlagOne(line[8] == "TRUE");
      break;
    case kDropCallinfo: {
      c.CallerName = line[1];
      const std::optional<std::int16_t> code = TextToInt16(line[2]);
      if (!code) {
        throw StartupFailure(shownName, "line 2: Overflow: the speed code \"" + Printable(line[2]) +
                                            "\" does not fit in a 16-bit number");
      }
      switch (*code) {
        case 1:
          c.CallerSpeed = "300 Baud";
          break;
        case 2:
          c.CallerSpeed = "1200 Baud";
          break;
        case 3:
          c.CallerSpeed = "9600 Baud";
          break;
        case 4:
          c.CallerSpeed = "2400 Baud";
          break;
        default:
          c.CallerSpeed = std::to_string(*code);
          break;
      }
      c.MinutesText = line[5];
      c.MinutesPlace = "line 5";
      c.MinutesGiven = line[5];
      c.GraphicsText = line[6] == "MONO" ? std::string() : std::string(1, '1');
      c.ComPortText = line[28] == "LOCAL" ? "0" : PortLastCharacter(line, 29, shownName);
      break;
    }
    case kDropSfDat:
      c.CallerName = line[2];
      c.CallerSpeed = line[5] + " Baud";
      c.ComPortText = PortLine(line, 6, shownName);
      c.MinutesText = line[7];
      c.MinutesPlace = "line 7";
      c.MinutesGiven = line[7];
      c.GraphicsText = FlagOne(line[10] == "TRUE");
      break;
    case kDropChainTxt: {
      c.CallerName = line[3];
      c.GraphicsText = line[14];
      const std::optional<std::int32_t> seconds = TextToInt32(line[16]);
      if (!seconds) {
        throw StartupFailure(shownName, "line 16: Overflow: the seconds left \"" +
                                            Printable(line[16]) +
                                            "\" do not fit in a 32-bit number");
      }
      c.MinutesText = SignedNumberText(*seconds / 60);
      c.MinutesPlace = "line 16 (the seconds left)";
      c.MinutesGiven = line[16];
      c.CallerSpeed = line[20];
      c.ComPortText = PortLine(line, 21, shownName);
      break;
    }
    case kDropDoor32:
      ReadDoor32(line, shownName);
      break;
    default:
      break;
  }
}

void SetLocalCallerData() {
  CallerInfo.CallerName = "SysOp";
  CallerInfo.CallerLocation = "Nowhere";
  CallerInfo.CallerSpeed = "0 BAUD,N,8,1";
  CallerInfo.ComPortText = std::string(1, '0');  // by count: see SetFixedStrings
  CallerInfo.GraphicsText = std::string(1, '2');
  CallerInfo.MinutesText = "180";
  CallerInfo.DropKind = kDropLocal;
}

}  // namespace wirefox
