/*
 * Draws a frame on the caller's screen: FrameOfStyle picks the characters, Run repeats one of
 * them, and DrawBox sends the rows in order. The top and bottom rows are placed with MoveCursor,
 * while each middle row rides on the line end of the row above. The colour read at entry is set
 * again at the end, because the shadow changes it.
 */
#include "wirefox/input/boxes.h"

#include <array>
#include <string>

#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"

namespace wirefox {

namespace {

struct FrameCharacters {
  char topLeft, horizontal, topRight, bottomRight, bottomLeft, vertical;
};

FrameCharacters FrameOfStyle(int style) {
  switch (style) {
    case kBoxDoubleHorizontal:
      return {'\xD5', '\xCD', '\xB8', '\xBE', '\xD4', '\xB3'};
    case kBoxDoubleVertical:
      return {'\xD6', '\xC4', '\xB7', '\xBD', '\xD3', '\xBA'};
    case kBoxDouble:
      return {'\xC9', '\xCD', '\xBB', '\xBC', '\xC8', '\xBA'};
    default:
      return {'\xDA', '\xC4', '\xBF', '\xD9', '\xC0', '\xB3'};
  }
}

constexpr char kFullBlock = '\xDB';

// A count of zero or less gives the empty string.
std::string Run(int count, char character) {
  return std::string(static_cast<std::size_t>(count > 0 ? count : 0), character);
}

}  // namespace

void DrawBox(int left, int top, int right, int bottom, int style, int shadow) {
  if (GetEmulation() <= 0) return;
  if (right <= left || bottom <= top) return;
  // Read before the shadow's SetColor changes it: an Attribute of 30 gives foreground 14 and
  // background 1.
  const int foreground = ConsoleState.Attribute % 16;
  const int background = ConsoleState.Attribute / 16;
  const FrameCharacters frame = FrameOfStyle(style);
  // The blanks between the two verticals: left 10 and right 15 give 4.
  const int inside = right - left - 1;

  MoveCursor(top, left);
  SendLine(frame.topLeft + Run(inside, frame.horizontal) + frame.topRight);
  // The line end of each row brings the cursor to column 1 of the next.
  const std::string indent = left > 1 ? "\x1b[" + NumText(left - 1) + "C" : std::string();
  const std::string middle = indent + frame.vertical + Run(inside, ' ') + frame.vertical;
  for (int row = top + 1; row < bottom; ++row)
    SendLine(middle);
  MoveCursor(bottom, left);
  SendLine(frame.bottomLeft + Run(inside, frame.horizontal) + frame.bottomRight);

  if (shadow != 0) {
    SetColor(8, 0);
    for (int row = top + 1; row <= bottom; ++row) {
      MoveCursor(row, right + 1);
      SendText(Run(2, kFullBlock));
    }
    MoveCursor(bottom + 1, left + 2);
    // Starting at left + 2, these right - left + 1 blocks end at right + 2, under the side shadow.
    SendLine(Run(right - left + 1, kFullBlock));
    SendText("\x1b[0m");
  }
  SetColor(foreground, background);
}

}  // namespace wirefox
