// The frame loop's accounting, run on a simulated clock: no test here waits for real time.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>

#include "platform/Draw.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "tests/fakeclock.h"
#include "tests/window.h"

static long long& g_now = TheFakeClock().now;
static std::string g_log;  // 'P' for every step, 'D' for every drawn frame
static int g_draws = 0;
static long long g_draw_takes = 0;      // simulated microseconds spent in each draw
static std::function<int()> g_on_proc;  // result of proc; null: go on
static std::function<void()> g_on_draw;

static void Push(Uint8 type, SDLKey sym = SDLK_UNKNOWN) {
  SDL_Event ev = {};
  ev.type = type;
  if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = sym;
  }
  SDL_PushEvent(&ev);
}

static int Proc() {
  g_log += 'P';
  return g_on_proc ? g_on_proc() : 1;
}

static void Draw() {
  g_log += 'D';
  g_draws++;
  g_now += g_draw_takes;
  if (g_on_draw) g_on_draw();
  if (g_draws == 200) {
    ADD_FAILURE() << "loop did not end";
    Push(SDL_QUIT);
  }
}

// Ends the loop through a window close pushed in the given draw.
static void QuitAtDraw(int n) {
  g_on_draw = [n]() {
    if (g_draws == n) Push(SDL_QUIT);
  };
}

class FrameLoop : public ::testing::Test {
 protected:
  int feed[InputKey_Max] = {};
  static void SetUpTestSuite() { OpenTestWindow(64, 48); }
  void SetUp() override {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {}
    g_log.clear();
    g_draws = 0;
    g_draw_takes = 0;
    g_on_proc = nullptr;
    g_on_draw = nullptr;
    FakeClock_Install(5000000);
    Input_SetFeed(feed);
    Input_Init();
  }
  void TearDown() override {
    FakeClock_Remove();
    Input_SetFeed(nullptr);
  }
};

// With drawing taking no time, each frame lasts the 16000 us minimum plus the
// one yield that passes the end time: 16001 us against steps of 16666 us.
TEST_F(FrameLoop, DrawsFirstThenStepsAsTimeAccumulates) {
  feed[InputKey_Jump] = 1;
  std::string seen;  // status of Jump at each step: sampled before every call
  g_on_proc = [&seen]() {
    seen += (char)('0' + Input_GetKey(InputKey_Jump));
    return 1;
  };
  QuitAtDraw(6);
  Draw_Loop(Proc, Draw);
  // Frames 1, 2: 0 and 16001 us, no step. Then 32002, 31337, 30672, 30007: one step each.
  // The close in frame 6 ends the next frame with a draw and no step.
  EXPECT_EQ(g_log, "DDPDPDPDPDD");
  EXPECT_EQ(seen, "1222");
}

TEST_F(FrameLoop, StallIsFollowedByExactlyThreeSteps) {
  int steps = 0;
  g_on_proc = [&steps]() {
    if (++steps == 1) g_now += 400000;  // a slow load inside a step
    return 1;
  };
  QuitAtDraw(5);
  Draw_Loop(Proc, Draw);
  // 50000 after the cap: steps leave 33334, 16668, 2; the next frame (16003) runs none.
  EXPECT_EQ(g_log, "DDPDPPPDDD");
}

TEST_F(FrameLoop, AccumulatedTimeMustExceedTheStep) {
  struct Case {
    long long draw_takes;
    const char* log;
    // clang-format off
  } cases[] = {
      {16666, "DDPDPDD"},   // equal to the step: the second frame runs none
      {16667, "DPDPDPDD"},  // one microsecond more: it runs one
  };
  // clang-format on
  for (const Case& c : cases) {
    SetUp();
    g_draw_takes = c.draw_takes;  // over the minimum frame time: no pause
    QuitAtDraw(4);
    Draw_Loop(Proc, Draw);
    EXPECT_EQ(g_log, c.log) << "draw takes " << c.draw_takes;
  }
}

TEST_F(FrameLoop, ProcReturningZeroEndsAfterOneMoreDraw) {
  g_draw_takes = 60000;  // enough for three steps per frame
  g_on_proc = []() { return 0; };
  Draw_Loop(Proc, Draw);
  EXPECT_EQ(g_log, "DPD");
}

TEST_F(FrameLoop, CloseEndsWithoutAStepAndKeysAreTheCallersToRead) {
  g_on_draw = []() {
    // Escape and F12 are logical keys the callers read: as events they do nothing here.
    if (g_draws == 2) Push(SDL_KEYDOWN, SDLK_ESCAPE);
    if (g_draws == 2) Push(SDL_KEYDOWN, SDLK_F12);
    if (g_draws == 4) Push(SDL_QUIT);
  };
  Draw_Loop(Proc, Draw);
  EXPECT_EQ(g_log, "DDPDPDD");
  // The steps see Escape through Input as any key, and a proc returning 0 ends the loop.
  SetUp();
  feed[InputKey_Escape] = 1;
  g_on_proc = []() { return Input_GetKey(InputKey_Escape) == InputKey_Pressed ? 0 : 1; };
  Draw_Loop(Proc, Draw);
  EXPECT_EQ(g_log, "DDPD");
}

// A key down and up again before the steps sample the keyboard (the key state
// never shows it) is still pressed at the next step, and released at the one after.
TEST_F(FrameLoop, ATapShorterThanAFrameIsSeen) {
  Input_SetFeed(nullptr);
  std::string seen;
  g_on_draw = []() {
    if (g_draws == 1) Push(SDL_KEYDOWN, SDLK_ESCAPE);
    if (g_draws == 4) Push(SDL_QUIT);
  };
  g_on_proc = [&seen]() {
    seen += (char)('0' + Input_GetKey(InputKey_Escape));
    return 1;
  };
  Draw_Loop(Proc, Draw);
  EXPECT_EQ(g_log, "DDPDPDD");
  EXPECT_EQ(seen, "10");
}

TEST_F(FrameLoop, NullProcOnlyDrawsAndNeverSamplesInput) {
  for (int& k : feed) k = 1;
  g_draw_takes = 60000;
  QuitAtDraw(5);
  Draw_Loop(nullptr, Draw);
  EXPECT_EQ(g_log, "DDDDDD");
  for (int k = 0; k < InputKey_Max; k++) EXPECT_EQ(Input_GetKey((InputKey)k), InputKey_Released);
}

TEST_F(FrameLoop, EveryRunStartsWithNothingAccumulated) {
  g_draw_takes = 60000;
  QuitAtDraw(1);
  Draw_Loop(Proc, Draw);
  g_now += 10000000;  // time spent between two loops is never made up
  g_log.clear();
  g_draws = 0;
  g_draw_takes = 0;
  QuitAtDraw(1);
  Draw_Loop(Proc, Draw);
  EXPECT_EQ(g_log, "DD");
}
