// Framed boxes: the frame, its inside and its shadow cell by cell on the console, what a caller
// of each emulation is sent, and the colour left current afterwards.
#include "wirefox/input/boxes.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/call_fixture.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/console_state.h"
#include "wirefox/pc/video.h"

namespace wirefox {
namespace {

class Boxes : public test::CallTest {
 protected:
  void Open(int emulation) {
    OpenCall(emulation);
    pc::ClearPage(sim.Video());
  }
  std::uint8_t Char(int row, int column) { return sim.Video().CharAt(row, column); }
  std::uint8_t Attr(int row, int column) { return sim.Video().AttrAt(row, column); }
  // The cells of `row` from `first` to `last` as one string of characters; every one of them must
  // have `attribute`.
  std::string Cells(int row, int first, int last, int attribute) {
    std::string text;
    for (int column = first; column <= last; ++column) {
      text.push_back(static_cast<char>(Char(row, column)));
      EXPECT_EQ(Attr(row, column), attribute) << "row " << row << ", column " << column;
    }
    return text;
  }
};

// The game's welcome panel: style 2 with a shadow, light cyan on cyan, from column 10 row 10 to
// column 70 row 14; the same picture for an ANSI and an AVATAR caller.
TEST_F(Boxes, TheWelcomePanelCellByCell) {
  for (const int emulation : {1, 2}) {
    SCOPED_TRACE("emulation " + std::to_string(emulation));
    Open(emulation);
    SetColor(11, 3);
    constexpr int kPanel = 3 * 16 + 11;
    constexpr int kShadow = 8;
    DrawBox(10, 10, 70, 14, 2, 1);

    EXPECT_EQ(Cells(10, 10, 70, kPanel), "\xD5" + std::string(59, '\xCD') + "\xB8");
    for (int row = 11; row <= 13; ++row)
      EXPECT_EQ(Cells(row, 10, 70, kPanel), "\xB3" + std::string(59, ' ') + "\xB3") << row;
    EXPECT_EQ(Cells(14, 10, 70, kPanel), "\xD4" + std::string(59, '\xCD') + "\xBE");
    // The shadow: two blocks right of rows 11 to 14, and row 15 from column 12 to 72.
    for (int row = 11; row <= 14; ++row)
      EXPECT_EQ(Cells(row, 71, 72, kShadow), "\xDB\xDB") << row;
    EXPECT_EQ(Cells(15, 12, 72, kShadow), std::string(61, '\xDB'));
    // Around it the screen is untouched.
    EXPECT_EQ(Cells(10, 71, 73, 7), "   ") << "no shadow beside the top row";
    EXPECT_EQ(Cells(15, 10, 11, 7), "  ") << "the shadow starts at the frame's third column";
    EXPECT_EQ(Cells(15, 73, 73, 7), " ");
    EXPECT_EQ(Cells(9, 10, 70, 7), std::string(61, ' '));
    EXPECT_EQ(ConsoleState.Attribute, kPanel) << "light cyan on cyan is current again";
  }
}

// What the ANSI caller is sent for a small box: positions, rows that end with line ends, the
// cursor-forward prefix, the shadow and the reset that ends it, and the colour set back.
TEST_F(Boxes, TheBytesAnAnsiCallerIsSent) {
  Open(1);
  SetColor(14, 1);
  sim.TakeSent();
  DrawBox(5, 2, 8, 4, 1, 1);
  EXPECT_EQ(sim.TakeSent(),
            "\x1b[2;5H\xDA\xC4\xC4\xBF\r\n"
            "\x1b[4C\xB3  \xB3\r\n"
            "\x1b[4;5H\xC0\xC4\xC4\xD9\r\n"
            "\x1b[30m\x1b[40m"  // dark grey on black: still bright, black on black
            "\x1b[3;9H\xDB\xDB\x1b[4;9H\xDB\xDB"
            "\x1b[5;7H\xDB\xDB\xDB\xDB\r\n"
            "\x1b[0m"
            "\x1b[1m\x1b[33m\x1b[44m");
}

// The four styles; every other number is the single-line frame.
TEST_F(Boxes, EachStyleHasItsCharacters) {
  struct Case {
    int style;
    std::string top, middle, bottom;
  };
  const Case cases[] = {
      {1, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
      {2, "\xD5\xCD\xB8", "\xB3 \xB3", "\xD4\xCD\xBE"},
      {3, "\xD6\xC4\xB7", "\xBA \xBA", "\xD3\xC4\xBD"},
      {4, "\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"},
      {7, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
      {0, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
      {-2, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
  };
  Open(1);
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    DrawBox(30, 5, 32, 7, c.style, 0);
    EXPECT_EQ(Cells(5, 30, 32, 7), c.top);
    EXPECT_EQ(Cells(6, 30, 32, 7), c.middle);
    EXPECT_EQ(Cells(7, 30, 32, 7), c.bottom);
  }
}

// A box at the left edge needs no cursor-forward prefix: its rows start where the line ends left
// the cursor. Elsewhere the prefix moves left - 1 columns.
TEST_F(Boxes, TheMiddleRowsArePrefixedOnlyAwayFromTheLeftEdge) {
  struct Case {
    int left;
    std::string middle;
  };
  const Case cases[] = {
      {1, "\xBA   \xBA\r\n"},
      {2, "\x1b[1C\xBA   \xBA\r\n"},
      {12, "\x1b[11C\xBA   \xBA\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("left " + std::to_string(c.left));
    Open(1);
    sim.TakeSent();
    DrawBox(c.left, 3, c.left + 4, 6, 4, 0);
    const std::string sent = sim.TakeSent();
    EXPECT_EQ(test::Count(sent, c.middle), 2) << sent;
    EXPECT_EQ(test::Count(sent, "\x1b[0C"), 0);
    EXPECT_EQ(Cells(4, c.left, c.left + 4, 7), "\xBA   \xBA");
    EXPECT_EQ(Cells(5, c.left, c.left + 4, 7), "\xBA   \xBA");
  }
}

// Plain-text callers get no box at all, and a box without an inside to frame draws nothing.
TEST_F(Boxes, NothingIsSentWithoutAFrameToDraw) {
  struct Case {
    int emulation, left, top, right, bottom;
  };
  const Case cases[] = {
      {0, 10, 10, 70, 14}, {-1, 10, 10, 70, 14}, {1, 10, 10, 10, 14},
      {1, 10, 10, 9, 14},  {1, 10, 10, 70, 10},  {2, 10, 14, 70, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "emulation " << c.emulation << ", box " << c.left << ","
                                    << c.top << " to " << c.right << "," << c.bottom);
    Open(c.emulation);
    SetColor(11, 3);
    const int attribute = ConsoleState.Attribute;
    sim.TakeSent();
    DrawBox(c.left, c.top, c.right, c.bottom, 2, 1);
    EXPECT_EQ(sim.TakeSent(), "");
    EXPECT_EQ(ConsoleState.Attribute, attribute);
  }
}

// The narrowest frame: two corners side by side, no line between them.
TEST_F(Boxes, ATwoColumnFrameHasOnlyCorners) {
  Open(1);
  DrawBox(1, 1, 2, 2, 4, 0);
  EXPECT_EQ(Cells(1, 1, 3, 7), "\xC9\xBB ");
  EXPECT_EQ(Cells(2, 1, 3, 7), "\xC8\xBC ");
}

}  // namespace
}  // namespace wirefox
