// Fresh state between calls in one process: after a call, ResetStartupRecords and
// ResetGameRecords give every shared record the value a fresh process has, close what the call
// left open without writing anything, and a second call then runs exactly as the first did.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_random.h"
#include "game/game_script.h"
#include "game/game_state.h"
#include "tests/support/call_fixture.h"
#include "tests/support/game_fixture.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/fresh_state.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/event_timer.h"
#include "wirefox/main/program.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/process_signals.h"

namespace wirefox {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every shared record compared with a freshly made one; `when` names the moment in a failure.
void ExpectFreshRecords(const char* when) {
  SCOPED_TRACE(when);
  EXPECT_TRUE(DoorState == DoorStateTable{});
  EXPECT_TRUE(DoorText == DoorTextTable{});
  EXPECT_TRUE(DoorSession == DoorSessionRecord{});
  for (const std::string* fixed : {&Bel, &Crlf, &Nul, &FormFeed, &Backspace, &RubOut})
    EXPECT_TRUE(fixed->empty());
  EXPECT_FALSE(DoorLog.file.IsOpen());
  EXPECT_EQ(DoorLog.file.Path(), "");
  EXPECT_EQ(DoorLog.node, "-");
  EXPECT_EQ(DoorLog.leaveReason, "");
  EXPECT_TRUE(CallerLine == SerialLine{});
  EXPECT_TRUE(ConsoleState == ConsoleStateRecord{});
  for (const std::string* key :
       {&KeyUp, &KeyDown, &KeyRight, &KeyLeft, &KeyHome, &KeyEnd, &KeyDelete, &KeyEsc})
    EXPECT_TRUE(key->empty());
  EXPECT_EQ(VideoAdapterType(), 7);  // detected anew: the code a test set is gone
  EXPECT_TRUE(CallerInfo == CallerInfoRecord{});
  for (const std::string* ansi : {&AnsiReset, &AnsiBlink, &AnsiBold, &AnsiRed, &AnsiGreen,
                                  &AnsiYellow, &AnsiMagenta, &AnsiCyan, &AnsiWhite, &AnsiBlackBack})
    EXPECT_TRUE(ansi->empty());
  EXPECT_TRUE(EventTimer == EventTimerRecord{});
  EXPECT_TRUE(GameState == GameStateRecord{});
  EXPECT_TRUE(EscWatch == EscWatchRecord{});
  EXPECT_TRUE(GameRandom == GameRandomRecord{});
}

class FreshStateTest : public test::GameTest {
 protected:
  // The game for a UTF-8 caller with graphics, logged: the sysop chats (the caller types in it),
  // then sends the caller back with Alt-X. The exit code.
  int ChatThenAltX(pc::SimPlatform& platform) {
    platform.After(60, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanC)); });
    platform.After(120, [](pc::SimPlatform& s) { s.CallerSends("hi \xc3\xa9"); });
    platform.After(160, [](pc::SimPlatform& s) { s.PressKeys("ok\x1b"); });
    platform.After(220, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
    std::string out;
    return RunProgramWithArguments({"--log", "wirefox.log", "--node", "4", "--charset", "utf8",
                                    "--emulation", "ansi", "wirefox.cfg"},
                                   out);
  }
};

