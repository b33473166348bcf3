// Input from the real keyboard and mouse of the X display.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/Input.h"
#include "tests/window.h"
#include "tests/xdo.h"

// Checks how the input layer turns physical keys, mouse, gamepad events and a recorded feed into
// logical keys and a direction. Real input goes from xdotool through the X server into SDL's
// state, and Input_Frame samples it; handmade events go straight to Input_HandleEvent instead. A
// logical key's status comes from comparing two samples, so the tests wait for SDL to see a
// change, call Input_Frame, then read the result. The window, the bindings and the last sample are
// shared by the tests of the suite, so what a test changes has to be put back.
class RealInput : public ::testing::Test {
 protected:
  // The window is opened once for the suite. Its 640 by 480 size fixes the centre at (320, 240),
  // from which the mouse test works out its directions.
  static void SetUpTestSuite() {
    if (!Xdo_OwnDisplay()) return;
    OpenTestWindow(640, 480);
    Input_Init();
  }
  // The skip is here and not only in SetUpTestSuite because a skip in SetUp keeps the test body
  // from running. The suite setup merely returns early, leaving no window and no initialised
  // input.
  void SetUp() override {
    if (!Xdo_OwnDisplay()) GTEST_SKIP() << "Xvfb or xdotool is missing";
    // The pointer inside the window gives it the keyboard (no window manager).
    ASSERT_TRUE(Xdo("mousemove --window %W 10 10"));
  }
  // A failed ASSERT leaves the test body at once, perhaps with keys or the button still down, and
  // the X server would keep them down for the next test. The last Input_Frame makes the released
  // state the sample that the next test is compared with.
  void TearDown() override {
    Xdo("keyup z x Up Down Left Right space Return KP_Enter w a s d h m i F1 F11 Escape mouseup 1");
    Xdo_PumpUntil([] { return SDL_GetMouseState(nullptr, nullptr) == 0; });
    Input_Frame();
  }
  // Both sides are reduced to 0 or 1, so any nonzero value counts as down. SDL's key state changes
  // only when events are pumped, which is why this is polled inside Xdo_PumpUntil.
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
      {"w", SDLK_w, InputKey_Up},              {"s", SDLK_s, InputKey_Down},
      {"a", SDLK_a, InputKey_Left},            {"d", SDLK_d, InputKey_Right},
      {"Escape", SDLK_ESCAPE, InputKey_Escape}, {"F1", SDLK_F1, InputKey_Help},
      {"h", SDLK_h, InputKey_Help},            {"m", SDLK_m, InputKey_Mute},
      {"F11", SDLK_F11, InputKey_Fullscreen},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Xdo(std::string("keydown ") + c.name));
    // The key travels through the X server, so it may arrive after the command has returned;
    // sampling without this wait could miss it.
    ASSERT_TRUE(Xdo_PumpUntil([&] { return KeyIs(c.sym, 1); }));
    Input_Frame();
    // Looks at the whole set of logical keys, so a physical key that also sets off a second one
    // fails here.
    for (int k = 0; k < InputKey_Max; k++)
      EXPECT_EQ(Input_GetKey((InputKey)k), k == c.key ? InputKey_Pressed : InputKey_Released)
          << "logical key " << k;
    // Nothing changed since the last sample, so a key down in both goes from Pressed to Holded.
    Input_Frame();
    EXPECT_EQ(Input_GetKey(c.key), InputKey_Holded);
    ASSERT_TRUE(Xdo(std::string("keyup ") + c.name));
    ASSERT_TRUE(Xdo_PumpUntil([&] { return KeyIs(c.sym, 0); }));
    // This sample also clears the way for the next case: Return and KP_Enter share Continue, and
    // the second would show Holded instead of Pressed without a released sample between them.
    Input_Frame();
    EXPECT_EQ(Input_GetKey(c.key), InputKey_Released);
  }
}

