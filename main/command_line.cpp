#include "wirefox/main/command_line.h"

#include <string_view>

#include "wirefox/pc/ascii.h"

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

// The door's own option called `name` (long or short), or nothing.
std::optional<std::size_t> DoorOptionNamed(std::string_view name, const DoorInfo& door) {
  for (std::size_t k = 0; k < door.options.size(); ++k) {
    const DoorOption& option = door.options[k];
    if (name == option.longName ||
        (option.shortName != 0 && name.size() == 2 && name[1] == option.shortName))
      return k;
  }
  return std::nullopt;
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

std::optional<EmulationChoice> EmulationValue(const std::string& text) {
  if (text == "ascii") return EmulationChoice::kAscii;
  if (text == "ansi") return EmulationChoice::kAnsi;
  if (text == "avatar") return EmulationChoice::kAvatar;
  return std::nullopt;
}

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

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const DoorInfo& door) {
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
    // Not a standard option: one of the door's own, or unknown.
    std::optional<std::size_t> own;
    if (option == ValueOption::kNone) {
      own = DoorOptionNamed(name, door);
      if (!own) {
        parsed.error = "unknown option '" + pc::PrintablePath(name) + "'";
        return parsed;
      }
      if (door.options[*own].valueName.empty()) {  // a flag: --flag, -f; never --flag=x
        if (value) {
          parsed.error = "option '" + pc::PrintablePath(name) + "' takes no value";
          return parsed;
        }
        options.doorOptions.emplace_back(*own, std::string());
        continue;
      }
    }
    if (!value) {
      if (i + 1 >= arguments.size()) {
        parsed.error = "option '" + pc::PrintablePath(name) + "' needs a value";
        return parsed;
      }
      value = arguments[++i];
    }
    if (own) {  // applied once the configuration file has been read
      options.doorOptions.emplace_back(*own, *value);
      continue;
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
  // their built-in values and no configuration file is needed. A door configured by keywords
  // hears of a missing drop file at start-up: its configuration file may name one.
  if (options.commandTail.empty() && !options.help && !options.version && !options.dropFile &&
      !options.local) {
    parsed.error = door.config == DoorConfigKind::kTenItems
                       ? "no configuration file named"
                       : "no drop file named (--drop-file PATH, --local or a configuration file)";
  }
  return parsed;
}

std::string UsageText(const DoorInfo& door) {
  const std::string& config = door.configName;
  const std::string start = "usage: " + door.programName + " [OPTIONS] ";
  const std::string or_ = std::string("   or: ") + door.programName + " [OPTIONS] ";
  if (door.config == DoorConfigKind::kTenItems) {
    return start + config + "\n" + or_ + "--drop-file PATH|--local [" + config + "]\n";
  }
  return start + "--drop-file PATH|--local [" + config + "]\n" + or_ + config + "\n";
}

namespace {

constexpr std::size_t kHelpColumn = 23;  // where an option's explanation starts

// One option's lines in --help: the names, then the explanation from kHelpColumn (on the next
// line when the names reach it); further lines of the explanation start there too.
std::string HelpEntry(const std::string& names, const std::string& help) {
  std::string out = "  " + names;
  if (out.size() + 1 > kHelpColumn) {
    out += "\n";
    out.append(kHelpColumn, ' ');
  } else {
    out.append(kHelpColumn - out.size(), ' ');
  }
  for (char c : help) {
    out += c;
    if (c == '\n') out.append(kHelpColumn, ' ');
  }
  return out + "\n";
}

std::string DoorOptionLines(const DoorInfo& door) {
  std::string out;
  for (const DoorOption& option : door.options) {
    std::string names;
    if (option.shortName != 0) names = std::string("-") + option.shortName + ", ";
    names += option.longName;
    if (!option.valueName.empty()) names += " " + option.valueName;
    out += HelpEntry(names, option.help);
  }
  return out;
}

}  // namespace

std::string HelpText(const DoorInfo& door) {
  const bool tenItems = door.config == DoorConfigKind::kTenItems;
  const std::string config = door.configName;
  std::string text = UsageText(door) + door.description + "\n" + "Options (before " + config +
                     "):\n" +
                     (tenItems ? "  -d, --drop-file PATH the BBS drop file, in place of the "
                                 "configuration's item 8\n"
                               : "  -d, --drop-file PATH the BBS drop file (in place of the "
                                 "configuration's drop_file)\n") +
                     "                       (its kind is told by its name; LOCAL runs the door "
                     "locally)\n"
                     "  -L, --local          a local run: this terminal is the sysop's console and "
                     "the\n"
                     "                       sysop is the caller (a drop file's caller data, when "
                     "one is\n"
                     "                       named; no line is opened)\n"
                     "  -e, --emulation ascii|ansi|avatar\n"
                     "                       the caller's terminal, in place of the drop file's "
                     "graphics value\n"
                     "  -c, --charset cp437|utf8|auto\n";
  if (door.callerCharset == 2) {
    text +=
        "                       the caller's character set (default auto: ANSI callers are "
        "asked\n"
        "                       at start-up whether their terminal takes UTF-8)\n";
  } else {
    text += std::string("                       the caller's character set (default ") +
            (door.callerCharset == 1 ? "utf8" : "cp437") + ")\n";
  }
  text +=
      "  -t, --telnet auto|on|off\n"
      "                       the telnet protocol on the caller's line (default auto: on a TCP\n"
      "                       socket; on one the BBS hands over, once the other side speaks\n"
      "                       it); the environment setting DOOR_TELNET does the same\n"
      "  -l, --log FILE       append one line per event (start, errors, the way out) to FILE\n"
      "  -n, --node N         the node number written in the log (default: the drop file's)\n"
      "  -s, --screens DIR    the folder of the screen files (default: " +
      (door.screenFolder.empty() ? std::string("the working directory") : door.screenFolder) +
      ")\n"
      "  -p, --connect PORT   the caller's line is a connection to PORT on 127.0.0.1, where\n"
      "                       the BBS listens for its door (the BBS's \"socket\" door mode)\n"
      "  -C, --console-dir DIR\n"
      "                       the folder of the socket wirefox-console attaches to (default\n"
      "                       /run/user/UID/wirefox, else /tmp/wirefox-UID)\n" +
      DoorOptionLines(door) +
      "  -h, --help           show this text and end\n"
      "  -V, --version        show the version and end\n"
      "\n";
  if (!door.helpEpilogue.empty()) return text + door.helpEpilogue;
  return text +
         "A short option takes its value as the next argument or joined to it (-d PATH, -dPATH).\n"
         "Exit codes: 0 the call ended (every way out of a call), 1 the door could not start\n"
         "(configuration, drop file, line or command line settings), 2 usage error or internal\n"
         "fault.\n";
}

std::string VersionText(const DoorInfo& door) {
  return door.programName + " " + door.version + "\n";
}

}  // namespace wirefox
