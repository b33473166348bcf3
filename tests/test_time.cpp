// The clock and the pause, on a simulated clock and on the real one.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Time.h"
#include "tests/fakeclock.h"

static long long& g_now = TheFakeClock().now;
static long long& g_yield_step = TheFakeClock().yield_step;
static std::vector<int>& g_sleeps = TheFakeClock().sleeps;

class SimulatedClock : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeClock_Install(1000000);
    g_yield_step = 0;
  }
  void TearDown() override { FakeClock_Remove(); }
};

TEST_F(SimulatedClock, SourceReplacesTheClock) {
  EXPECT_EQ(Time_GetTime(), 1000000);
  g_now = -5;
  EXPECT_EQ(Time_GetTime(), -5);
}

TEST_F(SimulatedClock, PauseSleepsWholeMillisecondsThenYields) {
  g_yield_step = 200;
  Time_Pause(5500);
  // 5 ms sleep reaches +5000; yields reach 5200, 5400, 5600 > 5500.
  EXPECT_EQ(g_sleeps, (std::vector<int>{5, 0, 0, 0}));
  EXPECT_EQ(g_now, 1000000 + 5600);
}

TEST_F(SimulatedClock, PauseReturnsOnlyStrictlyAfterTheEnd) {
  g_yield_step = 500;
  Time_Pause(1000);
  // 1000 or less never sleeps; reaching the end time exactly is not enough.
  EXPECT_EQ(g_sleeps, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(g_now, 1000000 + 1500);
}

TEST_F(SimulatedClock, PauseOfZeroStillYieldsOnce) {
  g_yield_step = 1;
  Time_Pause(0);
  EXPECT_EQ(g_sleeps, (std::vector<int>{0}));
}

TEST(RealClock, MonotonicAndPauseNeverReturnsEarly) {
  long long t0 = Time_GetTime();
  Time_Pause(3000);
  long long t1 = Time_GetTime();
  EXPECT_GE(t1 - t0, 3000);
  Time_Pause(200);  // the yield-only path
  EXPECT_GE(Time_GetTime() - t1, 200);
}