// The logical key is down while at least one of its physical keys is. Over the four samples
// (Return, both, KP_Enter alone, none) it reads Pressed, Holded, Holded, Released.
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
  // The only sample in this test. The mouse checks below run no further frame, so they rely on
  // Input_GetDir reading the pointer when it is called.
  Input_Frame();
  struct Case {
    int mx, my;
    // The direction is the offset from the centre divided by its length, with y growing downwards:
    // (350, 280) is 50 away, so (30, 40) becomes (0.6, 0.8).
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
    // No direction holds a 9, so the case at the centre proves that zeros are written even when
    // the result is 0.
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
  // The pointer still rests at (10, 10) from SetUp, up and left of the centre. A button that got
  // past the feed would give two negative parts, not the (1, 0) expected below.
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
  // The feed has to be taken away before the local array ends, since a later frame could still
  // read it.
  Input_SetFeed(nullptr);
  Input_Frame();
  // Up has been down physically all along, but the previous sample came from the feed and had it
  // released, so it counts as a new press.
  EXPECT_EQ(Input_GetKey(InputKey_Up), InputKey_Pressed);
  EXPECT_EQ(Input_GetKey(InputKey_Right), InputKey_Released);
}

// Builds an event to hand directly to Input_HandleEvent. SDL's own key state stays untouched by
// it, which is how a key that no sample ever sees down is imitated.
SDL_Event KeyEvent(Uint8 type, SDLKey sym, int mod = 0) {
  SDL_Event e = {};
  e.type = type;
  e.key.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = (SDLMod)mod;
  return e;
}

// A press and release between two samples (both events in one frame's pump)
// still counts: once, as a fresh press, and released at the next sample.
TEST_F(RealInput, ATapBetweenTwoSamplesCountsOnce) {
  Input_Frame();
  for (SDLKey sym : {SDLK_SPACE, SDLK_w, SDLK_ESCAPE}) {
    SDL_Event down = KeyEvent(SDL_KEYDOWN, sym), up = KeyEvent(SDL_KEYUP, sym);
    Input_HandleEvent(&down);
    Input_HandleEvent(&up);
    Input_Frame();
    InputKey k = sym == SDLK_SPACE ? InputKey_Jump : sym == SDLK_w ? InputKey_Up : InputKey_Escape;
    EXPECT_EQ(Input_GetKey(k), InputKey_Pressed) << sym;
    Input_Frame();
    EXPECT_EQ(Input_GetKey(k), InputKey_Released) << sym;
  }
  // A button outside the window taps a logical key the same way, even with
  // no physical key bound to it.
  int m = Input_GetBinding(InputKey_Mute);
  // Code 0 leaves the logical key without a key of the player's.
  Input_Bind(InputKey_Mute, 0);
  Input_Tap(InputKey_Mute);
  Input_Frame();
  EXPECT_EQ(Input_GetKey(InputKey_Mute), InputKey_Pressed);
  Input_Frame();
  EXPECT_EQ(Input_GetKey(InputKey_Mute), InputKey_Released);
  // Bindings outlive the test, so the old one is put back. The checks above are EXPECTs, which do
  // not return early, so this line is reached even when they fail.
  Input_Bind(InputKey_Mute, m);
  // The recorded input of the feed knows nothing of taps in between.
  SDL_Event down = KeyEvent(SDL_KEYDOWN, SDLK_SPACE);
  // No release follows, yet SDL's state does not show Space down, so only the remembered tap could
  // press Jump.
  Input_HandleEvent(&down);
  int feed[InputKey_Max] = {};
  Input_SetFeed(feed);
  Input_Frame();
  EXPECT_EQ(Input_GetKey(InputKey_Jump), InputKey_Released);
  Input_SetFeed(nullptr);
  Input_Frame();
  EXPECT_EQ(Input_GetKey(InputKey_Jump), InputKey_Released) << "the tap was spent on the feed";
}

