// A configuration or drop file that start-up cannot use.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace wirefox {

// Names the file at fault and what was wrong with it: "WIREFOX.CFG: File not found".
class StartupFailure : public std::runtime_error {
 public:
  StartupFailure(const std::string& file, const std::string& problem)
      : std::runtime_error(file + ": " + problem) {}
};

}  // namespace wirefox

namespace wirefox {

// A text fit to quote in a message for the sysop's terminal or log: bytes outside printable
// ASCII are written as \xNN, so that nothing read from a file can act as a control sequence.
inline std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out.push_back(c);
    } else {
      out += "\\x";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

}  // namespace wirefox
