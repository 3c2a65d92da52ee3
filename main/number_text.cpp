#include "wirefox/main/number_text.h"

#include <cmath>
#include <string>

#include "wirefox/pc/ascii.h"

namespace wirefox {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// The text without its blanks.
std::string Squeeze(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (!IsBlank(c)) out.push_back(c);
  }
  return out;
}

double RadixValue(const std::string& s, std::size_t i, int radix) {
  double value = 0;
  for (; i < s.size(); ++i) {
    const char c = pc::AsciiUpper(s[i]);
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= radix) break;
    value = value * radix + digit;
  }
  if (value <= 0xFFFF) return value >= 0x8000 ? value - 65536.0 : value;
  if (value <= 4294967295.0) return value >= 2147483648.0 ? value - 4294967296.0 : value;
  return value;  // too large for any integer: the conversion reports it
}

}  // namespace

double TextValue(std::string_view text) {
  const std::string s = Squeeze(text);
  std::size_t i = 0;
  if (i < s.size() && s[i] == '&') {
    ++i;
    if (i < s.size() && pc::AsciiUpper(s[i]) == 'H') return RadixValue(s, i + 1, 16);
    if (i < s.size() && pc::AsciiUpper(s[i]) == 'O') return RadixValue(s, i + 1, 8);
    return RadixValue(s, i, 8);
  }
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Gather the mantissa's digits and the exponent as text and let the library convert them, so
  // that the value is the correctly rounded double of what was written.
  std::string number;
  bool digits = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, digits = true)
    number.push_back(s[i]);
  if (i < s.size() && s[i] == '.') {
    number.push_back('.');
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, digits = true) {
      number.push_back(s[i]);
    }
  }
  if (!digits) return 0;
  if (i < s.size() && (pc::AsciiUpper(s[i]) == 'E' || pc::AsciiUpper(s[i]) == 'D')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent.push_back(s[j++]);
    const std::size_t firstDigit = j;
    while (j < s.size() && s[j] == '0')
      ++j;
    // Long exponents are capped at five digits: anything that large is out of range either way.
    std::size_t kept = 0;
    for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j) {
      if (kept++ < 5) exponent.push_back(s[j]);
    }
    if (j > firstDigit) number += kept == 0 ? exponent + "0" : exponent;
  }
  const double magnitude = std::strtod(number.c_str(), nullptr);  // inf when out of range
  return negative ? -magnitude : magnitude;
}

double RoundHalfEven(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction > 0.5) return lower + 1;
  if (fraction < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

std::optional<std::int16_t> TextToInt16(std::string_view text) {
  const double rounded = RoundHalfEven(TextValue(text));
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

std::optional<std::int32_t> TextToInt32(std::string_view text) {
  const double rounded = RoundHalfEven(TextValue(text));
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return std::nullopt;
  return static_cast<std::int32_t>(rounded);
}

std::string SignedNumberText(std::int32_t value) {
  if (value < 0) return std::to_string(value);
  std::string text(1, ' ');  // the sign's place, a blank for a number that is not negative
  text += std::to_string(value);
  return text;
}

}  // namespace wirefox
