// A door's keyword configuration file: one setting a line, `key = value`.
//
//   # Hello door, node 3
//   drop_file = /bbs/node3/DOOR32.SYS
//   log       = /var/log/bbs/hello.log
//   sysop_name = Sam Sysop
//
// Blank lines and lines whose first non-blank character is '#' are skipped. A key is matched
// without regard to letter case, '-' the same as '_'; blanks around the key and the value are
// dropped, the value is otherwise kept as written ('#' included). A key may be given once.
//
// The library's keys: drop_file, node, log, screens, charset (cp437, utf8, auto), telnet (auto,
// on, off), emulation (ascii, ansi, avatar), console_dir, sysop_name, bbs_name; they mean what
// the command-line options of the same names mean, and an option given on the command line wins.
// Every other key must be one of the door's own (DoorInfo::keywords).
#pragma once

#include <optional>
#include <string>

#include "wirefox/main/command_line.h"
#include "wirefox/main/door_info.h"

namespace wirefox {

struct KeywordSettings {
  std::optional<std::string> dropFile;
  std::optional<std::string> node;
  std::optional<std::string> logFile;
  std::optional<std::string> screenFolder;
  std::optional<std::string> consoleDir;
  std::optional<std::int16_t> charset;  // DoorSession values: 0 cp437, 1 utf8, 2 auto
  std::optional<std::int16_t> telnet;   // 0 auto, 1 on, 2 off
  std::optional<EmulationChoice> emulation;
  std::optional<std::string> sysopName;
  std::optional<std::string> bbsName;
};

// Reads the keyword file `path` (looked up as DOS names are, case-blind), puts the library's
// keys into the result and hands the door's own keys to their DoorKeyword::apply. Throws
// StartupFailure naming the file, and the line where a line is at fault ("HELLO.CFG: line 4:
// unknown key 'colour'"), when the file cannot be read or a line is not a known `key = value`.
KeywordSettings LoadKeywordConfig(const std::string& path, const DoorInfo& door);

// Puts what the keyword file set into `options`, where the command line did not set it already.
void MergeKeywordSettings(const KeywordSettings& settings, ProgramOptions& options);

}  // namespace wirefox
