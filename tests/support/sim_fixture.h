// A test on the simulated platform, with a scratch directory as the door's working directory.
// Every test starts with the shared records of start-up and of the library as a fresh process has
// them, and with no signal pending, whether it runs in a process of its own
// (gtest_discover_tests) or after others in one (the binary run whole, --gtest_shuffle).
#pragma once

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "wirefox/main/door_state.h"
#include "wirefox/pc/process_signals.h"
#include "wirefox/pc/sim_platform.h"

namespace wirefox::test {

class SimTest : public ::testing::Test {
 protected:
  SimTest() : sim(dir.Path()), installed(sim) {
    ResetStartupRecords();
    pc::ForgetSignals();
  }

  TempDir dir;
  pc::SimPlatform sim;
  pc::ScopedPlatform installed;
};

}  // namespace wirefox::test
