// The door's command line: options before the configuration's name, the name as the rest of the
// tail, and the messages and exit codes of a command line that cannot be read.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/sim_fixture.h"
#include "wirefox/main/command_line.h"
#include "wirefox/main/program.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {
namespace {

// A command line that must parse without an error, and what each option must come out as. The
// fields are filled by position in aggregate initialisation, so a case that sets a later field,
// such as screens or local, must spell out every nullopt before it. Any field a case leaves out
// must stay unset in the parse.
struct GoodLine {
  const char* label;
  std::vector<std::string> arguments;
  std::string tail;
  std::optional<std::string> dropFile = std::nullopt;
  std::optional<EmulationChoice> emulation = std::nullopt;
  std::optional<std::int16_t> charset = std::nullopt;
  std::optional<std::int16_t> telnet = std::nullopt;
  std::optional<std::string> log = std::nullopt;
  std::optional<std::string> node = std::nullopt;
  std::optional<std::string> screens = std::nullopt;
  // Set by -L or --local; the cases show that it lets the tail be empty.
  bool local = false;
};

// The values map to numbers as the cases show: for --charset, cp437 gives 0, utf8 gives 1 and auto
// gives 2; for --telnet, on gives 1 and off gives 2. An empty tail passes here only beside a drop
// file or -L; the bad lines reject one otherwise.
const GoodLine kGoodLines[] = {
    // Without options the tail is read as it always was: every argument, joined by blanks.
    {"TailOnly", {"node1.cfg"}, "node1.cfg"},
    {"TailOfSeveralWords", {"my", "door", "file.cfg"}, "my door file.cfg"},
    {"OptionsWithSeparateValues",
     {"--drop-file", "/bbs/node3/door32.sys", "--emulation", "ansi", "--charset", "utf8",
      "--telnet", "off", "--log", "/var/log/wirefox.log", "--node", "3", "wirefox.cfg"},
     "wirefox.cfg",
     "/bbs/node3/door32.sys",
     EmulationChoice::kAnsi,
     1,
     2,
     "/var/log/wirefox.log",
     "3"},
    {"ScreensFolder",
     {"--screens=/usr/share/wirefox", "wirefox.cfg"},
     "wirefox.cfg",
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     "/usr/share/wirefox"},
    {"OptionsWithEquals",
     {"--drop-file=LOCAL", "--emulation=avatar", "--charset=auto", "--telnet=on", "x.cfg"},
     "x.cfg",
     "LOCAL",
     EmulationChoice::kAvatar,
     2,
     1},
    {"TheLastOfARepeatedOptionWins",
     {"--emulation", "ansi", "--emulation", "ascii", "x.cfg"},
     "x.cfg",
     std::nullopt,
     EmulationChoice::kAscii},
    // Options end at the configuration's name: what follows is part of the name.
    {"OptionsAfterTheNameBelongToIt", {"x.cfg", "--telnet", "on"}, "x.cfg --telnet on"},
    {"DoubleDashEndsTheOptions",
     {"--charset", "cp437", "--", "-odd.cfg"},
     "-odd.cfg",
     std::nullopt,
     std::nullopt,
     0},
    {"ALoneDashIsAName", {"-"}, "-"},
    // The short forms, as a BBS whose command line is short would be given them; with the drop
    // file on the command line no configuration file is needed.
    {"ShortFormsWithSeparateValues",
     {"-d", "/bbs/node3/door32.sys", "-e", "ansi", "-c", "utf8", "-t", "off", "-l", "w.log", "-n",
      "3", "-s", "art"},
     "",
     "/bbs/node3/door32.sys",
     EmulationChoice::kAnsi,
     1,
     2,
     "w.log",
     "3",
     "art"},
    {"ShortFormsWithJoinedValues",
     {"-d/bbs/node3/DOOR.SYS", "-n3", "-lw.log", "x.cfg"},
     "x.cfg",
     "/bbs/node3/DOOR.SYS",
     std::nullopt,
     std::nullopt,
     std::nullopt,
     "w.log",
     "3"},
    {"LocalNeedsNoConfiguration",
     {"-L"},
     "",
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     true},
    {"LocalWithADropFile",
     {"--local", "--drop-file", "DOOR.SYS", "x.cfg"},
     "x.cfg",
     "DOOR.SYS",
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     true},
};

// Shown by their labels in test lists (their bytes hold pointers, different in every run).
void PrintTo(const GoodLine& c, std::ostream* out) {
  *out << c.label;
}

// Runs one test per entry of kGoodLines, each named by its label.
class CommandLineGood : public ::testing::TestWithParam<GoodLine> {};

// Every field is compared, unset ones included, so a parse that also fills an option the case did
// not give fails too. Neither help nor version may be set by these lines.
TEST_P(CommandLineGood, FillsTheOptionsAndTheTail) {
  const GoodLine& c = GetParam();
  const ParsedCommandLine parsed = ParseCommandLine(c.arguments);
  // ASSERT rather than EXPECT: once the parse has failed, its options are not worth comparing.
  ASSERT_EQ(parsed.error, "");
  const ProgramOptions& o = parsed.options;
  EXPECT_EQ(o.commandTail, c.tail);
  EXPECT_EQ(o.dropFile, c.dropFile);
  EXPECT_EQ(o.emulation, c.emulation);
  EXPECT_EQ(o.charset, c.charset);
  EXPECT_EQ(o.telnet, c.telnet);
  EXPECT_EQ(o.logFile, c.log);
  EXPECT_EQ(o.node, c.node);
  EXPECT_EQ(o.screenFolder, c.screens);
  EXPECT_EQ(o.local, c.local);
  EXPECT_FALSE(o.help);
  EXPECT_FALSE(o.version);
}

// Google Test requires each generated name to be unique and made only of letters, digits and
// underscores, so every label must follow that rule.
INSTANTIATE_TEST_SUITE_P(Lines, CommandLineGood, ::testing::ValuesIn(kGoodLines),
                         [](const auto& info) { return std::string(info.param.label); });

// A command line that must fail. The error is the parser's exact text, without the "wirefox: "
// prefix that the program adds when it prints it.
struct BadLine {
  const char* label;
  std::vector<std::string> arguments;
  std::string error;
};

// Messages name the option as it was typed: a short option is reported as -l or -t. An unknown
// option given with =value is reported without its value. An empty argument list fails the same
// way as a missing configuration.
const BadLine kBadLines[] = {
    {"UnknownOption", {"--colour", "x.cfg"}, "unknown option '--colour'"},
    {"UnknownOptionWithValue", {"--colour=red", "x.cfg"}, "unknown option '--colour'"},
    {"UnknownShortOption", {"-x", "x.cfg"}, "unknown option '-x'"},
    {"MissingValue", {"--drop-file"}, "option '--drop-file' needs a value"},
    {"EmptyValue", {"--log=", "x.cfg"}, "empty value for --log"},
    {"EmptyScreens", {"--screens", "", "x.cfg"}, "empty value for --screens"},
    {"BadEmulation",
     {"--emulation", "rip", "x.cfg"},
     "invalid value 'rip' for --emulation (ascii, ansi or avatar)"},
    {"BadCharset",
     {"--charset=latin1", "x.cfg"},
     "invalid value 'latin1' for --charset (cp437, utf8 or auto)"},
    {"BadTelnet",
     {"--telnet", "yes", "x.cfg"},
     "invalid value 'yes' for --telnet (auto, on or off)"},
    {"ValuesAreCaseSensitive",
     {"--telnet", "OFF", "x.cfg"},
     "invalid value 'OFF' for --telnet (auto, on or off)"},
    {"NoConfiguration", {"--telnet", "off"}, "no configuration file named"},
    {"NoConfigurationNorDropFile", {"-n", "3", "-l", "w.log"}, "no configuration file named"},
    {"ShortMissingValue", {"-d"}, "option '-d' needs a value"},
    {"ShortEmptyValue", {"-l", "", "x.cfg"}, "empty value for -l"},
    {"ShortBadValue", {"-tyes", "x.cfg"}, "invalid value 'yes' for -t (auto, on or off)"},
    {"NothingAtAll", {}, "no configuration file named"},
};

// As for GoodLine, the case is shown by its label alone.
void PrintTo(const BadLine& c, std::ostream* out) {
  *out << c.label;
}

class CommandLineBad : public ::testing::TestWithParam<BadLine> {};

// Only the message is compared; whatever options were filled before the failure are ignored.
TEST_P(CommandLineBad, NamesWhatIsWrong) {
  const BadLine& c = GetParam();
  EXPECT_EQ(ParseCommandLine(c.arguments).error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineBad, ::testing::ValuesIn(kBadLines),
                         [](const auto& info) { return std::string(info.param.label); });

// --connect takes a TCP port number and nothing else: the door only ever connects to 127.0.0.1.
TEST(CommandLineConnect, TakesAPortNumber) {
  // The port is checked only where error is empty.
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::int32_t> port;
    std::string error;
  };
  // The message's suffix, the same for every rejected value: 0, 65536, a host with a port and a
  // negative number all fail alike.
  const std::string bad = " for --connect (a TCP port number, 1 to 65535)";
  // The first case uses the short form -p with a drop file, so it needs no configuration's name.
  const Case cases[] = {
      {{"-p", "4321", "-d", "door32.sys"}, 4321, ""},
      {{"--connect=65535", "x.cfg"}, 65535, ""},
      {{"--connect", "0", "x.cfg"}, std::nullopt, "invalid value '0'" + bad},
      {{"--connect", "65536", "x.cfg"}, std::nullopt, "invalid value '65536'" + bad},
      {{"--connect", "host:23", "x.cfg"}, std::nullopt, "invalid value 'host:23'" + bad},
      {{"--connect", "-1", "x.cfg"}, std::nullopt, "invalid value '-1'" + bad},
  };
  // Every case has at least two arguments, so arguments[1] is always in range; it labels a
  // failure.
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.error, c.error) << c.arguments[1];
    // A failed parse leaves connectPort unchecked.
    if (c.error.empty()) {
      EXPECT_EQ(parsed.options.connectPort, c.port);
    }
  }
}