TEST_F(RealInput, AltEnterIsFullscreenAndNotContinue) {
  ASSERT_TRUE(Xdo("keydown Return"));
  ASSERT_TRUE(Xdo_PumpUntil([] { return KeyIs(SDLK_RETURN, 1); }));
  // Alt is only in the event's modifiers, while Return is really held: Continue must stay released
  // although SDL's state shows its key down.
  SDL_Event down = KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
  Input_HandleEvent(&down);
  Input_Frame();
  EXPECT_EQ(Input_GetKey(InputKey_Fullscreen), InputKey_Pressed);
  EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Released) << "Return still held";
  // Only the event says Return went up; the physical key is still held. The release ends the
  // Alt+Enter, so the next sample takes the held key as a new press of Continue.
  SDL_Event up = KeyEvent(SDL_KEYUP, SDLK_RETURN);
  Input_HandleEvent(&up);
  Input_Frame();
  EXPECT_EQ(Input_GetKey(InputKey_Fullscreen), InputKey_Released);
  EXPECT_EQ(Input_GetKey(InputKey_Continue), InputKey_Pressed) << "a plain Return again";
}

// No gamepad exists here: its events are made as the library would send them.
TEST_F(RealInput, GamepadButtonsHatAndStick) {
  auto button = [](int b, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.type = e.type;
    e.jbutton.button = (Uint8)b;
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    Input_HandleEvent(&e);
  };
  // clang-format off
  struct Case { int button; InputKey key; } cases[] = {
      {0, InputKey_Jump}, {1, InputKey_Escape}, {3, InputKey_Restart},
      {6, InputKey_Help}, {7, InputKey_Escape},
  };
  // clang-format on
  for (const Case& c : cases) {
    // One event is enough for both samples below: a button stays down across frames until its
    // release event arrives.
    button(c.button, true);
    Input_Frame();
    EXPECT_EQ(Input_GetKey(c.key), InputKey_Pressed) << c.button;
    Input_Frame();
    EXPECT_EQ(Input_GetKey(c.key), InputKey_Holded) << c.button;
    button(c.button, false);
    Input_Frame();
    EXPECT_EQ(Input_GetKey(c.key), InputKey_Released) << c.button;
  }
  button(2, true);  // X stands for nothing
  Input_Frame();
  EXPECT_EQ(Input_AnyKey(), 0);
  button(2, false);

  SDL_Event hat = {};
  hat.type = hat.jhat.type = SDL_JOYHATMOTION;
  // Right and up in one value: the offset (1, -1) has length 1.414, so each part shrinks to 0.7071
  // and a diagonal is no faster than a straight move.
  hat.jhat.value = SDL_HAT_RIGHTUP;
  Input_HandleEvent(&hat);
  Input_Frame();
  float dir[2];
  EXPECT_EQ(Input_GetDir(dir), 1);
  EXPECT_FLOAT_EQ(dir[0], 0.70710677f);
  EXPECT_FLOAT_EQ(dir[1], -0.70710677f);
  // A hat event carries the whole position, so a single centred one releases both directions.
  hat.jhat.value = SDL_HAT_CENTERED;
  Input_HandleEvent(&hat);
  Input_Frame();
  EXPECT_EQ(Input_GetDir(dir), 0);

  // The left stick walks past a quarter of its way, either side.
  // clang-format off
  struct Axis { int axis, value; InputKey key; } axes[] = {
      {0, -20000, InputKey_Left}, {0, 20000, InputKey_Right}, {1, -9000, InputKey_Up},
      {1, 32767, InputKey_Down},  {0, 8000, InputKey_Max},    {1, -8000, InputKey_Max},
      {2, 32767, InputKey_Max},   // another stick's axis
  };
  // clang-format on
  for (const Axis& a : axes) {
    SDL_Event e = {};
    e.type = e.jaxis.type = SDL_JOYAXISMOTION;
    e.jaxis.axis = (Uint8)a.axis;
    e.jaxis.value = (Sint16)a.value;
    Input_HandleEvent(&e);
    Input_Frame();
    // InputKey_Max equals none of the four, so those rows expect no direction at all. A quarter of
    // 32768 is 8192: -9000 walks, 8000 and -8000 do not.
    for (InputKey k : {InputKey_Up, InputKey_Down, InputKey_Left, InputKey_Right})
      EXPECT_EQ(Input_GetKey(k) != InputKey_Released, k == a.key) << a.axis << " " << a.value;
    // An axis keeps its last value, so without this the 20000 on axis 0 would still hold Right
    // while axis 1 is tried.
    e.jaxis.value = 0;
    Input_HandleEvent(&e);
  }
  Input_Frame();
  EXPECT_EQ(Input_GetDir(dir), 0);
}

