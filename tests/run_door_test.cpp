// A door of its own on the library's start-up: its name in every message, its options and keys
// beside the standard ones, a keyword file or none, the line the BBS hands over, and every way a
// call ends giving the exit code without a catch of the door's own.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "tests/support/sim_fixture.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/leaving.h"
#include "wirefox/input/keys.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/run_door.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/output/screen_file.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {
namespace {

// A small quiz door: an option and a key of its own, a body that asks for a key.
class QuizDoor : public test::SimTest {
 protected:
  // The option and keyword handlers capture `this` and write into the fixture's fields. Each
  // returns an empty string to accept a value, or a message that the library prints after the
  // door's name.
  QuizDoor() {
    info.programName = "quiz_door";
    info.version = "2.5";
    info.title = "Daily quiz";
    info.configName = "QUIZ.CFG";
    info.description = "A quiz: one question a day.\n";
    // The letter 'q' gives the short form `-q`, and "FILE" is shown after the long name in the
    // help. An empty value is refused, which the usage case {"-L", "-q", ""} turns into
    // "quiz_door: --questions: no file named" with exit code 2.
    info.options.push_back(
        {"--questions", 'q', "FILE", "the file of questions", [this](const std::string& value) {
           if (value.empty()) return std::string("no file named");
           questions = value;
           return std::string();
         }});
    // A short letter of 0 leaves only `--easy` in the help. An empty value name makes `--easy=yes`
    // an error. The newline in the description puts its second line under the first, indented to
    // the description column.
    info.options.push_back(
        {"--easy", 0, "", "easy questions only\n(for new callers)", [this](const std::string&) {
           easy = true;
           return std::string();
         }});
    info.keywords.push_back({"questions", "the file of questions", [this](const std::string& v) {
                               if (v == "none") return std::string("a quiz needs questions");
                               questions = v;
                               return std::string();
                             }});
    // The body greets the caller by the name read from the drop file and then blocks in WaitKey. A
    // test that expects the body to return must therefore have the caller send a key, as
    // CallerAnswers does. `bodyRan` shows whether set-up let the body start at all.
    body = [this] {
      bodyRan = true;
      SendLine("Question one, " + DoorText[CallerName] + ": press a key.");
      WaitKey();
    };
  }

  // Reads a file from the test folder byte for byte, such as the log a run wrote.
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir.Path() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every run uses the fixture's `info` and `body`. Help and version text land in `out`, and
  // errors go to the installed platform's Errors().
  int Run(const std::vector<std::string>& arguments) {
    return RunDoorWithArguments(arguments, info, body, out);
  }
  // The caller answers as soon as the question is asked.
  void CallerAnswers() {
    // The key is sent only once the question has gone out, so WaitKey in the body finds it and the
    // run returns 0.
    sim.WhenSent("press a key.", [](pc::SimPlatform& s) { s.CallerSends("a"); });
  }
  void WriteDoor32(const std::string& name, const std::string& commType,
                   const std::string& handle) {
    // The first line is the comm type and the second the handle. The tests pair "2" with 9 and
    // expect an inherited line on handle 9. "Ada Lovelace" on the sixth line is the caller name
    // the body greets.
    dir.Write(name, commType + "\n" + handle +
                        "\n115200\nKettlecrest BBS\n42\nAda Lovelace\ncountess\n100\n45\n1\n3\n");
  }

  DoorInfo info;
  DoorBody body;
  std::string out;
  // The default holds until the keyword file or the command line replaces it, and the command
  // line's value is the one kept.
  std::string questions = "QUIZ.TXT";
  bool easy = false;
  bool bodyRan = false;
};

TEST_F(QuizDoor, HelpListsTheStandardOptionsAndTheDoorsOwnUnderItsName) {
  // Help and version both return 0 without opening the line or running the body.
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(out.rfind("usage: quiz_door [OPTIONS] --drop-file PATH|--local [QUIZ.CFG]\n"
                      "   or: quiz_door [OPTIONS] QUIZ.CFG\n"
                      "A quiz: one question a day.\n",
                      0),
            0u)
      << out;
  for (const char* line :
       {"  -d, --drop-file PATH", "  -L, --local", "  -l, --log FILE", "  -t, --telnet",
        "  -p, --connect PORT", "  -q, --questions FILE the file of questions\n",
        "  --easy               easy questions only\n                       (for new callers)\n",
        "  -V, --version"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << " is not in:\n" << out;
  }
  // The door's help must not mention the library's own name.
  EXPECT_EQ(out.find("irefox "), std::string::npos) << "the help speaks of the door alone";
  out.clear();
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out, "quiz_door 2.5\n");
  EXPECT_FALSE(bodyRan);
}

TEST_F(QuizDoor, ABadCommandLineGivesExitCode2WithTheDoorsUsage) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--bogus", "-L"}, "quiz_door: unknown option '--bogus'\n"},
      {{"-L", "--questions"}, "quiz_door: option '--questions' needs a value\n"},
      {{"-L", "--easy=yes"}, "quiz_door: option '--easy' takes no value\n"},
      {{"-L", "-q", ""}, "quiz_door: --questions: no file named\n"},
      {{}, "quiz_door: no drop file named (--drop-file PATH, --local or a configuration file)\n"},
  };
  for (const auto& c : cases) {
    // A fresh platform for each case keeps Errors() and LineOpenCount() to that case alone. Every
    // case must fail before any line is opened.
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform use(fresh);
    EXPECT_EQ(RunDoorWithArguments(c.arguments, info, body, out), pc::kExitUsage);
    EXPECT_EQ(fresh.Errors(), c.error +
                                  "usage: quiz_door [OPTIONS] --drop-file PATH|--local "
                                  "[QUIZ.CFG]\n   or: quiz_door [OPTIONS] QUIZ.CFG\n"
                                  "Try 'quiz_door --help' for the options.\n");
    EXPECT_EQ(fresh.LineOpenCount(), 0);
    EXPECT_FALSE(bodyRan);
  }
}

