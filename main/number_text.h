// Numbers written as text in the configuration file and in drop files.
//
// Configuration items 5, 9 and 10, the CALLINFO.BBS speed code and the CHAIN.TXT seconds are read
// the way the door has always read them: the text's value, rounded to the nearest integer (halves
// to the even one), with text that holds no number counting as 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wirefox {

// The numeric value of a text: blanks (spaces, tabs, line feeds) anywhere are ignored; then an
// optional sign, digits with an optional decimal point and an optional exponent ("E" or "D"
// with an optional sign), or "&H" and hexadecimal digits, or "&O" (or "&") and octal digits.
// Reading stops at the first character that does not fit; no number at all gives 0. Hexadecimal
// and octal values of up to 16 bits are signed 16-bit patterns (&HFFFF is -1), up to 32 bits
// signed 32-bit patterns, as the door's numbers have always been.
double TextValue(std::string_view text);

// Rounds to the nearest integer, halves to the even one (2.5 gives 2, 3.5 gives 4, -2.5 gives
// -2).
double RoundHalfEven(double value);

// The text's value rounded to a 16-bit or 32-bit integer; nothing when it does not fit.
std::optional<std::int16_t> TextToInt16(std::string_view text);
std::optional<std::int32_t> TextToInt32(std::string_view text);

// The decimal text of a number as the door writes it: a leading blank when it is not negative,
// "-" otherwise (" 45", "-2").
std::string SignedNumberText(std::int32_t value);

}  // namespace wirefox
