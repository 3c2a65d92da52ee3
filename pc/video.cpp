/*
 * Clears the visible page and scrolls rectangles of it as BIOS video services 06h and 07h do.
 * ScrollRectangle first brings coordinates into the page and the line count into 1..height, then
 * moves the kept rows and blanks the rows that come in with BlankRow.
 */
#include "wirefox/pc/video.h"

#include <algorithm>
#include <cstring>

namespace wirefox::pc {

namespace {

// Row and column count from 1; e.g. (2, 3) gives 160 + 4 = 164.
std::size_t CellOffset(int row, int column) {
  return static_cast<std::size_t>(row - 1) * kBytesPerRow +
         static_cast<std::size_t>(column - 1) * 2;
}

// Callers pass a row and columns already brought into the page, so no bounds are checked here.
void BlankRow(VideoMemory& video, int row, int left, int right, std::uint8_t attribute) {
  std::uint8_t* cell = video.bytes.data() + CellOffset(row, left);
  for (int column = left; column <= right; ++column) {
    cell[0] = ' ';
    cell[1] = attribute;
    cell += 2;
  }
}

}  // namespace

void ClearPage(VideoMemory& video) {
  // Stepping by cell and stopping at kPageBytes leaves the slack untouched.
  for (std::size_t i = 0; i < kPageBytes; i += 2) {
    video.bytes[i] = ' ';
    video.bytes[i + 1] = 7;
  }
}

void ScrollRectangle(VideoMemory& video, ScrollDirection direction, int top, int left, int bottom,
                     int right, int lines, std::uint8_t attribute) {
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, 1, kScreenRows);
  left = std::clamp(left, 1, kScreenColumns);
  right = std::clamp(right, 1, kScreenColumns);
  if (right < left || bottom < top) return;  // a crossed rectangle holds no cell

  const int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  const std::size_t rowBytes = static_cast<std::size_t>(right - left + 1) * 2;

  const int kept = height - lines;
  if (left == 1 && right == kScreenColumns && kept > 0) {
    // Full-width rows lie one after another in memory: the kept rows move as one block.
    const std::size_t keptBytes = static_cast<std::size_t>(kept) * kBytesPerRow;
    if (direction == ScrollDirection::kUp) {
      // memmove, not memcpy: source and destination overlap whenever lines is smaller than kept.
      std::memmove(video.bytes.data() + CellOffset(top, 1),
                   video.bytes.data() + CellOffset(top + lines, 1), keptBytes);
      for (int row = bottom - lines + 1; row <= bottom; ++row)
        BlankRow(video, row, left, right, attribute);
    } else {
      std::memmove(video.bytes.data() + CellOffset(top + lines, 1),
                   video.bytes.data() + CellOffset(top, 1), keptBytes);
      for (int row = top; row < top + lines; ++row)
        BlankRow(video, row, left, right, attribute);
    }
    return;
  }
  if (direction == ScrollDirection::kUp) {
    for (int row = top; row + lines <= bottom; ++row) {
      std::memmove(video.bytes.data() + CellOffset(row, left),
                   video.bytes.data() + CellOffset(row + lines, left), rowBytes);
    }
    for (int row = bottom - lines + 1; row <= bottom; ++row)
      BlankRow(video, row, left, right, attribute);
  } else {
    // Moving down goes from the bottom up, for the same reason.
    for (int row = bottom; row - lines >= top; --row) {
      std::memmove(video.bytes.data() + CellOffset(row, left),
                   video.bytes.data() + CellOffset(row - lines, left), rowBytes);
    }
    for (int row = top; row < top + lines; ++row)
      BlankRow(video, row, left, right, attribute);
  }
}

}  // namespace wirefox::pc
