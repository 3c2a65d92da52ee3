// A test on the simulated platform, with a scratch directory as the door's working directory.
// Every test runs in a process of its own (gtest_discover_tests), so the shared records start
// fresh.
#pragma once

#include <gtest/gtest.h>

#include "wirefox/pc/sim_platform.h"
#include "tests/support/temp_dir.h"

namespace wirefox::test {

class SimTest : public ::testing::Test {
 protected:
  SimTest() : sim(dir.Path()), installed(sim) {}

  TempDir dir;
  pc::SimPlatform sim;
  pc::ScopedPlatform installed;
};

}  // namespace wirefox::test
