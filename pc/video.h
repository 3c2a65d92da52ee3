// The console's text video memory: 25 rows of 80 cells, each a character byte and a PC attribute
// byte (bits 0-2 foreground, 3 bright, 4-6 background, 7 blink), laid out as on the PC: cell (row,
// column), both from 1, starts at byte (row - 1) * 160 + (column - 1) * 2.
//
// Behind the visible page lies a slack area that is never shown, so that a write running past the
// last cell of row 25 (the status line's minutes field can, by one character) lands in memory
// rather than outside it. Writers must still stay inside `bytes`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wirefox::pc {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr std::size_t kBytesPerRow = kScreenColumns * 2;
inline constexpr std::size_t kPageBytes = kScreenRows * kBytesPerRow;  // 4000
inline constexpr std::size_t kVideoSlackBytes = 96;                    // never shown

struct VideoMemory {
  std::array<std::uint8_t, kPageBytes + kVideoSlackBytes> bytes{};
  // The hardware cursor, 1-based, where BIOS video service 02h last put it.
  int cursorRow = 1;
  int cursorColumn = 1;

  std::uint8_t CharAt(int row, int column) const {
    return bytes[(row - 1) * kBytesPerRow + (column - 1) * 2];
  }
  std::uint8_t AttrAt(int row, int column) const {
    return bytes[(row - 1) * kBytesPerRow + (column - 1) * 2 + 1];
  }
};

// Stores one cell (character, then attribute) at byte `offset` of the video memory. A cell that
// would not lie wholly inside `bytes` (the visible page and its slack) is dropped, so no offset,
// however wrong, can reach memory outside it.
inline void StoreCell(VideoMemory& video, std::size_t offset, std::uint8_t character,
                      std::uint8_t attribute) {
  if (offset + 1 < video.bytes.size()) {
    video.bytes[offset] = character;
    video.bytes[offset + 1] = attribute;
  }
}

// Blanks the whole visible page (character 32, attribute 7, light grey on black); the slack and
// the cursor are left as they are.
void ClearPage(VideoMemory& video);

enum class ScrollDirection {
  kUp,    // BIOS video service 06h: rows move up, blank rows come in at the bottom
  kDown,  // BIOS video service 07h: rows move down, blank rows come in at the top
};

// Scrolls the rectangle from (top, left) to (bottom, right) of the visible page, inclusive and
// counted from 1, by `lines` rows, as BIOS video services 06h and 07h do. The rows that come in
// are blanks: character 32 in `attribute`. Cells outside the rectangle never change.
//
// - `lines` 0 blanks the whole rectangle, and so does any count of at least the rectangle's
//   height. A negative count blanks it too (the BIOS only ever sees 0 to 255 there).
// - Every coordinate is first brought into the page: rows into 1..25, columns into 1..80. Nothing
//   outside the visible page is ever touched, not even the slack behind it.
// - A rectangle that is crossed after that (right left of left, or bottom above top) is empty:
//   nothing happens.
void ScrollRectangle(VideoMemory& video, ScrollDirection direction, int top, int left, int bottom,
                     int right, int lines, std::uint8_t attribute);

}  // namespace wirefox::pc
