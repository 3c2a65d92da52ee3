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

// A text fit to quote in a message for the sysop's terminal or log: bytes outside printable ASCII
// (and the backslash) are written as \xNN, so that nothing read from a file or a line can act as
// a control sequence where the message is read.
inline std::string PrintableAscii(std::string_view text) {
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

// A path fit to quote in such a message: as it is when it is all printable ASCII (the backslashes
// of a DOS path included, "C:\BBS\DOOR.SYS"), otherwise every byte escaped as PrintableAscii
// does.
inline std::string PrintablePath(std::string_view path) {
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return PrintableAscii(path);
  }
  return std::string(path);
}

// A whole message of lines fit for the sysop's terminal: every byte outside printable ASCII but
// the line feeds that end its lines written as \xNN; backslashes stay, so that values quoted
// with PrintableAscii or PrintablePath read the same.
inline std::string PrintableLines(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' || (byte >= 0x20 && byte < 0x7F)) {
      out.push_back(c);
    } else {
      out += PrintableAscii(std::string_view(&c, 1));
    }
  }
  return out;
}

}  // namespace wirefox::pc
