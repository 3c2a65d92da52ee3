// A configuration or drop file that start-up cannot use.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "wirefox/pc/ascii.h"

namespace wirefox {

// A text fit to quote in a message for the sysop's terminal or log (pc::PrintableAscii).
inline std::string Printable(std::string_view text) {
  return pc::PrintableAscii(text);
}

// A file's path as messages show it: as it is when it is all printable ASCII (backslashes of a
// DOS path included, "C:\BBS\DOOR.SYS"), otherwise every byte escaped as Printable does, so
// that a control byte in a configuration item cannot act on the sysop's terminal.
inline std::string PrintablePath(std::string_view path) {
  return pc::PrintablePath(path);
}

// Names the file at fault and what was wrong with it: "WIREFOX.CFG: File not found". The file's
// name is shown with PrintablePath.
class StartupFailure : public std::runtime_error {
 public:
  StartupFailure(const std::string& file, const std::string& problem)
      : std::runtime_error(PrintablePath(file) + ": " + problem) {}
};

}  // namespace wirefox
