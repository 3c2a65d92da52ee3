// --screens: the game's screen files come from the folder it names, wherever the door runs; a
// folder that is not there stops the door before the call.
#include <gtest/gtest.h>

#include <string>

#include "game/game_script.h"
#include "game/game_state.h"
#include "tests/support/call_fixture.h"
#include "tests/support/game_fixture.h"
#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/main/command_line.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/event_timer.h"
#include "wirefox/main/program.h"

namespace wirefox {
namespace {

// The BBS front end (the call that shows the screen files), played with the screen files in art/
// and decoys of the same names in the working directory, the caller pressing Return whenever the
// door goes quiet.
class ScreenFolder : public test::CallTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void PlayTheFrontEnd(const std::string& folder) {
    dir.Write("art/Welcome.Ans", "[WELCOME IN ART]");
    dir.Write("art/GOODBYE.ANS", "[GOODBYE IN ART]");
    dir.Write("welcome.ans", "[DECOY]");
    dir.Write("goodbye.ans", "[DECOY]");
    sim.SetCarrier(true);
    ReopenCall(1);
    DoorText[MinutesText] = "60";
    StartCallClock();
    SetAnsiAttributeStrings("1");
    CallerInfo.ScreenFolder = folder;
    GameState = GameStateRecord{};
    GameState.modemCount = 1;
    GameState.dialNumber = 1;
    for (int o = 1; o <= 5; ++o)
      GameState.outcomeUsed[o] = o == kBbsFrontEnd ? 0 : 1;
    ArmEventTimer(6);
    sim.EveryWait([this](pc::SimPlatform& s) {
      if (s.Sent().size() != quietSince_) {
        quietSince_ = s.Sent().size();
        quietTicks_ = 0;
      } else if (++quietTicks_ >= 20 && s.PendingCallerBytes() == 0) {
        s.CallerSends("\r");
        quietTicks_ = 0;
      }
    });
    DialCall();
  }

 private:
  std::size_t quietSince_ = 0;
  int quietTicks_ = 0;
};

TEST_P(ScreenFolder, TheScreensComeFromTheFolder) {
  std::string folder = GetParam();
  if (folder.starts_with("/")) folder = dir.Path() + folder;
  PlayTheFrontEnd(folder);
  EXPECT_EQ(test::Count(sim.Sent(), "[WELCOME IN ART]"), 1);
  EXPECT_EQ(test::Count(sim.Sent(), "[GOODBYE IN ART]"), 1);
  EXPECT_EQ(test::Count(sim.Sent(), "[DECOY]"), 0);
  EXPECT_EQ(test::Count(sim.Sent(), "Data file not found."), 0);
}

// Relative to the working directory, with and without a closing separator, and absolute.
INSTANTIATE_TEST_SUITE_P(Forms, ScreenFolder, ::testing::Values("art", "art/", "/art"));

// The door run with --screens naming a folder that is not there.
class ScreenFolderGame : public test::GameTest {
 protected:
  int PlayWithScreens(const std::string& folder) {
    Configure();
    Replies(test::OpeningReplies());
    ProgramOptions options;
    options.commandTail = "wirefox.cfg";
    options.screenFolder = folder;
    return RunProgram(options);
  }
};

TEST_F(ScreenFolderGame, AFolderThatIsNotThereStopsTheDoorWithExitCode1) {
  dir.Write("plain-file", "x");
  for (const char* folder : {"missing", "plain-file"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(PlayWithScreens(folder), 1);
    EXPECT_NE(sim.Errors().find(std::string("wirefox: --screens ") + folder + ": not a folder\n"),
              std::string::npos)
        << sim.Errors();
    EXPECT_EQ(Sent("Press any key to Continue.........."), 0) << "no game";
  }
}

}  // namespace
}  // namespace wirefox
