#include "wirefox/output/screen_repaint.h"

#include <algorithm>
#include <string>

#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/console_state.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

namespace {

constexpr char kAvatarLead = 0x16;  // ^V

// The rows of the caller's screen: the window above the status rows.
int CallerRows() {
  return std::clamp<int>(DoorSession.WindowBottomRow, 1, pc::kScreenRows);
}

bool Avatar() {
  return DoorSession.Emulation >= 2;
}

// What a cell's byte is sent as: itself, or a blank for a byte the caller's terminal would act on
// rather than show. A line that translates to UTF-8 sends the glyph of every control byte the
// console shows as one; other terminals may act on any control byte.
char CellByte(std::uint8_t c) {
  if (c == 0 || c == 7) return ' ';
  if (Avatar() && (c == 22 || c == 25)) return ' ';
  if (c < 32 || c == 127) {
    const bool acted = c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 27;
    if (acted || !CallerLine.TranslatesCharset()) return ' ';
  }
  return static_cast<char>(c);
}

// A cell the clear leaves as it should be: a blank on black (its foreground does not show).
bool ClearedCell(const pc::VideoMemory& video, int row, int column) {
  return CellByte(video.CharAt(row, column)) == ' ' && (video.AttrAt(row, column) & 0x70) == 0;
}

// Takes the caller's colour from `current` to `wanted`: only what changes is sent.
void AppendColour(std::string& out, int& current, int wanted) {
  wanted &= 0xFF;
  if (wanted == current) return;
  if (Avatar()) {
    out += {kAvatarLead, 0x01, static_cast<char>(wanted & 0x7F)};
    if ((wanted & 0x80) != 0) out += {kAvatarLead, 0x02};
    current = wanted;
    return;
  }
  // ANSI: bright and blink are switched off only by a reset, which also gives grey on black.
  if (((current & ~wanted) & 0x88) != 0) {
    out += "\x1b[0m";
    current = 7;
  }
  if ((wanted & 0x08) != 0 && (current & 0x08) == 0) out += "\x1b[1m";
  if ((wanted & 0x80) != 0 && (current & 0x80) == 0) out += "\x1b[5m";
  if ((wanted & 0x07) != (current & 0x07))
    out += AnsiForeground[static_cast<std::size_t>(wanted & 0x07)];
  if ((wanted & 0x70) != (current & 0x70))
    out += AnsiBackground[static_cast<std::size_t>((wanted >> 4) & 0x07)];
  current = wanted;
}

void AppendPosition(std::string& out, int row, int column) {
  if (Avatar()) {
    out += {kAvatarLead, 0x08, static_cast<char>(row), static_cast<char>(column)};
  } else {
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  }
}

}  // namespace

CallerScreenCopy CopyCallerScreen() {
  CallerScreenCopy copy;
  const pc::VideoMemory& video = pc::Current().Video();
  copy.rows = CallerRows();
  std::copy_n(video.bytes.begin(), static_cast<std::size_t>(copy.rows) * pc::kBytesPerRow,
              copy.cells.begin());
  copy.cursorRow = ConsoleState.CursorRow;
  copy.cursorColumn = ConsoleState.CursorColumn;
  copy.attribute = ConsoleState.Attribute;
  return copy;
}

void RepaintCallerScreen() {
  if (DoorSession.Emulation < 1) return;  // no escape byte ever goes to a plain-text caller
  const pc::VideoMemory& video = pc::Current().Video();
  std::string out;
  int current = 0;
  if (Avatar()) {
    out += '\x0c';  // AVATAR's clear screen, which also sets attribute 3
    current = 3;
  } else {
    out += "\x1b[0m\x1b[2J\x1b[H";
    current = 7;
  }
  for (int row = 1; row <= CallerRows(); ++row) {
    int last = pc::kScreenColumns;
    while (last >= 1 && ClearedCell(video, row, last))
      --last;
    if (last == 0) continue;
    AppendPosition(out, row, 1);
    for (int column = 1; column <= last; ++column) {
      AppendColour(out, current, video.AttrAt(row, column));
      out += CellByte(video.CharAt(row, column));
    }
  }
  AppendPosition(out, ConsoleState.CursorRow, ConsoleState.CursorColumn);
  AppendColour(out, current, ConsoleState.Attribute);
  SendToCaller(out);
}

void RestoreCallerScreen(const CallerScreenCopy& copy) {
  if (DoorSession.Emulation < 1 || copy.rows == 0) return;
  pc::VideoMemory& video = pc::Current().Video();
  const int rows = std::min(copy.rows, CallerRows());
  std::copy_n(copy.cells.begin(), static_cast<std::size_t>(rows) * pc::kBytesPerRow,
              video.bytes.begin());
  ConsoleState.CursorRow = copy.cursorRow;
  ConsoleState.CursorColumn = copy.cursorColumn;
  ClipToWindow(ConsoleState.CursorColumn, ConsoleState.CursorRow);
  UpdateVideoOffset();
  ConsoleState.Attribute = copy.attribute;
  pc::Current().SetCursor(ConsoleState.CursorRow, ConsoleState.CursorColumn);
  RepaintCallerScreen();
}

}  // namespace wirefox