using ProgramArguments = test::SimTest;

// The parse fails before anything else runs. Standard output stays empty, nothing is sent to a
// caller and the line is never opened. The error stream holds the one-line message, the usage text
// and a hint.
TEST_F(ProgramArguments, ABadCommandLineGivesOneLineTheUsageAndExitCode2) {
  std::string out;
  EXPECT_EQ(RunProgramWithArguments({"--bogus", "wirefox.cfg"}, out), pc::kExitUsage);
  EXPECT_EQ(out, "");
  EXPECT_EQ(sim.Errors(), "wirefox: unknown option '--bogus'\n" + UsageText() +
                              "Try 'wirefox --help' for the options.\n");
  EXPECT_EQ(sim.Sent(), "");
  EXPECT_EQ(sim.LineOpenCount(), 0);
}

// Help and version both return 0 and print to standard output.
TEST_F(ProgramArguments, HelpAndVersionGoToStandardOutputAndEndAtOnce) {
  std::string out;
  EXPECT_EQ(RunProgramWithArguments({"--help"}, out), 0);
  // rfind(x, 0) == 0 is a starts-with test: the help begins with the usage text.
  EXPECT_EQ(out.rfind(UsageText(), 0), 0u);
  // Each option must be listed with its short and long spellings together, in this form.
  for (const char* option : {"-d, --drop-file", "-L, --local", "-e, --emulation", "-c, --charset",
                             "-t, --telnet", "-l, --log", "-n, --node", "-s, --screens",
                             "-p, --connect", "-h, --help", "-V, --version"}) {
    EXPECT_NE(out.find(option), std::string::npos) << option << " is not in the help";
  }
  // Cleared so that the version check sees only what --version printed.
  out.clear();
  // --version wins over a configuration that does not exist: nothing is read.
  EXPECT_EQ(RunProgramWithArguments({"--version", "missing.cfg"}, out), 0);
  // The version line begins with the program's name and a blank.
  EXPECT_EQ(out.rfind("wirefox ", 0), 0u);
  // A configuration that does not exist writes nothing to the error stream, because it is never
  // opened.
  EXPECT_EQ(sim.Errors(), "");
}

}  // namespace
}  // namespace wirefox
