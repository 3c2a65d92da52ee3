// ASCII letter case. DOS names, drop-file items, key lists and typed answers are compared and
// upper-cased by ASCII letters only: every other byte (code page 437 letters above 127 included)
// stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace wirefox::pc {

inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string AsciiUpperCased(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = AsciiUpper(c);
  return out;
}

}  // namespace wirefox::pc
