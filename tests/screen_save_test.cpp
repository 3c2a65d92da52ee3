// The console screen saved as an ANSI picture.
#include "wirefox/output/screen_save.h"

#include <fstream>
#include <iterator>

#include "tests/support/sim_fixture.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/output/console_state.h"

namespace wirefox {
namespace {

// Builds an 80x25 console filled with blank grey-on-black cells and writes text straight into the
// simulated video memory. ScreenAsAnsi and SaveScreenAsAnsi can then be checked byte for byte. The
// tests cover attribute changes turned into colour sequences and how rows end. They also replay
// the picture through the console to rebuild the same cells, and check the file write, including
// an error that names the path.
class ScreenSave : public test::SimTest {
 protected:
  void SetUp() override {
    SetFixedStrings();
    DoorSession.Emulation = 1;
    ResetConsole();
    SetConsoleWindow(1, 1, 80, 25);
    // Every cell of the page gets a space on attribute 0x07, so rows a test leaves alone are blank
    // and give only a line end in the picture.
    for (std::size_t i = 0; i < pc::kPageBytes; i += 2)
      pc::StoreCell(Video(), i, ' ', 0x07);
  }
  pc::VideoMemory& Video() { return sim.Video(); }
  // Row and column count from 1 and each cell takes two bytes, so row 1, column 3 is offset 4 and
  // row 2, column 1 is offset kBytesPerRow.
  void Put(int row, int column, std::string_view text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i)
      pc::StoreCell(Video(), (row - 1) * pc::kBytesPerRow + (column - 1 + i) * 2,
                    static_cast<std::uint8_t>(text[i]), attribute);
  }
};

TEST_F(ScreenSave, ColoursChangeWhereTheAttributeDoesAndRowsEndSensibly) {
  Put(1, 1, "Hi", 0x07);
  Put(1, 3, "!", 0x9E);  // blinking bright yellow on blue
  Put(2, 1, std::string(80, '\xdb'), 0x04);
  Put(3, 5, "\x1b[2J\x07\x01", 0x07);
  std::string expected = "\x1b[0mHi\x1b[0;1;5;33;44m!\x1b[0m\r\n";
  expected += "\x1b[0;31;40m" + std::string(80, '\xdb');  // a full row runs on by itself
  // The text was placed at column 5, so row 3 starts with four blanks before it.
  expected += "\x1b[0;37;40m    ?[2J?\x01\r\n";           // what a viewer would act on is "?"
  // Rows 4 to 24 hold only blanks, which give nothing but the line end.
  for (int row = 4; row <= 24; ++row)
    expected += "\r\n";
  expected += "\x1b[0m";  // row 25 is empty and ends the picture without a line end
  EXPECT_EQ(ScreenAsAnsi(Video()), expected);
}

TEST_F(ScreenSave, ThePictureShowsTheSameScreenAgain) {
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // Characters stay within 0x20 to 0xFE, and the attribute formula gives neighbouring cells
      // different colours, so every cell needs its own colour sequence.
      const auto c = static_cast<std::uint8_t>(0x20 + (row * 7 + column * 3) % 0xDF);
      Put(row, column, std::string(1, static_cast<char>(c)),
          static_cast<std::uint8_t>((row * 31 + column * 17) % 256));
    }
  }
  Put(25, 1, "last row, not full", 0x2F);
  // Copied before the replay, because ConsolePutText writes into the same video memory the picture
  // was made from.
  const pc::VideoMemory original = Video();
  const std::string picture = ScreenAsAnsi(original);

  ResetConsole();
  SetConsoleWindow(1, 1, 80, 25);
  // Attributes are reset and the screen cleared, so anything left in a cell afterwards comes from
  // the picture alone.
  ConsolePutText("\x1b[0m\x1b[2J");
  ConsolePutText(picture);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const std::uint8_t c = original.CharAt(row, column);
      if (c == 7 || c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 26 || c == 27)
        continue;
      ASSERT_EQ(Video().CharAt(row, column), c) << row << "," << column;
      ASSERT_EQ(Video().AttrAt(row, column), original.AttrAt(row, column)) << row << "," << column;
    }
  }
}

TEST_F(ScreenSave, WritesTheFileOrSaysWhyNot) {
  Put(1, 1, "saved", 0x0F);
  std::string error;
  const std::string path = dir.Path() + "/screen.ans";
  ASSERT_TRUE(SaveScreenAsAnsi(path, error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, ScreenAsAnsi(Video()));
  // A path through a missing folder must fail, and the message must begin with that path followed
  // by ": ".
  EXPECT_FALSE(SaveScreenAsAnsi(dir.Path() + "/no/such/folder/screen.ans", error));
  EXPECT_NE(error.find("/no/such/folder/screen.ans: "), std::string::npos) << error;
}

}  // namespace
}  // namespace wirefox
