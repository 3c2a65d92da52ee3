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

}  // namespace wirefox::pc
