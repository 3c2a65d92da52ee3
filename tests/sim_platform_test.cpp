/*
 * Checks the simulated PC platform the other tests run on. Time advances only at Wait, and
 * scripted events fire at their tick in the order they were given. Triggers fire on text sent
 * across several sends, and carrier, DTR and queued output are recorded in time. A spin guard and
 * a time limit end runaway loops, and environment lookups and interactive programs are stubbed.
 */
#include <gtest/gtest.h>

#include "tests/support/sim_fixture.h"
#include "wirefox/pc/clock.h"

namespace wirefox {
namespace {

using SimulatedPlatform = test::SimTest;

TEST_F(SimulatedPlatform, TimeMovesOnlyWhenTheDoorWaits) {
  sim.SetTimeOfDay(12, 0, 0);
  const std::uint32_t start = BiosTicks();
  EXPECT_EQ(BiosTicks(), start);
  // Each Wait moves the BIOS tick count, Elapsed and the wait count on by exactly one, while reads
  // between waits leave the clock where it was.
  sim.Wait();
  EXPECT_EQ(BiosTicks(), start + 1);
  EXPECT_EQ(sim.Elapsed(), 1u);
  EXPECT_EQ(sim.Waits(), 1u);
}

TEST_F(SimulatedPlatform, ScriptedInputArrivesAtItsMoment) {
  pc::LineRequest request;
  request.port = 1;
  std::string error;
  ASSERT_TRUE(sim.OpenLine(request, error));
  // Events scheduled for the same tick run in the order they were added, so the Alt-X key lands in
  // the buffer before 'q'.
  sim.At(3, [](pc::SimPlatform& s) { s.CallerSends("ab"); });
  sim.At(5, [](pc::SimPlatform& s) { s.PressKey(pc::KeyStroke{0, 0x2d, true}); });  // Alt-X
  sim.At(5, [](pc::SimPlatform& s) { s.PressKeys("q"); });  // same moment: given order
  sim.At(7, [](pc::SimPlatform& s) { s.SetCarrier(false); });

  std::string caller;
  std::vector<pc::KeyStroke> keys;
  bool altSeen = false;
  // The loop runs until the carrier drop scheduled for tick 7, so Elapsed ends at 7.
  while (sim.LineCarrier()) {
    while (sim.LineCharWaiting())
      caller.push_back(static_cast<char>(sim.LineReadChar()));
    if (sim.AltHeld()) altSeen = true;
    while (auto key = sim.TakeKey())
      keys.push_back(*key);
    // The bytes sent at tick 3 have already been read by the pass at tick 4.
    if (sim.Elapsed() == 4) {
      EXPECT_EQ(caller, "ab");
    }
    sim.Wait();
  }
  EXPECT_EQ(caller, "ab");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], (pc::KeyStroke{0, 0x2d, true}));
  EXPECT_EQ(keys[1], (pc::KeyStroke{'q', 0, false}));
  EXPECT_TRUE(altSeen);  // Alt is held while an Alt key is at the head of the buffer
  EXPECT_FALSE(sim.AltHeld());
  EXPECT_EQ(sim.Elapsed(), 7u);
}

TEST_F(SimulatedPlatform, ReactsToWhatTheDoorSent) {
  pc::LineRequest request;
  request.port = 2;
  std::string error;
  ASSERT_TRUE(sim.OpenLine(request, error));
  // The trigger matches text across separate sends and fires once. "secret\r" adds 7 waiting
  // bytes.
  sim.WhenSent("Password: ", [](pc::SimPlatform& s) { s.CallerSends("secret\r"); });
  sim.LineSend("Pass", false);
  EXPECT_EQ(sim.PendingCallerBytes(), 0u);
  sim.LineSend("word: ", false);  // the prompt arrives split over two sends
  EXPECT_EQ(sim.PendingCallerBytes(), 7u);
  sim.LineSend("Password: ", false);  // a trigger acts once
  EXPECT_EQ(sim.PendingCallerBytes(), 7u);
  EXPECT_EQ(sim.Sent(), "Password: Password: ");
}

TEST_F(SimulatedPlatform, DropsSendsWithoutCarrierWhenAskedTo) {
  pc::LineRequest request;
  request.port = 1;
  std::string error;
  ASSERT_TRUE(sim.OpenLine(request, error));
  sim.SetCarrier(false);
  // A true second argument drops the send while the carrier is missing, and false still records
  // it.
  sim.LineSend("lost", true);
  sim.LineSend("kept", false);
  EXPECT_EQ(sim.Sent(), "kept");
  sim.CloseLine();
  // After CloseLine, sends are ignored and the close is counted once.
  sim.LineSend("closed", false);
  EXPECT_EQ(sim.Sent(), "kept");
  EXPECT_EQ(sim.LineCloseCount(), 1);
}

