// A simulated clock for the pause and the frame loop: time moves only when a
// test moves it or when something sleeps, so no test waits for real time.
#ifndef TESTS_FAKECLOCK_H
#define TESTS_FAKECLOCK_H

#include <vector>

#include "platform/Time.h"

struct FakeClock {
  long long now = 0;         // microseconds the clock reads
  long long yield_step = 1;  // how far one yield (a sleep of 0 ms) moves it
  std::vector<int> sleeps;   // every sleep asked for, 0 for a yield
};

// The program's one simulated clock.
inline FakeClock& TheFakeClock() {
  static FakeClock clock;
  return clock;
}

inline long long FakeClock_Now() {
  return TheFakeClock().now;
}

inline void FakeClock_Sleep(int ms) {
  FakeClock& c = TheFakeClock();
  c.sleeps.push_back(ms);
  c.now += ms > 0 ? ms * 1000LL : c.yield_step;
}

// Time_GetTime reads the simulated clock, set to start, and Time_Pause sleeps on
// it; the record of sleeps is cleared.
inline void FakeClock_Install(long long start) {
  FakeClock& c = TheFakeClock();
  c.now = start;
  c.yield_step = 1;
  c.sleeps.clear();
  Time_SetSource(FakeClock_Now);
  Time_SetSleep(FakeClock_Sleep);
}

// Back to the real clock and the real sleep.
inline void FakeClock_Remove() {
  Time_SetSource(nullptr);
  Time_SetSleep(nullptr);
}

#endif
