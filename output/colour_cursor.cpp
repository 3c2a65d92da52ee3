/*
 * Translates PC colour attributes and screen positions into the caller's terminal language: AVATAR
 * codes when the emulation number is above 1, ANSI sequences when it is 1, and spaces or blank
 * lines when it is 0. The console state's attribute and cursor mirror the caller's screen, so each
 * operation compares against them and sends only what differs. Plain-text cursor moves read the
 * console's copy of the screen and keep its mirror in step.
 */
#include "wirefox/output/colour_cursor.h"

#include <algorithm>
#include <string>

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

// Index is the PC colour masked to 0..7, so index 1 (PC blue) holds ESC[34m, ANSI's blue.
const std::array<std::string, 8> AnsiForeground = {"\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m",
                                                   "\x1b[31m", "\x1b[35m", "\x1b[33m", "\x1b[37m"};
const std::array<std::string, 8> AnsiBackground = {"\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m",
                                                   "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m"};

namespace {

int Emulation() {
  return DoorSession.Emulation;
}

}  // namespace

void SetColor(int foreground, int background) {
  if (Emulation() > 1) {
    // The AVATAR attribute byte keeps the background in the high nibble: foreground 14 on
    // background 1 gives 30.
    const int wanted = background * 16 + foreground;
    if (wanted != ConsoleState.Attribute) {
      const char avatar[] = {0x16, 0x01, static_cast<char>(wanted & 255)};
      SendText(std::string_view(avatar, 3));
    }
    return;
  }
  if (Emulation() != 1) return;
  const int currentForeground = ConsoleState.Attribute % 16;
  if (currentForeground != foreground) {
    // Brightness is switched on by ESC[1m and off by ESC[0m, and only the low three bits pick the
    // colour code.
    if (currentForeground <= 7 && foreground > 7) {
      SendText("\x1b[1m");
    } else if (currentForeground > 7 && foreground <= 7) {
      SendText("\x1b[0m");
    }
    SendText(AnsiForeground[static_cast<std::size_t>(foreground & 7)]);
  }
  // The interpreter has taken what was just sent: after a reset its attribute is 7.
  if (ConsoleState.Attribute / 16 != background) {
    SendText(AnsiBackground[static_cast<std::size_t>(background & 7)]);
  }
}

void MoveCursor(int row, int column) {
  if (Emulation() > 1) {
    const char avatar[] = {0x16, 0x08, static_cast<char>(row & 255),
                           static_cast<char>(column & 255)};
    SendText(std::string_view(avatar, 4));
  } else if (Emulation() == 1) {
    SendText("\x1b[" + NumText(row) + ";" + NumText(column) + "H");
  } else {
    // A row difference becomes blank lines. Columns advance only by spaces, so a column left of
    // the cursor sends no blanks.
    SendBlankLines(row - ConsoleState.CursorRow);
    const int blanks = column - ConsoleState.CursorColumn;
    if (blanks > 0) SendText(std::string(static_cast<std::size_t>(blanks), ' '));
  }
}

std::string CenterText(std::string_view text) {
  const int length = static_cast<int>(text.size());
  // For a 20-character text p is 30: AVATAR locates column 30, ANSI moves 29 columns right, and
  // ASCII sends CR plus 30 spaces.
  const int p = (80 - length) / 2;
  const bool fits = length < 79;
  if (Emulation() > 1) {
    const char avatar[] = {0x16, 0x08, static_cast<char>(ConsoleState.CursorRow & 255),
                           static_cast<char>(fits ? p : 1)};
    return std::string(avatar, 4) + std::string(text);
  }
  if (Emulation() == 1) {
    if (!fits) return std::string(text);
    return "\x1b[" + NumText(p - 1) + "C" + std::string(text);
  }
  std::string line(1, '\r');
  line.append(static_cast<std::size_t>(fits ? p : 0), ' ');
  line += text;
  return line;
}

void CursorLeft(int count) {
  if (Emulation() > 0) {
    SendText("\x1b[" + NumText(count) + "D");
    return;
  }
  // A plain-text terminal steps back with backspaces, which leave the characters standing; the
  // console's interpreter would blank them, so the mirror gets the same move as a sequence.
  const int steps = std::min(count, ConsoleState.CursorColumn - ConsoleState.WindowLeft);
  // The step count stops at the window's left edge. A zero or negative count sends nothing.
  if (steps < 1) return;
  SendToCaller(std::string(static_cast<std::size_t>(steps), '\b'));
  ConsoleWrite("\x1b[" + NumText(steps) + "D");
  StatusUpdate(0);
}

void CursorRight(int count) {
  if (Emulation() > 0) {
    SendText("\x1b[" + NumText(count) + "C");
    return;
  }
  // A plain-text terminal has no move to the right that leaves the screen as it is: the
  // characters already there (the console is a copy of the caller's screen) are written again.
  const int steps = std::min(count, ConsoleState.WindowRight - ConsoleState.CursorColumn);
  std::string again;
  for (int i = 1; i <= steps; ++i) {
    const std::uint8_t c =
        pc::Current().Video().CharAt(ConsoleState.CursorRow, ConsoleState.CursorColumn + i - 1);
    // Control bytes and DEL are shown as blanks, so the caller's terminal does not act on them.
    again.push_back(c < 32 || c == 127 ? ' ' : static_cast<char>(c));
  }
  if (!again.empty()) SendText(again);
}

void EraseLeft(int count) {
  for (int i = 0; i < count; ++i)
    SendText(RubOut);
}

std::string NumText(int value) {
  // The value is cut to 16 bits first, so 40000 becomes "-25536".
  return std::to_string(static_cast<std::int16_t>(value));
}

void ResetColor() {
  // A plain-text caller (emulation 0) gets no reset.
  if (Emulation() >= 1) SendText("\x1b[0m");
}

int GetEmulation() {
  return DoorSession.Emulation;
}

void SetEmulation(int value) {
  // The value is stored as 16 bits and truncated just as NumText truncates.
  DoorSession.Emulation = static_cast<std::int16_t>(value);
}

}  // namespace wirefox
