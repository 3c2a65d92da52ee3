// The files a BBS gives the door, written into a test's scratch directory.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace wirefox::test {

// A configuration file `name` naming the sysop Ada Lovelace, with the given item 7 (time slices),
// item 8 (the drop file) and item 9 (the port mode).
inline void WriteConfig(const TempDir& dir, std::string_view name, std::string_view drop,
                        std::string_view item7 = "NO", std::string_view item9 = "0") {
  dir.Write(name, CrlfLines({"Ada", "Lovelace", "", "", "0", "", item7, drop, item9, "0"}));
}

// A DOOR.SYS for JOHN O'NEIL-SMITH at 38400 Baud with ANSI graphics (`graphics` "GR"; "NG" for
// plain text) and `minutes` minutes left; `port` is its first line ("COM1:").
inline void WriteDoorSys(const TempDir& dir, std::string_view port,
                         std::string_view graphics = "GR", std::string_view minutes = "60") {
  dir.Write("DOOR.SYS", CrlfLines({port,
                                   "38400",
                                   "8",
                                   "1",
                                   "38400",
                                   "Y",
                                   "Y",
                                   "Y",
                                   "Y",
                                   "JOHN O'NEIL-SMITH",
                                   "Springfield, USA",
                                   "555-0100",
                                   "555-0100",
                                   "",
                                   "30",
                                   "12",
                                   "12-12-26",
                                   std::to_string(std::stoi(std::string(minutes)) * 60),
                                   minutes,
                                   graphics,
                                   "23"}));
}

}  // namespace wirefox::test