TEST_F(QuizDoor, WithNoConfigurationFileTheDrop32SocketReachesTheLine) {
  WriteDoor32("node3/door32.sys", "2", "9");
  CallerAnswers();
  // `-d` names the drop file directly, so no keyword file is needed. The door's own `-q` and
  // `--easy` mix freely with the library's `-c` and `-d`.
  EXPECT_EQ(Run({"-c", "cp437", "-q", "HARD.TXT", "--easy", "-d", "node3/door32.sys"}), 0);
  EXPECT_TRUE(bodyRan);
  EXPECT_EQ(questions, "HARD.TXT");
  EXPECT_TRUE(easy);
  ASSERT_EQ(sim.LineOpenCount(), 1);
  EXPECT_EQ(sim.LastLineRequest().driver, pc::LineDriver::kInherited);
  EXPECT_EQ(sim.LastLineRequest().handle, 9);
  EXPECT_NE(sim.Sent().find("Question one, Ada Lovelace: press a key."), std::string::npos);
  EXPECT_EQ(DoorLog.leaveReason, "") << "the body returned: back to the BBS";
  EXPECT_FALSE(sim.LineOpen());
}

TEST_F(QuizDoor, TheKeywordFileSetsTheLibrarysKeysAndTheDoorsOwnAndTheCommandLineWins) {
  WriteDoor32("node3/door32.sys", "2", "9");
  // The file checks the parser's rules. Comment lines and blank lines are skipped, and spaces
  // around keys and values are trimmed. "Drop-File" is taken as drop_file, and a '#' inside a
  // value is kept. "QUIZ.CFG" on the command line finds "quiz.cfg", since names are matched
  // without regard to case.
  dir.Write("quiz.cfg",
            "# Quiz door, node 3\n"
            "  Drop-File = node3/door32.sys  \n"
            "\n"
            "log = quiz.log\n"
            "node=3\n"
            "charset = cp437\n"
            "emulation = ascii\n"
            "sysop_name = Sam  Q. Sysop\n"
            "bbs_name = Kettlecrest # the best\n"
            "questions = EASY.TXT\n");
  CallerAnswers();
  EXPECT_EQ(Run({"--questions", "HARD.TXT", "QUIZ.CFG"}), 0);
  EXPECT_TRUE(bodyRan);
  EXPECT_EQ(questions, "HARD.TXT") << "the command line wins over the file";
  // emulation = ascii gives emulation 0.
  EXPECT_EQ(DoorSession.Emulation, 0);
  // The sysop's name is split at its first space, so "Sam  Q. Sysop" becomes "Sam" and "Q. Sysop".
  EXPECT_EQ(CallerInfo.SysopFirstName, "Sam");
  EXPECT_EQ(CallerInfo.SysopLastName, "Q. Sysop");
  EXPECT_EQ(CallerInfo.BbsName, "Kettlecrest # the best");
  EXPECT_EQ(sim.LastLineRequest().handle, 9);
  const std::string log = ReadFile("quiz.log");
  // node = 3 prefixes each log line with "node 3".
  EXPECT_NE(log.find("node 3: start: caller Ada Lovelace"), std::string::npos) << log;
  EXPECT_NE(log.find("node 3: leave: the door ended, time used"), std::string::npos) << log;
}

