// The hello door's calls, whole, in virtual time.
#include "hello_door.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door_test.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"

namespace {

using namespace wirefox;

class HelloDoor : public example::DoorTest {
 protected:
  // The files the BBS and the door leave in the door's folder, for a caller with `graphics`.
  void Install(std::string_view graphics = "GR", int minutes = 60) {
    example::WriteConfig(dir, "HELLO.CFG", "DOOR.SYS");
    example::WriteDoorSys(dir, graphics, minutes);
    dir.CopyIn(HELLO_SCREENS "/HELLO.ANS");
    dir.CopyIn(HELLO_SCREENS "/HELLO.ASC");
  }
  // The caller types `keys` once the question has been sent.
  void AnswerWith(std::string keys) {
    sim.WhenSent(std::string(hello::kQuestion), [keys](pc::SimPlatform& s) {
      s.After(5, [keys](pc::SimPlatform& t) { t.CallerSends(keys); });
    });
  }
  std::size_t Where(std::string_view text) const { return sim.Sent().find(text); }
};

const std::string kBoxTop = "\xC9" + std::string(59, '\xCD') + "\xBB";

TEST_F(HelloDoor, AWholeCallFromTheScreenToTheBoxAndBackToTheBbs) {
  Install();
  AnswerWith("To sya\b\bay hello\r");  // a typo, mended with Backspace
  EXPECT_EQ(hello::RunHelloDoor({"HELLO.CFG"}), 0);

  const std::size_t screen = Where(dir.Read("HELLO.ANS"));
  const std::size_t question = Where(hello::kQuestion);
  const std::size_t mended = Where("To sya\b \b\b \bay hello");  // echoed, erased, retyped
  const std::size_t box = Where(kBoxTop);
  const std::size_t reply = Where("You said: To say hello");
  const std::size_t goodbye = Where("Goodbye, Jane Doe!");
  ASSERT_NE(screen, std::string::npos) << "the ANSI screen, every byte as it stands";
  ASSERT_NE(question, std::string::npos);
  ASSERT_NE(mended, std::string::npos);
  ASSERT_NE(box, std::string::npos);
  ASSERT_NE(reply, std::string::npos);
  ASSERT_NE(goodbye, std::string::npos);
  EXPECT_LT(screen, question);
  EXPECT_LT(question, mended);
  EXPECT_LT(mended, box);
  EXPECT_LT(box, reply) << "the answer is written inside the box";
  EXPECT_LT(reply, goodbye);
  // The sysop's console mirrors the caller's screen: the answer stands inside the frame.
  EXPECT_EQ(sim.RowText(16).substr(9, 36), "\xBA You said: To say hello            ");
  EXPECT_EQ(sim.RowText(14).substr(9, 3), "\xC9\xCD\xCD");

  EXPECT_EQ(DoorLog.leaveReason, "hello: answered");
  EXPECT_FALSE(sim.LineOpen());
  EXPECT_EQ(sim.LineCloseCount(), 1);
}

TEST_F(HelloDoor, APlainTextCallerGetsTheAscScreenAndTheAnswerWithoutABox) {
  Install("NG");
  AnswerWith("\r");  // no answer at all
  EXPECT_EQ(hello::RunHelloDoor({"HELLO.CFG"}), 0);
  EXPECT_TRUE(SentContains(dir.Read("HELLO.ASC")));
  EXPECT_TRUE(SentContains("Nothing at all? Fair enough.\r\n"));
  // The editor puts the cursor back to the start of its field with ESC [ 40 D whatever the
  // emulation; nothing else may be an escape sequence.
  std::string sent = sim.Sent();
  for (std::size_t at; (at = sent.find("\x1b[40D")) != std::string::npos;)
    sent.erase(at, 5);
  EXPECT_EQ(sent.find('\x1b'), std::string::npos) << "no other escape sequence for plain text";
  EXPECT_EQ(sim.Sent().find('\xC9'), std::string::npos) << "no frame";
}

TEST_F(HelloDoor, ControlBytesTypedIntoTheAnswerAreNotSentBackAsControls) {
  Install();
  AnswerWith(
      "a\x0c"
      "b\x07\r");  // form feed and bell are ordinary keys to the editor
  EXPECT_EQ(hello::RunHelloDoor({"HELLO.CFG"}), 0);
  EXPECT_TRUE(SentContains("You said: a?b?"));
}

// How a call can end while the door waits at the question. The door has nothing of its own to
// do for any of them: the library ends the call, and the door still leaves with 0, the line
// given back, and no box drawn.
struct Ending {
  const char* name;
  int minutes;                                       // left on the caller's account
  std::function<void(pc::SimPlatform&)> atQuestion;  // what happens once the question is asked
  const char* leaveReason;
  DoorTextEntry toldCaller;  // the text the caller gets; 0 for none
  std::uint64_t endsWithin;  // ticks from the start
};

void PrintTo(const Ending& e, std::ostream* out) {
  *out << e.name;
}

const Ending kEndings[] = {
    {"CarrierLost", 60,
     [](pc::SimPlatform& s) { s.After(30, [](pc::SimPlatform& t) { t.SetCarrier(false); }); },
     "lost carrier", DoorTextEntry{}, 100},
    // The caller has one minute: the clock ends the call during the wait for the answer.
    {"TimeUsedUp", 1, [](pc::SimPlatform&) {}, "time limit", ExpiredText, 70 * 18},
    // The caller types a little and then nothing: warned, then hung up after five idle minutes.
    {"IdleCaller", 60, [](pc::SimPlatform& s) { s.CallerSends("zz"); }, "inactivity time-out",
     IdleHangupText, 310 * 19},
};

class HelloDoorEndings : public HelloDoor, public ::testing::WithParamInterface<Ending> {};

TEST_P(HelloDoorEndings, EndCleanlyWhileTheDoorWaitsAtTheQuestion) {
  const Ending& e = GetParam();
  Install("GR", e.minutes);
  sim.WhenSent(std::string(hello::kQuestion), e.atQuestion);
  EXPECT_EQ(hello::RunHelloDoor({"HELLO.CFG"}), 0);
  EXPECT_EQ(DoorLog.leaveReason, e.leaveReason);
  EXPECT_TRUE(SentContains(hello::kQuestion));
  EXPECT_FALSE(SentContains(kBoxTop)) << "the door never got its answer";
  EXPECT_FALSE(SentContains("Goodbye"));
  if (e.toldCaller != DoorTextEntry{}) {
    ASSERT_FALSE(DoorText[e.toldCaller].empty());
    EXPECT_TRUE(SentContains(DoorText[e.toldCaller]));
  }
  EXPECT_LT(sim.Elapsed(), e.endsWithin);
  EXPECT_FALSE(sim.LineOpen());
  EXPECT_EQ(sim.LineCloseCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(AtTheQuestion, HelloDoorEndings, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelloDoor, AMissingDropFileEndsTheDoorBeforeAnyLineIsOpened) {
  example::WriteConfig(dir, "HELLO.CFG", "DOOR.SYS");  // and no DOOR.SYS
  EXPECT_EQ(hello::RunHelloDoor({"HELLO.CFG"}), 1);
  EXPECT_NE(sim.Errors().find("DOOR.SYS"), std::string::npos) << sim.Errors();
  EXPECT_EQ(sim.LineOpenCount(), 0);
}

}  // namespace
