// Colours and cursor positions in the caller's terminal language.
//
// Screens are written in PC colour numbers (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 white; 8 to 15 the bright foregrounds) and screen positions; these operations send
// what the caller's emulation understands: ANSI sequences, AVATAR codes, or, for plain ASCII,
// nothing for colour and line ends and blanks for positioning. The console interpreter's
// attribute and cursor stand for the caller's, so only what changes is sent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace wirefox {

// ANSI colour sequences indexed by PC colour number.
extern const std::array<std::string, 8> AnsiForeground;
extern const std::array<std::string, 8> AnsiBackground;

void SetColor(int foreground, int background);
void MoveCursor(int row, int column);
// The text with a prefix that centres it on an 80-column line. Texts of 79 characters or more
// get no movement at all: they start where the cursor stands (ANSI), at column 1 of the current
// row (AVATAR) or at the start of the line (ASCII).
std::string CenterText(std::string_view text);
// Cursor moves along the row: ESC [ n D and ESC [ n C for ANSI and AVATAR callers. A plain-text
// caller gets no escape byte: it steps left with backspaces (BS, which leave the characters
// standing; the console's mirror gets the same move) and right by the characters already there,
// written again (the console's copy of the caller's screen says which, a control byte as a
// blank). Neither goes past the edge of the console's window.
void CursorLeft(int count);
void CursorRight(int count);
// Backspace, blank, backspace, `count` times: erases the characters left of the cursor.
void EraseLeft(int count);
// Decimal text without blanks: "-12", "0".
std::string NumText(int value);
void ResetColor();
int GetEmulation();
void SetEmulation(int value);

}  // namespace wirefox
