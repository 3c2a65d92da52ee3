#include "wirefox/main/command_line.h"

#include <string_view>

#include "wirefox/pc/ascii.h"

#ifndef WIREFOX_VERSION
#define WIREFOX_VERSION "unknown"
#endif

namespace wirefox {

namespace {

// The options that take a value, and what they fill.
enum class ValueOption {
  kNone,
  kDropFile,
  kEmulation,
  kCharset,
  kTelnet,
  kLog,
  kNode,
  kScreens,
  kConnect,
  kConsoleDir
};

// Each option that takes a value, by its long name and its short letter. The short forms keep a
// BBS's command line short (some BBSes keep only the first 100 characters of it).
struct ValueOptionName {
  ValueOption option;
  std::string_view longName;
  char shortName;
};

constexpr ValueOptionName kValueOptions[] = {
    {ValueOption::kDropFile, "--drop-file", 'd'},
    {ValueOption::kEmulation, "--emulation", 'e'},
    {ValueOption::kCharset, "--charset", 'c'},
    {ValueOption::kTelnet, "--telnet", 't'},
    {ValueOption::kLog, "--log", 'l'},
    {ValueOption::kNode, "--node", 'n'},
    {ValueOption::kScreens, "--screens", 's'},
    {ValueOption::kConnect, "--connect", 'p'},
    {ValueOption::kConsoleDir, "--console-dir", 'C'},
};

// The option called `name`, by its long name ("--drop-file") or its short one ("-d").
ValueOption OptionNamed(std::string_view name) {
  for (const ValueOptionName& known : kValueOptions) {
    if (name == known.longName || (name.size() == 2 && name[1] == known.shortName))
      return known.option;
  }
  return ValueOption::kNone;
}

// A TCP port number written in decimal digits alone, 1 to 65535.
std::optional<std::int32_t> PortNumberValue(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  std::int32_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > 65535) return std::nullopt;
  return number;
}

std::optional<EmulationChoice> EmulationValue(const std::string& text) {
  if (text == "ascii") return EmulationChoice::kAscii;
  if (text == "ansi") return EmulationChoice::kAnsi;
  if (text == "avatar") return EmulationChoice::kAvatar;
  return std::nullopt;
}

// Fills the option from its value; an error text when the value is not one it takes.
std::string Apply(ValueOption option, std::string_view name, const std::string& value,
                  ProgramOptions& options) {
  // The option's name and value are quoted printable: a message is no way to put control bytes
  // on the sysop's terminal.
  const std::string shownName = pc::PrintablePath(name);
  auto bad = [&](std::string_view allowed) {
    return "invalid value '" + pc::PrintablePath(value) + "' for " + shownName + " (" +
           std::string(allowed) + ")";
  };
  switch (option) {
    case ValueOption::kDropFile:
      if (value.empty()) return "empty value for " + shownName;
      options.dropFile = value;
      break;
    case ValueOption::kEmulation:
      options.emulation = EmulationValue(value);
      if (!options.emulation) return bad("ascii, ansi or avatar");
      break;
    case ValueOption::kCharset:
      options.charset = CharsetValue(value);
      if (!options.charset) return bad("cp437, utf8 or auto");
      break;
    case ValueOption::kTelnet:
      options.telnet = TelnetValue(value);
      if (!options.telnet) return bad("auto, on or off");
      break;
    case ValueOption::kLog:
      if (value.empty()) return "empty value for " + shownName;
      options.logFile = value;
      break;
    case ValueOption::kNode:
      if (value.empty()) return "empty value for " + shownName;
      options.node = value;
      break;
    case ValueOption::kScreens:
      if (value.empty()) return "empty value for " + shownName;
      options.screenFolder = value;
      break;
    case ValueOption::kConsoleDir:
      if (value.empty()) return "empty value for " + shownName;
      options.consoleDir = value;
      break;
    case ValueOption::kConnect: {
      const std::optional<std::int32_t> number = PortNumberValue(value);
      if (!number) return bad("a TCP port number, 1 to 65535");
      options.connectPort = *number;
      break;
    }
    case ValueOption::kNone:
      break;
  }
  return {};
}

}  // namespace

std::optional<std::int16_t> CharsetValue(const std::string& text) {
  if (text == "cp437") return 0;
  if (text == "utf8" || text == "utf-8") return 1;
  if (text == "auto") return 2;
  return std::nullopt;
}

