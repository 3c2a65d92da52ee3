// A configuration or drop file that start-up cannot use.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "pc/ascii.h"

namespace wirefox {

// Names the file at fault and what was wrong with it: "WIREFOX.CFG: File not found".
class StartupFailure : public std::runtime_error {
 public:
  StartupFailure(const std::string& file, const std::string& problem)
      : std::runtime_error(file + ": " + problem) {}
};

}  // namespace wirefox

namespace wirefox {

// A text fit to quote in a message for the sysop's terminal or log (pc::PrintableAscii).
inline std::string Printable(std::string_view text) {
  return pc::PrintableAscii(text);
}

}  // namespace wirefox
