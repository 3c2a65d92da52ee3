// The sysop's terminal input as PC keys.
#include "wirefox/pc/console_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wirefox/pc/cp437.h"

namespace wirefox::pc {
namespace {

// The flag tells a curses key code from a character's code point, so Text(13) is the Enter
// character while Code(13) would be key code 13.
TerminalInput Text(int codePoint) {
  return TerminalInput{false, codePoint};
}
TerminalInput Code(int keyCode) {
  return TerminalInput{true, keyCode};
}

// A burst is what the terminal delivered at once. Each expected KeyStroke is a character, a PC
// scan code (1Eh for A, 1Ch for Enter) and a flag that these cases set only for Alt keys.
struct KeyCase {
  const char* name;
  std::vector<TerminalInput> burst;
  std::vector<KeyStroke> keys;
};

// Since a burst is decoded as a whole, ESC followed in the same burst by a letter, digit, minus or
// equals becomes that Alt key. ESC at the end of a burst, or before a cursor key or a blank, is
// the Escape key. ESC [ 1 with nothing after it becomes Alt with scan 1Ah and then '1'.
TEST(ConsoleKeys, BurstsBecomePcKeys) {
  // Characters outside ASCII come out as code page 437 bytes with scan code 0 (E9h gives 82h,
  // U+2554 gives C9h); keys and characters with no PC equivalent are dropped without disturbing
  // what follows.
  const KeyCase cases[] = {
      {"a letter", {Text('a')}, {{'a', 0x1E, false}}},
      {"Enter", {Text(13)}, {{13, 0x1C, false}}},
      {"cursor keys",
       {Code(KEY_UP), Code(KEY_DOWN), Code(KEY_RIGHT), Code(KEY_LEFT)},
       {{0, 0x48, false}, {0, 0x50, false}, {0, 0x4D, false}, {0, 0x4B, false}}},
      {"editing keys",
       {Code(KEY_HOME), Code(KEY_END), Code(KEY_IC), Code(KEY_DC), Code(KEY_PPAGE),
        Code(KEY_NPAGE)},
       {{0, 0x47, false},
        {0, 0x4F, false},
        {0, 0x52, false},
        {0, 0x53, false},
        {0, 0x49, false},
        {0, 0x51, false}}},
      {"function keys",
       {Code(KEY_F(1)), Code(KEY_F(10)), Code(KEY_F(11)), Code(KEY_F(12))},
       {{0, 0x3B, false}, {0, 0x44, false}, {0, 0x85, false}, {0, 0x86, false}}},
      {"a key the PC lacks is dropped", {Code(KEY_F(20)), Text('b')}, {{'b', 0x30, false}}},
      {"the terminal's Backspace key", {Code(KEY_BACKSPACE)}, {{8, 0x0E, false}}},
      {"DEL is Backspace too", {Text(127)}, {{8, 0x0E, false}}},
      {"an unknown control sequence is dropped whole",
       {Text(27), Text('['), Text('1'), Text(';'), Text('5'), Text('A'), Text('z')},
       {{'z', 0x2C, false}}},
      {"an unfinished one is not",
       {Text(27), Text('['), Text('1')},
       {{0, 0x1A, true}, {'1', 0x02, false}}},
      {"Alt letters (ESC then the letter)",
       {Text(27), Text('r'), Text(27), Text('X'), Text(27), Text('h'), Text(27), Text('j'),
        Text(27), Text('c')},
       {{0, 0x13, true}, {0, 0x2D, true}, {0, 0x23, true}, {0, 0x24, true}, {0, 0x2E, true}}},
      {"Alt with minus and equals",
       {Text(27), Text('-'), Text(27), Text('=')},
       {{0, 0x82, true}, {0, 0x83, true}}},
      {"Alt digits",
       {Text(27), Text('1'), Text(27), Text('0')},
       {{0, 0x78, true}, {0, 0x81, true}}},
      {"a lone ESC is the Escape key", {Text(27)}, {{27, 0x01, false}}},
      {"ESC ESC: Escape, then Escape",
       {Text(27), Text(27)},
       {{27, 0x01, false}, {27, 0x01, false}}},
      {"ESC then a cursor key is not an Alt key",
       {Text(27), Code(KEY_UP)},
       {{27, 0x01, false}, {0, 0x48, false}}},
      {"ESC then a blank is not an Alt key",
       {Text(27), Text(' ')},
       {{27, 0x01, false}, {' ', 0x39, false}}},
      {"accented letters become code page 437",
       {Text(0xE9), Text(0xC7)},
       {{0x82, 0, false}, {0x80, 0, false}}},
      {"box characters too", {Text(0x2554)}, {{0xC9, 0, false}}},
      {"a character code page 437 lacks is dropped",
       {Text(0x4E2D), Text('z')},
       {{'z', 0x2C, false}}},
  };
  // A fresh deque for each case, so the comparison sees only that burst's keys.
  for (const KeyCase& c : cases) {
    std::deque<KeyStroke> keys;
    DecodeConsoleKeys(c.burst, keys);
    EXPECT_EQ(std::vector<KeyStroke>(keys.begin(), keys.end()), c.keys) << c.name;
  }
}

// Each of the 256 bytes must map to a character at or above the space and outside 7Fh to 9Fh, so
// drawing any byte on the sysop's terminal cannot emit a control character.
TEST(Cp437, EveryByteHasAPrintableGlyphOfItsOwn) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = Cp437Glyph(static_cast<std::uint8_t>(byte));
    EXPECT_GE(glyph, U' ') << byte;
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << "a control character for byte " << byte;
  }
  // Spot checks against well-known code page 437 pictures: the smiling face, the left arrow for
  // ESC, the house for DEL and the full block.
  EXPECT_EQ(Cp437Glyph(1), U'\u263A');
  EXPECT_EQ(Cp437Glyph(27), U'\u2190');
  EXPECT_EQ(Cp437Glyph(127), U'\u2302');
  EXPECT_EQ(Cp437Glyph(0xDB), U'\u2588');
  // Every byte from 1 to 254 looks different; typed back, the upper half is itself again.
  for (int a = 1; a < 255; ++a) {
    // All 32,131 pairs among bytes 1 to 254 are compared; ASSERT stops at the first duplicate, and
    // bytes 0 and 255 are left out of the check.
    for (int b = a + 1; b < 255; ++b) {
      ASSERT_NE(Cp437Glyph(static_cast<std::uint8_t>(a)), Cp437Glyph(static_cast<std::uint8_t>(b)))
          << a << " and " << b;
    }
    // Only bytes 128 to 254 must survive the round trip through Cp437FromUnicode; for example,
    // 0xDB's full block must come back as 0xDB.
    if (a >= 128) {
      EXPECT_EQ(Cp437FromUnicode(Cp437Glyph(static_cast<std::uint8_t>(a))), a);
    }
  }
}

}  // namespace
}  // namespace wirefox::pc