TEST_F(QuizDoor, AnUnusableKeywordFileIsNamedWithItsLineAndExitCode1) {
  const struct {
    std::string text;
    std::string said;
  } cases[] = {
      {"drop_file = LOCAL\ncolour = red\n", "line 2: unknown key 'colour'"},
      {"# fine\ndrop_file LOCAL\n",
       "line 2: not a setting: 'drop_file LOCAL' (a line is key = value)"},
      {"= LOCAL\n", "line 1: no key before '='"},
      {"charset = ebcdic\n", "line 1: invalid value 'ebcdic' for charset (cp437, utf8 or auto)"},
      {"log =\n", "line 1: no value for log"},
      {"questions = none\n", "line 1: a quiz needs questions"},
      {"node = 1\nNODE = 2\n", "line 2: 'NODE' is set already on line 1"},
      {"telnet = on\n", "no drop_file named (nor --drop-file or --local on the command line)"},
  };
  for (const auto& c : cases) {
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform use(fresh);
    // The file is written as Quiz.Cfg but named quiz.cfg, so each case also checks that the name
    // is found without regard to case. Duplicate keys are matched without case too, as "node" then
    // "NODE" shows.
    dir.Write("Quiz.Cfg", c.text);
    EXPECT_EQ(RunDoorWithArguments({"quiz.cfg"}, info, body, out), pc::kExitBadSetup);
    EXPECT_EQ(fresh.Errors(), "quiz_door: quiz.cfg: " + c.said + "\n") << c.text;
    EXPECT_EQ(fresh.LineOpenCount(), 0);
  }
  EXPECT_FALSE(bodyRan);
  // A keyword file that does not exist is a set-up failure, exit code 1, not a usage error.
  EXPECT_EQ(Run({"missing.cfg"}), pc::kExitBadSetup);
  EXPECT_EQ(sim.Errors(), "quiz_door: missing.cfg: File not found\n");
}

TEST_F(QuizDoor, TheStatusBannerAndTheSysopsMessagesNameTheDoor) {
  // An invalid DOOR_TELNET value stops set-up before the Alt-X scheduled at tick 20 can matter.
  sim.After(20, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
  sim.SetEnvironment("DOOR_TELNET", "sometimes");
  EXPECT_EQ(Run({"--local"}), pc::kExitBadSetup);
  EXPECT_EQ(sim.Errors(), "quiz_door: DOOR_TELNET=sometimes: not auto, on or off\n");

  pc::SimPlatform fresh(dir.Path());
  pc::ScopedPlatform use(fresh);
  fresh.After(20, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
  // Alt-X ends the call through the library, returning 0 without a catch in the body, and the
  // leave reason records the sysop.
  EXPECT_EQ(Run({"--local"}), 0) << "Alt-X ends the call: no catch in the door";
  EXPECT_EQ(DoorText[StatusBanner].rfind(" Daily quiz \xb3 Alt-X Exit", 0), 0u)
      << DoorText[StatusBanner];
  EXPECT_EQ(DoorLog.leaveReason, "sysop: back to the BBS");
}

TEST_F(QuizDoor, ALongTitleLeavesTheMultitaskerTagInItsColumns) {
  info.title = std::string(40, 'T');
  sim.After(20, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
  EXPECT_EQ(Run({"--local"}), 0);
  const std::string row = DoorText[StatusBanner];
  // A 40-character title is cut to 14 characters, so that " (DOS)" still starts at column 73 of
  // the banner row.
  EXPECT_EQ(row.rfind(" " + std::string(14, 'T') + " \xb3 Alt-X Exit", 0), 0u) << row;
  EXPECT_EQ(row.substr(73, 6), " (DOS)") << row;
}

TEST_F(QuizDoor, AnExceptionFromTheBodyIsAnInternalErrorWithExitCode2) {
  // The escape byte in the message is written as \x1B in both the error output and the log, so the
  // raw control sequence never reaches either.
  body = [] { throw std::runtime_error("questions \x1b[2J lost"); };
  EXPECT_EQ(Run({"--local", "--log", "quiz.log"}), pc::kExitInternalError);
  EXPECT_EQ(sim.Errors(), "quiz_door: internal error: questions \\x1B[2J lost\n");
  EXPECT_NE(ReadFile("quiz.log").find("quiz_door: internal error: questions \\x1B[2J lost"),
            std::string::npos);
}

TEST_F(QuizDoor, ScreenFilesComeFromTheScreenFolder) {
  dir.Write("art/Q1.ASC", "[Q1 IN ART]");
  dir.Write("Q1.ASC", "[DECOY]");
  body = [] {
    std::string answer;
    // With `-e ascii` only the .ASC file is wanted, and `--screens art` makes art/Q1.ASC win over
    // the copy in the working folder.
    ShowScreenFile("Q1", "", answer, 1);
  };
  WriteDoor32("door32.sys", "2", "9");
  EXPECT_EQ(Run({"-d", "door32.sys", "-e", "ascii", "--screens", "art"}), 0);
  EXPECT_NE(sim.Sent().find("[Q1 IN ART]"), std::string::npos);
  EXPECT_EQ(sim.Sent().find("[DECOY]"), std::string::npos);
  // The door's own default folder, checked like the sysop's.
  info.screenFolder = "pictures";
  pc::SimPlatform fresh(dir.Path());
  pc::ScopedPlatform use(fresh);
  // A default screen folder from `info` that does not exist is refused at set-up with exit code 1,
  // just as `--screens` would be.
  EXPECT_EQ(Run({"--local"}), pc::kExitBadSetup);
  EXPECT_EQ(fresh.Errors(), "quiz_door: the screen folder pictures: not a folder\n");
}

}  // namespace
}  // namespace wirefox
