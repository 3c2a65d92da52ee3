// An xterm-like terminal emulator for tests (libvterm, Debian: libvterm-dev): what the door sends
// a caller is fed in, and the screen, cursor and pen read back as such a terminal shows them.
#pragma once

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace wirefox::test {

// One cell as the caller sees it. A blank shows only its background.
struct Cell {
  std::uint32_t character = ' ';
  int foreground = 7, background = 0;
  bool bold = false, blink = false;
  bool operator==(const Cell& other) const {
    if (character != other.character || background != other.background) return false;
    if (character == ' ') return true;
    return foreground == other.foreground && bold == other.bold && blink == other.blink;
  }
};

struct Screen {
  std::vector<Cell> cells;  // 25 x 80
  int cursorRow = 0, cursorColumn = 0;
  int penForeground = 7, penBackground = 0;
  bool penBold = false, penBlink = false;
};

inline std::string Describe(const Screen& screen) {
  std::ostringstream text;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const std::uint32_t c = screen.cells[static_cast<std::size_t>(row * 80 + column)].character;
      text << (c < 128 ? static_cast<char>(c) : '#');
    }
    text << '\n';
  }
  text << "cursor " << screen.cursorRow << "," << screen.cursorColumn << " pen "
       << screen.penForeground << "/" << screen.penBackground << (screen.penBold ? " bold" : "")
       << (screen.penBlink ? " blink" : "");
  return text.str();
}

// The caller's terminal: 80 x 25, ANSI, in UTF-8 or in bytes.
class Terminal {
 public:
  explicit Terminal(bool utf8 = false) : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  // The cursor, counted from 0.
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  // The first `length` characters of `row` (counted from 0); an empty cell reads as a blank.
  std::string Row(int row, int length) const {
    std::string text;
    for (int column = 0; column < length; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      text.push_back(cell.chars[0] == 0 ? ' ' : static_cast<char>(cell.chars[0]));
    }
    return text;
  }

  Screen Look() const {
    Screen screen;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        Cell seen;
        seen.character = cell.chars[0] == 0 ? ' ' : cell.chars[0];
        seen.foreground = Colour(cell.fg, 7);
        seen.background = Colour(cell.bg, 0);
        seen.bold = cell.attrs.bold != 0;
        seen.blink = cell.attrs.blink != 0;
        screen.cells.push_back(seen);
      }
    }
    VTermState* state = vterm_obtain_state(vt_);
    VTermPos cursor{};
    vterm_state_get_cursorpos(state, &cursor);
    screen.cursorRow = cursor.row + 1;
    screen.cursorColumn = cursor.col + 1;
    VTermValue value{};
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    screen.penForeground = Colour(value.color, 7);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    screen.penBackground = Colour(value.color, 0);
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
    screen.penBold = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
    screen.penBlink = value.boolean != 0;
    return screen;
  }

 private:
  // An ANSI colour index; the terminal's default colours count as grey and black.
  static int Colour(const VTermColor& colour, int fallback) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return 100 + colour.rgb.red / 32 * 64 + colour.rgb.green / 32 * 8 + colour.rgb.blue / 32;
  }

  VTerm* vt_;
  VTermScreen* screen_;
};

}  // namespace wirefox::test
