#include "wirefox/door/door_tables.h"

#include <initializer_list>
#include <limits>
#include <string>

namespace wirefox {

DoorStateTable DoorState;
DoorTextTable DoorText;
DoorSessionRecord DoorSession;

std::string Bel;
std::string Crlf;
std::string Nul;
std::string FormFeed;
std::string Backspace;
std::string RubOut;

void SetFixedStrings() {
  // Single bytes are built by count: GCC 12 at -O3 mistakes an assignment of a one-character
  // literal for an overlapping copy (-Wrestrict).
  Bel = std::string(1, '\x07');
  Crlf = "\r\n";
  Nul = std::string(1, '\0');
  FormFeed = std::string(1, '\x0C');
  Backspace = std::string(1, '\x08');
  RubOut = "\x08 \x08";
}

void ResetDoorTables() {
  DoorState = DoorStateTable{};
  DoorText = DoorTextTable{};
  DoorSession = DoorSessionRecord{};
  for (std::string* fixed : {&Bel, &Crlf, &Nul, &FormFeed, &Backspace, &RubOut})
    *fixed = std::string();
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::int32_t ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  if (i < text.size() && text[i] == '&') {
    i += 2;  // the "&" and the letter after it
    std::uint32_t value = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
      value = (value << 4) | static_cast<std::uint32_t>(HexDigit(text[i]));
    }
    return static_cast<std::int32_t>(value);  // the low 32 bits as a two's-complement pattern
  }
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  // Accumulate the magnitude, stopping at the limit of the sign's range.
  const std::int64_t limit =
      negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
               : std::numeric_limits<std::int32_t>::max();
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) magnitude = limit;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace wirefox