// The records after a whole call (log, UTF-8 line, chat, colours, Alt-X) are those of a fresh
// process once reset, and the reset writes nothing: not to the log, not to the caller, and it
// asks the platform for nothing.
TEST_F(FreshStateTest, AfterACallEveryRecordIsAsAFreshProcessHasIt) {
  Configure(true);
  Replies(test::OpeningReplies());
  SetVideoAdapterTypeForTesting(1);
  ASSERT_EQ(ChatThenAltX(sim), 0);

  // The call did leave its marks (else the comparisons below would prove nothing).
  EXPECT_NE(sim.Sent().find("Chat Mode"), std::string::npos);
  EXPECT_EQ(DoorState[SysopIntervened], 1);
  EXPECT_EQ(DoorSession.CallerCharset, 1);
  EXPECT_EQ(DoorLog.node, "4");
  EXPECT_FALSE(DoorLog.leaveReason.empty());
  EXPECT_FALSE(AnsiRed.empty());
  EXPECT_FALSE(KeyUp.empty());
  EXPECT_FALSE(Crlf.empty());
  EXPECT_NE(CallerInfo.CallerName, "");
  EXPECT_FALSE(DoorText[CallerName].empty());
  EXPECT_NE(GameRandom.state, 0u);
  EXPECT_FALSE(ConsoleState == ConsoleStateRecord{});

  const std::string log = ReadFile(dir.Path() + "/wirefox.log");
  ASSERT_NE(log.find("node 4: leave: sysop"), std::string::npos) << log;
  const std::size_t sent = sim.Sent().size();
  const int closes = sim.LineCloseCount();

  ResetStartupRecords();
  ResetGameRecords();

  ExpectFreshRecords("after the reset");
  EXPECT_EQ(ReadFile(dir.Path() + "/wirefox.log"), log);
  EXPECT_EQ(sim.Sent().size(), sent);
  EXPECT_EQ(sim.LineCloseCount(), closes);
}

// A call cut off while everything is open (the log, the caller's line with a UTF-8 character half
// received, the console inside an escape sequence): the reset closes the log as it is and forgets
// the line without a byte to anyone, and needs no platform; the platform still gives its line
// back itself.
TEST_F(FreshStateTest, WhatACallLeftOpenIsClosedWithoutAWord) {
  {
    pc::SimPlatform platform(dir.Path());
    pc::ScopedPlatform use(platform);
    std::string error;
    ASSERT_TRUE(OpenDoorLog(dir.Path() + "/open.log", error)) << error;
    DoorLog.node = "2";
    LogEvent("call under way");
    SetFixedStrings();
    SetKeyStrings();
    DoorSession.CallerCharset = 1;
    std::int16_t irq = 0;
    ASSERT_TRUE(CallerLine.Open(1, irq, 8, 'N', 0, 0, 1).ok);
    platform.CallerSends("\xc3");  // the first byte of a character
    EXPECT_EQ(CallerLine.CharWaiting(), 0);
    ConsolePutText("\x1b[3");  // a sequence begun
    SetLeaveReason("cut off");
    ASSERT_TRUE(CallerLine.IsOpen());
    ASSERT_TRUE(DoorLog.file.IsOpen());

    const std::size_t sent = platform.Sent().size();
    ResetDoorLibrary();  // while that platform is still there: it is asked for nothing
    EXPECT_EQ(platform.Sent().size(), sent);
    EXPECT_EQ(platform.LineCloseCount(), 0);
    EXPECT_TRUE(platform.LineOpen());
  }
  ResetStartupRecords();  // and with another platform installed, twice over: no harm
  ExpectFreshRecords("after the reset");
  const std::string log = ReadFile(dir.Path() + "/open.log");
  EXPECT_EQ(log.substr(log.find("node")), "node 2: call under way\n");
}

// Two calls in one process, each on a platform of its own starting at the same moment: with the
// records reset between them, the second sends the caller and writes the log byte for byte as
// the first did.
TEST_F(FreshStateTest, ASecondCallInTheProcessRunsAsTheFirstDid) {
  std::vector<std::string> sent;
  std::vector<std::string> logs;
  for (int call = 0; call < 2; ++call) {
    pc::SimPlatform platform(dir.Path());
    pc::ScopedPlatform use(platform);
    ResetStartupRecords();
    ResetGameRecords();
    dir.Write("wirefox.log", "");
    Configure(true);
    EXPECT_EQ(ChatThenAltX(platform), 0) << "call " << call;
    sent.push_back(platform.Sent());
    logs.push_back(ReadFile(dir.Path() + "/wirefox.log"));
  }
  EXPECT_NE(sent[0].find("Chat Mode"), std::string::npos);
  EXPECT_TRUE(sent[0] == sent[1]) << "the second call's output differs from the first's";
  EXPECT_EQ(logs[0], logs[1]);
}

}  // namespace
}  // namespace wirefox
