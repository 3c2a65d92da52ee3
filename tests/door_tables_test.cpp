/*
 * Checks the door's shared tables and helpers: how ParseNumber reads decimal and "&"-prefixed
 * hexadecimal text, how SetAnsiAttributeStrings fills or empties the attribute strings for a
 * graphics code, where DoorState and DoorText end, and the control strings SetFixedStrings sets.
 * The attribute and fixed strings are globals, so each test calls its setter before reading them.
 */
#include <gtest/gtest.h>

#include "wirefox/main/door_state.h"

namespace wirefox {
namespace {

TEST(ParseNumber, ReadsTheTextsOfPortGraphicsAndMinutes) {
  struct Case {
    std::string text;
    std::int32_t value;
  };
  // The hexadecimal cases show wrapping rather than saturation: "&H123456789" has nine digits and
  // keeps only the low 32 bits, 0x23456789, while "&HFFFFFFFF" sets all 32 bits and reads back as
  // the signed value -1.
  const Case cases[] = {
      {"2", 2},
      {"   180", 180},  // leading blanks are skipped
      {"-7x", -7},      // the rest after the digits is ignored
      {"x7", 0},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"2.5", 2},  // the digits stop at the point: no rounding
      {"3.5", 3},
      {" 45", 45},
      {"&H1F", 31},
      {"&h1f", 31},
      {"&X10", 16},  // any letter after "&" is skipped
      {"&H", 0},
      {"&", 0},
      {"&HFFFFFFFF", -1},           // hexadecimal keeps the bit pattern
      {"&H123456789", 0x23456789},  // ...and its low 32 bits
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},  // decimal saturates
      {"99999999999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-99999999999999999999999999", -2147483647 - 1},
      {"65537", 65537},  // the full 32 bits; the port uses the low 16 (1)
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(AttributeStrings, ArePresentOnlyForAGraphicsCodeOfOneOrMore) {
  struct Case {
    std::string graphics;
    bool sequences;
  };
  const Case cases[] = {{"", false},  {"0", false},  {"1", true},   {"2", true},
                        {"10", true}, {"00", false}, {"-1", false}, {"\xff", true}};
  // The setter runs anew for each case, so every case sees only its own code's strings; "\xff"
  // holds no digit yet still turns the sequences on.
  for (const Case& c : cases) {
    SetAnsiAttributeStrings(c.graphics);
    EXPECT_EQ(AnsiReset, c.sequences ? "\x1b[0m" : "") << '"' << c.graphics << '"';
    EXPECT_EQ(AnsiBlackBack, c.sequences ? "\x1b[40m" : "") << '"' << c.graphics << '"';
  }
  SetAnsiAttributeStrings("1");
  const std::string all = AnsiReset + AnsiBlink + AnsiBold + AnsiRed + AnsiGreen + AnsiYellow +
                          AnsiMagenta + AnsiCyan + AnsiWhite + AnsiBlackBack;
  EXPECT_EQ(all, "\x1b[0m\x1b[5m\x1b[1m\x1b[31m\x1b[32m\x1b[33m\x1b[35m\x1b[36m\x1b[37m\x1b[40m");
}

TEST(DoorTables, AreIndexedFromOneToTheirLastEntry) {
  // ReleaseTimeSlices is entry 20 and MinutesSuffix entry 37, the last of each table; one index
  // past either throws std::out_of_range.
  DoorState[ReleaseTimeSlices] = 1;
  DoorText[MinutesSuffix] = " min. ";
  EXPECT_EQ(DoorState[20], 1);
  EXPECT_EQ(DoorText[37], " min. ");
  EXPECT_THROW(DoorState[21], std::out_of_range);
  EXPECT_THROW(DoorText[38], std::out_of_range);
}

TEST(FixedStrings, HoldTheirBytes) {
  // RubOut is backspace, blank, backspace, which wipes one character on a terminal.
  SetFixedStrings();
  EXPECT_EQ(Bel, "\x07");
  EXPECT_EQ(Crlf, "\r\n");
  EXPECT_EQ(Nul, std::string(1, '\0'));
  EXPECT_EQ(FormFeed, "\x0c");
  EXPECT_EQ(Backspace, "\x08");
  EXPECT_EQ(RubOut, "\x08 \x08");
}

}  // namespace
}  // namespace wirefox
