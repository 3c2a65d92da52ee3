// --screens: the game's screen files come from the folder it names, wherever the door runs; a
// folder that is not there stops the door before the call.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_fixture.h"
#include "wirefox/main/command_line.h"
#include "wirefox/main/program.h"

namespace wirefox {
namespace {

const std::string kMenuPrompt = " Use Arrow Keys or SPACE bar and press Return/Enter: ";

class ScreenFolderGame : public test::GameTest {
 protected:
  // Plays every call of the game to its end, with the screen files in art/ and decoys of the
  // same names in the working directory.
  int PlayWithScreens(const std::string& folder) {
    Configure();
    dir.Write("art/Welcome.Ans", "[WELCOME IN ART]");
    dir.Write("art/GOODBYE.ANS", "[GOODBYE IN ART]");
    dir.Write("welcome.ans", "[DECOY]");
    dir.Write("goodbye.ans", "[DECOY]");
    auto replies = test::ToTheFirstCall();
    for (const test::Reply& reply : test::ThroughEveryCall())
      replies.push_back(reply);
    replies.push_back({kMenuPrompt, "\r"});
    Replies(replies);
    ProgramOptions options;
    options.commandTail = "wirefox.cfg";
    options.screenFolder = folder;
    return RunProgram(options);
  }
};

class ScreenFolder : public ScreenFolderGame, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScreenFolder, TheScreensComeFromTheFolder) {
  std::string folder = GetParam();
  if (folder.starts_with("/")) folder = dir.Path() + folder;
  EXPECT_EQ(PlayWithScreens(folder), 0) << sim.Errors();
  EXPECT_EQ(Sent("[WELCOME IN ART]"), 1);
  EXPECT_EQ(Sent("[GOODBYE IN ART]"), 1);
  EXPECT_EQ(Sent("[DECOY]"), 0);
  EXPECT_EQ(Sent("Data file not found."), 0);
}

// Relative to the working directory, with and without a closing separator (either kind), and
// absolute.
INSTANTIATE_TEST_SUITE_P(Forms, ScreenFolder, ::testing::Values("art", "art/", "art\\", "/art"));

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
