// Input from the real keyboard and mouse of the X display.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/Input.h"
#include "tests/window.h"
#include "tests/xdo.h"

class RealInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Xdo_OwnDisplay()) return;
    OpenTestWindow(640, 480);
    Input_Init();
  }
  void SetUp() override {
    if (!Xdo_OwnDisplay()) GTEST_SKIP() << "Xvfb or xdotool is missing";
    // The pointer inside the window gives it the keyboard (no window manager).
    ASSERT_TRUE(Xdo("mousemove --window %W 10 10"));
  }
  void TearDown() override {
    Xdo("keyup z x Up Down Left Right space Return KP_Enter mouseup 1");
    Xdo_PumpUntil([] { return SDL_GetMouseState(nullptr, nullptr) == 0; });
    Input_Frame();
  }
  static bool KeyIs(SDLKey k, int down) { return !!SDL_GetKeyState(nullptr)[k] == !!down; }
};

TEST_F(RealInput, PhysicalKeysMapToLogicalKeys) {
  struct Case {
    const char* name;
    SDLKey sym;
    InputKey key;
    // clang-format off
  } cases[] = {
      {"z", SDLK_z, InputKey_Action1},         {"x", SDLK_x, InputKey_Action2},
      {"Up", SDLK_UP, InputKey_Up},            {"Down", SDLK_DOWN, InputKey_Down},
      {"Left", SDLK_LEFT, InputKey_Left},      {"Right", SDLK_RIGHT, InputKey_Right},
      {"space", SDLK_SPACE, InputKey_Jump},    {"Return", SDLK_RETURN, InputKey_Continue},
      {"KP_Enter", SDLK_KP_ENTER, InputKey_Continue}, {"r", SDLK_r, InputKey_Restart},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Xdo(std::string("keydown ") + c.name));
    ASSERT_TRUE(Xdo_PumpUntil([&] { return KeyIs(c.sym, 1); }));
    Input_Frame();
    for (int k = 0; k < InputKey_Max; k++)
      EXPECT_EQ(Input_GetKey((InputKey)k), k == c.key ? InputKey_Pressed : InputKey_Released)
          << "logical key " << k;
    Input_Frame();
    EXPECT_EQ(Input_GetKey(c.key), InputKey_Holded);
    ASSERT_TRUE(Xdo(std::string("keyup ") + c.name));
    ASSERT_TRUE(Xdo_PumpUntil([&] { return KeyIs(c.sym, 0); }));
    Input_Frame();
    EXPECT_EQ(Input_GetKey(c.key), InputKey_Released);
  }
}

TEST_F(RealInput, ReturnAndKeypadEnterAreOneKey) {
  ASSERT_TRUE(Xdo("keydown Return"));
  ASSERT_TRUE(Xdo_PumpUntil([] { return KeyIs(SDLK_RETURN, 1); }));
  Input_Frame();
  EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Pressed);
  ASSERT_TRUE(Xdo("keydown KP_Enter"));
  ASSERT_TRUE(Xdo_PumpUntil([] { return KeyIs(SDLK_KP_ENTER, 1); }));
  Input_Frame();
  EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Holded);  // not a second press
  ASSERT_TRUE(Xdo("keyup Return"));
  ASSERT_TRUE(Xdo_PumpUntil([] { return KeyIs(SDLK_RETURN, 0); }));
  Input_Frame();
  EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Holded);  // Enter still down
  ASSERT_TRUE(Xdo("keyup KP_Enter"));
  ASSERT_TRUE(Xdo_PumpUntil([] { return KeyIs(SDLK_KP_ENTER, 0); }));
  Input_Frame();
  EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Released);
}

TEST_F(RealInput, MouseButtonPointsFromTheCentreOverTheArrows) {
  // An arrow held as well: the keyboard is not consulted while a button is down.
  ASSERT_TRUE(Xdo("keydown Left"));
  ASSERT_TRUE(Xdo_PumpUntil([] { return KeyIs(SDLK_LEFT, 1); }));
  Input_Frame();
  struct Case {
    int mx, my;
    int result;
    float x, y;
    // clang-format off
  } cases[] = {
      {420, 240, 1, 1, 0},       // 100 right of the centre
      {350, 280, 1, 0.6f, 0.8f}, // (30, 40)
      {320, 140, 1, 0, -1},
      {320, 240, 0, 0, 0},       // at the centre: no direction
  };
  // clang-format on
  ASSERT_TRUE(Xdo("mousedown 1"));
  ASSERT_TRUE(Xdo_PumpUntil([] { return SDL_GetMouseState(nullptr, nullptr) != 0; }));
  for (const Case& c : cases) {
    ASSERT_TRUE(Xdo("mousemove --window %W " + std::to_string(c.mx) + " " + std::to_string(c.my)));
    ASSERT_TRUE(Xdo_PumpUntil([&] {
      int mx, my;
      SDL_GetMouseState(&mx, &my);
      return mx == c.mx && my == c.my;
    }));
    float dir[2] = {9, 9};
    EXPECT_EQ(Input_GetDir(dir), c.result) << c.mx << "," << c.my;
    EXPECT_FLOAT_EQ(dir[0], c.x) << c.mx << "," << c.my;
    EXPECT_FLOAT_EQ(dir[1], c.y) << c.mx << "," << c.my;
  }
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(Xdo_PumpUntil([] { return SDL_GetMouseState(nullptr, nullptr) == 0; }));
  float dir[2];
  EXPECT_EQ(Input_GetDir(dir), 1);  // back to the arrows
  EXPECT_FLOAT_EQ(dir[0], -1);
  EXPECT_FLOAT_EQ(dir[1], 0);
}

TEST_F(RealInput, FeedReplacesKeyboardAndMouse) {
  ASSERT_TRUE(Xdo("keydown Up mousedown 1"));
  ASSERT_TRUE(
      Xdo_PumpUntil([] { return KeyIs(SDLK_UP, 1) && SDL_GetMouseState(nullptr, nullptr); }));
  int feed[InputKey_Max] = {};
  feed[InputKey_Right] = 1;
  Input_SetFeed(feed);
  Input_Frame();
  float dir[2];
  EXPECT_EQ(Input_GetKey(InputKey_Up), InputKey_Released);
  EXPECT_EQ(Input_GetKey(InputKey_Right), InputKey_Pressed);
  EXPECT_EQ(Input_GetDir(dir), 1);
  EXPECT_FLOAT_EQ(dir[0], 1);
  EXPECT_FLOAT_EQ(dir[1], 0);
  Input_SetFeed(nullptr);
  Input_Frame();
  EXPECT_EQ(Input_GetKey(InputKey_Up), InputKey_Pressed);
  EXPECT_EQ(Input_GetKey(InputKey_Right), InputKey_Released);
}

// Starts the joystick subsystem, whose library leaks inside D-Bus: kept with the window tests.
TEST(InputInit, ReleasesEveryKey) {
  int down[InputKey_Max];
  for (int& k : down) k = 1;
  Input_SetFeed(down);
  Input_Frame();
  Input_Frame();
  ASSERT_EQ(Input_GetKey(InputKey_Left), InputKey_Holded);
  EXPECT_EQ(Input_Init(), 1);
  for (int k = 0; k < InputKey_Max; k++) EXPECT_EQ(Input_GetKey((InputKey)k), InputKey_Released);
  Input_SetFeed(nullptr);
}