TEST_F(RealInput, KeysThePlayerBinds) {
  EXPECT_EQ(Input_GetBinding(InputKey_Up), SDLK_w);
  // A result of 1 means the binding was taken, 0 that it was refused.
  EXPECT_EQ(Input_Bind(InputKey_Up, SDLK_i), 1);
  EXPECT_EQ(Input_Bind(InputKey_Jump, SDLK_RETURN), 0) << "a fixed key";
  EXPECT_EQ(Input_Bind(InputKey_Continue, SDLK_k), 0) << "Continue takes no key of the player's";
  EXPECT_EQ(Input_Bind(InputKey_Jump, SDLK_d), 1);  // taken from Right
  // A key serves one logical key at a time: giving D to Jump leaves Right with 0, no binding.
  EXPECT_EQ(Input_GetBinding(InputKey_Right), 0);
  ASSERT_TRUE(Xdo("keydown i"));
  ASSERT_TRUE(Xdo_PumpUntil([] { return KeyIs(SDLK_i, 1); }));
  Input_Frame();
  EXPECT_EQ(Input_GetKey(InputKey_Up), InputKey_Pressed);
  ASSERT_TRUE(Xdo("keyup i keydown w"));
  ASSERT_TRUE(Xdo_PumpUntil([] { return KeyIs(SDLK_w, 1) && KeyIs(SDLK_i, 0); }));
  Input_Frame();
  EXPECT_EQ(Input_GetKey(InputKey_Up), InputKey_Released) << "W is no longer Up";
  ASSERT_TRUE(Xdo("keyup w"));
  // Undoes the changes above for the tests that follow as well as for the two checks below.
  Input_ResetBindings();
  EXPECT_EQ(Input_GetBinding(InputKey_Up), SDLK_w);
  EXPECT_EQ(Input_GetBinding(InputKey_Right), SDLK_d);
  // clang-format off
  struct Name { int code; const char* name; } names[] = {
      {SDLK_w, "W"}, {SDLK_7, "7"}, {SDLK_PAGEUP, "Page Up"}, {SDLK_F1, "F1"}, {SDLK_SPACE, "Space"},
  };
  // clang-format on
  for (const Name& n : names) {
    EXPECT_STREQ(Input_CodeName(n.code), n.name);
    // Names and codes must convert both ways without loss.
    EXPECT_EQ(Input_CodeOfName(n.name), n.code);
  }
  // The lookup ignores case. An unknown name gives 0, the same code that stands for no binding,
  // and code 0 has an empty name, not a null one.
  EXPECT_EQ(Input_CodeOfName("page up"), SDLK_PAGEUP);
  EXPECT_EQ(Input_CodeOfName("Nonesuch"), 0);
  EXPECT_STREQ(Input_CodeName(0), "");
}

// Starts the joystick subsystem, whose library leaks inside D-Bus: kept with the window tests.
TEST(InputInit, ReleasesEveryKey) {
  int down[InputKey_Max];
  for (int& k : down) k = 1;
  Input_SetFeed(down);
  Input_Frame();
  Input_Frame();
  ASSERT_EQ(Input_GetKey(InputKey_Left), InputKey_Holded);
  // The feed still says down, but nothing is sampled after this call, so the released statuses
  // below come from Input_Init itself.
  EXPECT_EQ(Input_Init(), 1);
  for (int k = 0; k < InputKey_Max; k++) EXPECT_EQ(Input_GetKey((InputKey)k), InputKey_Released);
  Input_SetFeed(nullptr);
}