TEST_F(SimulatedPlatform, ModelsALineThatRefusesOutput) {
  pc::LineRequest request;
  request.port = 1;
  std::string error;
  ASSERT_TRUE(sim.OpenLine(request, error));
  bool triggered = false;
  sim.WhenSent("xyz", [&](pc::SimPlatform&) { triggered = true; });
  // While the line refuses output, sends queue up (6 bytes here), and triggers wait until their
  // text actually goes out.
  sim.SetLineAccepting(false);
  sim.LineSend("abc", false);
  sim.LineSend("xyz", false);
  EXPECT_EQ(sim.Sent(), "");
  EXPECT_EQ(sim.LineOutputQueued(), 6u);
  // LetLineTake hands over exactly two queued bytes at once, without a Wait, and a Wait on its own
  // moves nothing while the line still refuses.
  sim.LetLineTake(2);  // a caller who reads a little
  EXPECT_EQ(sim.Sent(), "ab");
  sim.Wait();
  EXPECT_EQ(sim.Sent(), "ab");
  EXPECT_FALSE(triggered);
  sim.After(1, [](pc::SimPlatform& s) { s.SetLineAccepting(true); });
  sim.Wait();  // the queue goes out, in order, at the wait the line takes it again
  EXPECT_EQ(sim.Sent(), "abcxyz");
  EXPECT_TRUE(triggered);
  EXPECT_EQ(sim.LineOutputQueued(), 0u);

  sim.SetLineAccepting(false);
  sim.LineSend("dropped", false);
  // Purging discards the queued "dropped", and a send after the purge is cleared by CloseLine, so
  // accepting again sends nothing new.
  sim.LinePurgeOutput();
  sim.LineSend("closed", false);
  sim.CloseLine();
  EXPECT_EQ(sim.LineOutputQueued(), 0u);
  sim.SetLineAccepting(true);
  EXPECT_EQ(sim.Sent(), "abcxyz");
}

TEST_F(SimulatedPlatform, RecordsDtrChangesInTime) {
  // After counts from now: DTR goes low at tick 2 and high at tick 57, so the two recorded changes
  // are 55 ticks apart and DTR ends high.
  sim.After(2, [](pc::SimPlatform& s) { s.LineSetDtr(false); });
  sim.After(57, [](pc::SimPlatform& s) { s.LineSetDtr(true); });
  for (int i = 0; i < 60; ++i)
    sim.Wait();
  ASSERT_EQ(sim.DtrChanges().size(), 2u);
  EXPECT_EQ(sim.DtrChanges()[1].first - sim.DtrChanges()[0].first, 55u);
  EXPECT_TRUE(sim.Dtr());
}

TEST_F(SimulatedPlatform, FailsASpinLoop) {
  // With a limit of 3000, polling for keys without ever waiting or writing output raises
  // SpinDetected.
  sim.SetSpinLimit(3000);
  // Polling for input without ever waiting is what a busy loop does.
  EXPECT_THROW(
      {
        for (;;)
          (void)sim.PeekKey();
      },
      pc::SpinDetected);
}

TEST_F(SimulatedPlatform, AllowsPollingThatWaitsOrProducesOutput) {
  // The limit is only 100, yet a Wait every 50 polls, or a cursor placement on each pass, keeps
  // the guard from firing.
  sim.SetSpinLimit(100);
  for (int i = 0; i < 10000; ++i) {
    (void)sim.PeekKey();
    (void)sim.Ticks();
    if (i % 50 == 49) sim.Wait();
  }
  for (int i = 0; i < 10000; ++i) {
    (void)sim.LineCharWaiting();
    sim.SetCursor(1, 1);  // every text written places the cursor: that is progress
  }
  SUCCEED();
}

TEST_F(SimulatedPlatform, EndsARunThatWouldWaitForEver) {
  // Waiting past the 1000-tick limit raises SimulatedTimeExhausted, and Elapsed stops at exactly
  // the limit.
  sim.SetTimeLimit(1000);
  EXPECT_THROW(
      {
        for (;;)
          sim.Wait();
      },
      pc::SimulatedTimeExhausted);
  EXPECT_EQ(sim.Elapsed(), 1000u);
}

TEST_F(SimulatedPlatform, ProvidesEnvironmentAndInteractivePrograms) {
  sim.SetEnvironment("COMSPEC", "/bin/sh");
  EXPECT_EQ(sim.Environment("COMSPEC"), "/bin/sh");
  EXPECT_EQ(sim.Environment("SHELL"), std::nullopt);
  // The stub runs in place of starting a program: its return value and error text come back from
  // RunInteractive, and the command is recorded in ProgramsRun.
  sim.OnRunInteractive([](const std::string&, std::string& error) {
    error = "cannot start /bin/sh: No such file or directory";
    return -1;
  });
  std::string error;
  EXPECT_EQ(sim.RunInteractive("/bin/sh", error), -1);
  EXPECT_EQ(sim.ProgramsRun(), std::vector<std::string>{"/bin/sh"});
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace wirefox