std::optional<std::int16_t> TelnetValue(const std::string& text) {
  if (text == "auto") return 0;
  if (text == "on") return 1;
  if (text == "off") return 2;
  return std::nullopt;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  ProgramOptions& options = parsed.options;
  std::size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      ++i;
      break;
    }
    // "-" alone, and anything not starting with "-", starts the configuration's name.
    if (argument.size() < 2 || argument[0] != '-') break;
    if (argument == "--help" || argument == "-h") {
      options.help = true;
      continue;
    }
    if (argument == "--version" || argument == "-V") {
      options.version = true;
      continue;
    }
    if (argument == "--local" || argument == "-L") {
      options.local = true;
      continue;
    }
    std::string name;
    std::optional<std::string> value;  // given in the same argument
    if (argument[1] == '-') {
      const std::size_t equals = argument.find('=');
      name = argument.substr(0, equals);
      if (equals != std::string::npos) value = argument.substr(equals + 1);
    } else {
      // -d FILE, or -dFILE with the value in the same argument.
      name = argument.substr(0, 2);
      if (argument.size() > 2) value = argument.substr(2);
    }
    const ValueOption option = OptionNamed(name);
    if (option == ValueOption::kNone) {
      parsed.error = "unknown option '" + pc::PrintablePath(name) + "'";
      return parsed;
    }
    if (!value) {
      if (i + 1 >= arguments.size()) {
        parsed.error = "option '" + pc::PrintablePath(name) + "' needs a value";
        return parsed;
      }
      value = arguments[++i];
    }
    if (std::string error = Apply(option, name, *value, options); !error.empty()) {
      parsed.error = error;
      return parsed;
    }
  }
  for (std::size_t first = i; i < arguments.size(); ++i) {
    if (i > first) options.commandTail.push_back(' ');
    options.commandTail += arguments[i];
  }
  // With the drop file (or a local run) on the command line, the configuration's items have
  // their built-in values and no configuration file is needed.
  if (options.commandTail.empty() && !options.help && !options.version && !options.dropFile &&
      !options.local) {
    parsed.error = "no configuration file named";
  }
  return parsed;
}

std::string UsageText() {
  return "usage: wirefox [OPTIONS] CONFIG\n"
         "   or: wirefox [OPTIONS] --drop-file PATH|--local [CONFIG]\n";
}

std::string HelpText() {
  return UsageText() +
         "A BBS door: the BBS starts it for one caller with the name of its configuration file,\n"
         "or with the drop file on the command line (CONFIG may then be left out: its ten items\n"
         "keep their built-in values).\n"
         "\n"
         "Options (before CONFIG):\n"
         "  -d, --drop-file PATH the BBS drop file, in place of the configuration's item 8\n"
         "                       (its kind is told by its name; LOCAL runs the door locally)\n"
         "  -L, --local          a local run: this terminal is the sysop's console and the\n"
         "                       sysop is the caller (a drop file's caller data, when one is\n"
         "                       named; no line is opened)\n"
         "  -e, --emulation ascii|ansi|avatar\n"
         "                       the caller's terminal, in place of the drop file's graphics "
         "value\n"
         "  -c, --charset cp437|utf8|auto\n"
         "                       the caller's character set (default auto: ANSI callers are asked\n"
         "                       at start-up whether their terminal takes UTF-8)\n"
         "  -t, --telnet auto|on|off\n"
         "                       the telnet protocol on the caller's line (default auto: on a TCP\n"
         "                       socket; on one the BBS hands over, once the other side speaks\n"
         "                       it); the environment setting DOOR_TELNET does the same\n"
         "  -l, --log FILE       append one line per event (start, errors, the way out) to FILE\n"
         "  -n, --node N         the node number written in the log (default: the drop file's)\n"
         "  -s, --screens DIR    the folder of the screen files (default: the working directory)\n"
         "  -p, --connect PORT   the caller's line is a connection to PORT on 127.0.0.1, where\n"
         "                       the BBS listens for its door (the BBS's \"socket\" door mode)\n"
         "  -C, --console-dir DIR\n"
         "                       the folder of the socket wirefox-console attaches to (default\n"
         "                       /run/user/UID/wirefox, else /tmp/wirefox-UID)\n"
         "  -h, --help           show this text and end\n"
         "  -V, --version        show the version and end\n"
         "\n"
         "A short option takes its value as the next argument or joined to it (-d PATH, -dPATH).\n"
         "Exit codes: 0 the call ended (every way out of a call), 1 the door could not start\n"
         "(configuration, drop file, line or command line settings), 2 usage error or internal\n"
         "fault. See the wirefox sysop's guide for the configuration file and every setting.\n";
}

std::string VersionText() {
  return std::string("wirefox ") + WIREFOX_VERSION + "\n";
}

}  // namespace wirefox
