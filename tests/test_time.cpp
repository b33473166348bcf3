// The clock and the pause, on a simulated clock and on the real one.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Time.h"

static long long g_now = 0;
static long long g_yield_step = 0;  // how far one yield moves the simulated clock
static std::vector<int> g_sleeps;   // every sleep request, 0 for a yield

static long long FakeNow() {
  return g_now;
}
static void FakeSleep(int ms) {
  g_sleeps.push_back(ms);
  g_now += ms > 0 ? ms * 1000LL : g_yield_step;
}

class SimulatedClock : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000000;
    g_sleeps.clear();
    Time_SetSource(FakeNow);
    Time_SetSleep(FakeSleep);
  }
  void TearDown() override {
    Time_SetSource(nullptr);
    Time_SetSleep(nullptr);
  }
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
