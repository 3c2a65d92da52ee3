// What the door sends to clear an ANSI caller's screen, fed into an xterm-like terminal emulator
// (libvterm): such a terminal does not home its cursor on ESC [ 2 J, so the door must, or its
// screens start wherever the cursor was left.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/call_fixture.h"
#include "wirefox/input/sysop_keys.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/output/screen_file.h"

#ifdef WIREFOX_HAVE_VTERM
#include "tests/support/vterm_terminal.h"
#endif

namespace wirefox {
namespace {

#ifdef WIREFOX_HAVE_VTERM
using test::Terminal;
#endif

class ClearOnATerminal : public test::CallTest {};

// After output that left the cursor part-way down and across, a clear puts it at the top-left
// corner of a blank screen.
TEST_F(ClearOnATerminal, TheCursorIsHomeAfterAClear) {
#ifndef WIREFOX_HAVE_VTERM
  GTEST_SKIP() << "libvterm was not found when the build was configured";
#else
  OpenCall(1);
  Terminal terminal;
  MoveCursor(10, 20);
  SendText("moved");
  ClearScreen();
  terminal.Feed(sim.TakeSent());
  EXPECT_EQ(terminal.Cursor().row, 0);
  EXPECT_EQ(terminal.Cursor().col, 0);
  EXPECT_EQ(terminal.Row(9, 30), std::string(30, ' '));

#endif
}

// The texts that clear with a form feed (the pause hint above a file, the chat's opening) clear
// and home an xterm-like terminal too.
TEST_F(ClearOnATerminal, TextsThatClearWithAFormFeedHomeTheCursor) {
#ifndef WIREFOX_HAVE_VTERM
  GTEST_SKIP() << "libvterm was not found when the build was configured";
#else
  OpenCall(1);
  dir.Write("NEWS.TXT", "news\r\n");
  const struct {
    const char* what;
    std::function<void()> clear;
    std::string firstRow;
  } cases[] = {
      {"the pause hint", [] { ShowFile("NEWS.TXT", 0); }, "Press S to Stop or P to Pause"},
      {"the chat's opening",
       [this] {
         sim.After(5, [](pc::SimPlatform& s) { s.PressKey(pc::KeyStroke{27, 1, false}); });
         SysopChat();
       },
       ""},
  };
  for (const auto& c : cases) {
    Terminal terminal;
    MoveCursor(10, 20);
    SendText("moved");
    terminal.Feed(sim.TakeSent());
    c.clear();
    const std::string sent = sim.TakeSent();
    const std::size_t firstClear = sent.find("\x1b[2J\x1b[H");
    ASSERT_NE(firstClear, std::string::npos) << c.what;
    terminal.Feed(sent.substr(0, firstClear + 7));
    EXPECT_EQ(terminal.Cursor().row, 0) << c.what;
    EXPECT_EQ(terminal.Cursor().col, 0) << c.what;
    EXPECT_EQ(terminal.Row(9, 30), std::string(30, ' ')) << c.what;
    EXPECT_EQ(sent.find('\f'), std::string::npos) << c.what << ": a form feed left in";
    terminal.Feed(sent.substr(firstClear + 7));
    const std::string first(c.firstRow);
    if (!first.empty()) {
      EXPECT_EQ(terminal.Row(0, static_cast<int>(first.size())), first) << c.what;
    }
  }
#endif
}

}  // namespace
}  // namespace wirefox
