#include "wirefox/main/command_line.h"

#include <string_view>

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
  kConsoleDir
};

ValueOption OptionNamed(std::string_view name) {
  if (name == "--drop-file") return ValueOption::kDropFile;
  if (name == "--emulation") return ValueOption::kEmulation;
  if (name == "--charset") return ValueOption::kCharset;
  if (name == "--telnet") return ValueOption::kTelnet;
  if (name == "--log") return ValueOption::kLog;
  if (name == "--node") return ValueOption::kNode;
  if (name == "--screens") return ValueOption::kScreens;
  if (name == "--console-dir" || name == "-C") return ValueOption::kConsoleDir;
  return ValueOption::kNone;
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
  auto bad = [&](std::string_view allowed) {
    return "invalid value '" + value + "' for " + std::string(name) + " (" + std::string(allowed) +
           ")";
  };
  switch (option) {
    case ValueOption::kDropFile:
      if (value.empty()) return "empty value for " + std::string(name);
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
      if (value.empty()) return "empty value for " + std::string(name);
      options.logFile = value;
      break;
    case ValueOption::kNode:
      if (value.empty()) return "empty value for " + std::string(name);
      options.node = value;
      break;
    case ValueOption::kScreens:
      if (value.empty()) return "empty value for " + std::string(name);
      options.screenFolder = value;
      break;
    case ValueOption::kConsoleDir:
      if (value.empty()) return "empty value for " + std::string(name);
      options.consoleFolder = value;
      break;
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
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const ValueOption option = OptionNamed(name);
    if (option == ValueOption::kNone) {
      parsed.error = "unknown option '" + name + "'";
      return parsed;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      parsed.error = "option '" + name + "' needs a value";
      return parsed;
    }
    if (std::string error = Apply(option, name, value, options); !error.empty()) {
      parsed.error = error;
      return parsed;
    }
  }
  for (std::size_t first = i; i < arguments.size(); ++i) {
    if (i > first) options.commandTail.push_back(' ');
    options.commandTail += arguments[i];
  }
  if (options.commandTail.empty() && !options.help && !options.version) {
    parsed.error = "no configuration file named";
  }
  return parsed;
}

std::string UsageText() {
  return "usage: wirefox [OPTIONS] CONFIG\n";
}

std::string HelpText() {
  return UsageText() +
         "A BBS door: the BBS starts it for one caller with the name of its configuration file.\n"
         "\n"
         "Options (before CONFIG):\n"
         "  --drop-file PATH     the BBS drop file, in place of the configuration's item 8\n"
         "                       (its kind is told by its name; LOCAL runs the door locally)\n"
         "  --emulation ascii|ansi|avatar\n"
         "                       the caller's terminal, in place of the drop file's graphics "
         "value\n"
         "  --charset cp437|utf8|auto\n"
         "                       the caller's character set (default auto: ANSI callers are asked\n"
         "                       at start-up whether their terminal takes UTF-8)\n"
         "  --telnet auto|on|off the telnet protocol on the caller's line (default auto: on a TCP\n"
         "                       socket); the environment setting DOOR_TELNET does the same\n"
         "  --log FILE           append one line per event (start, errors, the way out) to FILE\n"
         "  --node N             the node number written in the log (default: the drop file's)\n"
         "  --screens DIR        the folder of the screen files (default: the working directory)\n"
         "  -C, --console-dir DIR\n"
         "                       the folder of the socket wirefox-console attaches to (default\n"
         "                       /run/user/UID/wirefox, else /tmp/wirefox-UID)\n"
         "  --help               show this text and end\n"
         "  --version            show the version and end\n"
         "\n"
         "Exit codes: 0 the call ended (every way out of a call), 1 the door could not start\n"
         "(configuration, drop file, line or command line settings), 2 usage error or internal\n"
         "fault. See the wirefox sysop's guide for the configuration file and every setting.\n";
}

std::string VersionText() {
  return std::string("wirefox ") + WIREFOX_VERSION + "\n";
}

}  // namespace wirefox
