/*
 * Checks how number text becomes 16- and 32-bit integers: blanks are skipped, halves round to the
 * even neighbour, and hexadecimal or octal patterns are read as signed. Text out of range yields
 * no value. The checks also cover the half-even rounding helper itself and the leading blank on
 * non-negative number text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "wirefox/main/number_text.h"

namespace wirefox {
namespace {

TEST(NumberItems, RoundToSixteenBitsHalvesToEven) {
  struct Case {
    std::string text;
    std::optional<std::int16_t> value;  // nothing: too large for 16 bits
  };
  const Case cases[] = {
      {"4", 4},
      {"  4", 4},
      {" 1 2 ", 12},  // blanks anywhere are ignored
      {"\t7", 7},
      {"", 0},
      {"COM", 0},  // no number: 0
      {"-7x", -7},
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"-3.5", -4},
      {"2.51", 3},
      {"0.5", 0},
      {"1.5", 2},
      {".5", 0},
      {"+3", 3},
      {"1E2", 100},
      {"1d1", 10},
      {"5e", 5},  // an exponent without digits is no exponent
      {"&H1F", 31},
      {"&HFFFF", -1},  // 16-bit hexadecimal patterns are signed
      {"&O17", 15},
      {"&17", 15},
      {"32767", 32767},
      {"32767.4", 32767},
      {"32767.5", std::nullopt},  // rounds to 32768
      {"-32768", -32768},
      {"-32768.5", -32768},  // to the even neighbour, still in range
      {"-32769", std::nullopt},
      {"99999", std::nullopt},
      {"999999999999999999999999999999", std::nullopt},
      {"1E99999999999", std::nullopt},
      {"1E-99999999999", 0},
      {"1E+0000000000002", 100},
  };
  // The text is printed in quotes on failure so that leading or trailing blanks can be seen.
  for (const Case& c : cases)
    EXPECT_EQ(TextToInt16(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberItems, RoundToThirtyTwoBits) {
  EXPECT_EQ(TextToInt32("2700"), 2700);
  EXPECT_EQ(TextToInt32("59.5"), 60);
  EXPECT_EQ(TextToInt32("2147483647"), 2147483647);
  EXPECT_EQ(TextToInt32("2147483648"), std::nullopt);
  EXPECT_EQ(TextToInt32("-2147483648"), -2147483647 - 1);
  // Sixteen bits cannot hold 0x10000, so the pattern is read as 32 bits and stays positive.
  EXPECT_EQ(TextToInt32("&H10000"), 65536);  // more than 16 bits: a 32-bit pattern
  EXPECT_EQ(TextToInt32("&HFFFFFFFF"), -1);
  EXPECT_EQ(TextToInt32("&H1FFFFFFFF"), std::nullopt);
}

TEST(NumberItems, HalvesGoToTheEvenNeighbour) {
  // 1e15 is below 2^53, so 1e15 + 0.5 is exact and tests a large half.
  for (double v : {0.5, 1.5, 2.5, 3.5, -0.5, -1.5, 1e15 + 0.5}) {
    const double r = RoundHalfEven(v);
    // An even result lying exactly 0.5 away must be the even neighbour; for 2.5 the result 2 gives
    // remainder 0 and distance 0.5.
    EXPECT_EQ(std::fmod(r, 2.0), 0.0) << v;
    EXPECT_EQ(std::fabs(r - v), 0.5) << v;
  }
}

TEST(NumberItems, SignedNumberTextHasALeadingBlankUnlessNegative) {
  EXPECT_EQ(SignedNumberText(45), " 45");
  EXPECT_EQ(SignedNumberText(0), " 0");
  EXPECT_EQ(SignedNumberText(-2), "-2");
}

}  // namespace
}  // namespace wirefox
