// The sysop's keys, as the PC's keyboard service gave them: a character code and a scan code.
//
// The sysop's terminal sends text and escape sequences; the terminal library turns the
// sequences it knows (cursor keys, function keys, ...) into key codes. What is left to do here:
// - the key codes become the PC's extended keys (character 0 and the scan code):
//   Up 48h, Down 50h, Right 4Dh, Left 4Bh, Home 47h, End 4Fh, Insert 52h, Delete 53h,
//   Page Up 49h, Page Down 51h, F1 to F10 3Bh to 44h, F11 85h, F12 86h;
// - a terminal sends an Alt combination as ESC followed by the key. ESC with a letter gives
//   character 0 and that letter's scan code (Alt-R 13h, Alt-X 2Dh, Alt-H 23h, Alt-J 24h, Alt-C
//   2Eh), ESC with a digit 78h to 81h, with the minus of the top row 82h and with = 83h, all
//   marked as Alt keys. An ESC that nothing follows in the same burst of input is the Escape key
//   itself (the terminal library waits a moment for the rest of a sequence before it says so).
// - text arrives in the terminal's character set (UTF-8 on today's terminals) and becomes the
//   code-page-437 byte that shows the same character; a character that code page 437 lacks is
//   dropped.
// - DEL (127), which many terminals send for Backspace, is the PC's Backspace (8); a control
//   sequence the terminal library did not recognise (ESC [ ... final byte) is dropped whole.
// Ordinary keys carry the scan code of their key on a US keyboard where it has one.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "wirefox/pc/platform.h"

namespace wirefox::pc {

// One thing read from the terminal: a character (`isKeyCode` false, `value` its Unicode code
// point) or a key code of the terminal library (`isKeyCode` true).
struct TerminalInput {
  bool isKeyCode = false;
  int value = 0;
};

// The keys that one burst of terminal input (everything that could be read at once) makes.
void DecodeConsoleKeys(const std::vector<TerminalInput>& burst, std::deque<KeyStroke>& keys);

// The code-page-437 byte that shows `codePoint`, or -1 when there is none.
int Cp437FromUnicode(char32_t codePoint);

}  // namespace wirefox::pc
