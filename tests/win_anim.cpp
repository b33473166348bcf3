// Animations and players, checked by what they draw.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <string>

#include "platform/Anim.h"
#include "tests/bmpfile.h"
#include "tests/window.h"

constexpr int kWidth = 320, kHeight = 240;

// Frame f of the test strips is a solid block of this colour.
static Rgba FrameColour(int f) {
  static const Rgba c[] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}};
  return c[f];
}

// A strip of `frames` blocks, frame_w wide each, plus `extra` columns of white at the right.
static std::string Strip(const std::string& name, int frames, int frame_w, int h, int extra = 0) {
  std::string path = ScratchPath(name);
  WriteFile(path, BmpBytes(frames * frame_w + extra, h, 32, [=](int x, int) {
              return x / frame_w < frames ? FrameColour(x / frame_w) : Rgba{255, 255, 255, 255};
            }));
  return path;
}

// Index of the test frame colour at (x, y), -1 for black, -2 for anything else.
static int Shown(int x, int y) {
  Rgba c = WindowPixel(x, y);
  if (c.r == 0 && c.g == 0 && c.b == 0) return -1;
  for (int f = 0; f < 3; f++)
    if (c.r == FrameColour(f).r && c.g == FrameColour(f).g && c.b == FrameColour(f).b) return f;
  return -2;
}

class AnimWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenTestWindow(kWidth, kHeight); }
  void SetUp() override {
    Draw_SetColor(1, 1, 1, 1);
    Draw_Clean(0, 0, 0);
  }
  // What a player shows: drawn alone at (50, 50), read back from its middle.
  static int ShownBy(AnimPlay* p) {
    Draw_Clean(0, 0, 0);
    AnimPlay_Draw(p, 50, 50);
    return Shown(52, 52);
  }
};

TEST_F(AnimWindow, FrameShownOverTime) {
  Anim a = Anim_LoadAnim(Strip("anim2.bmp", 2, 8, 8).c_str(), 2, 3.0f);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Anim_GetTime(a), 666);  // 2 frames of 333 ms, not 667
  int w = 0, h = 0;
  Anim_GetSize(a, &w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  struct Case {
    int time_ms, frame;
  } cases[] = {{0, 0}, {332, 0}, {333, 1}, {665, 1}, {666, 0}, {999, 1}, {6660, 0}};
  for (const Case& c : cases) {
    Draw_Clean(0, 0, 0);
    Anim_Draw(a, c.time_ms, 50, 50);
    EXPECT_EQ(Shown(50, 50), c.frame) << c.time_ms << " ms";
    EXPECT_EQ(Shown(57, 57), c.frame) << c.time_ms << " ms";
    EXPECT_EQ(Shown(58, 50), -1) << "one frame wide at " << c.time_ms << " ms";
  }
}

TEST_F(AnimWindow, PlayerAdvancesRestartsAndCopiesWithItsPhase) {
  Anim a = Anim_LoadAnim(Strip("anim2p.bmp", 2, 8, 8).c_str(), 2, 3.0f);
  ASSERT_NE(a, nullptr);
  AnimPlay p = {};
  AnimPlay_SetAnim(&p, a);
  EXPECT_EQ(ShownBy(&p), 0);
  for (int i = 0; i < 21; i++) AnimPlay_IncTime(&p, 16);  // 336 ms, one world step at a time
  EXPECT_EQ(p.time_ms, 336);
  EXPECT_EQ(ShownBy(&p), 1);

  AnimPlay copy = {};
  AnimPlay_Copy(&copy, &p);
  EXPECT_EQ(copy.time_ms, 336);
  EXPECT_EQ(ShownBy(&copy), 1);  // not restarted

  AnimPlay_SetAnim(&p, a);  // the same animation again starts over
  EXPECT_EQ(p.time_ms, 0);
  EXPECT_EQ(ShownBy(&p), 0);
  EXPECT_EQ(ShownBy(&copy), 1);  // the copy has its own phase
}

TEST_F(AnimWindow, StillImagePlayerKeepsItsTime) {
  std::string path = ScratchPath("still.bmp");
  WriteFile(path, BmpBytes(6, 4, 32, [](int, int) { return FrameColour(2); }));
  DrawImg img = Draw_LoadImage(path.c_str());
  ASSERT_NE(img, nullptr);
  Draw_SetOffset(img, -2, -1);
  AnimPlay p = {};
  AnimPlay_SetImg(&p, img);
  AnimPlay_IncTime(&p, 500);
  EXPECT_EQ(p.time_ms, 0);
  EXPECT_EQ(ShownBy(&p), 2);
  int w = 0, h = 0, x = 0, y = 0;
  AnimPlay_GetSize(&p, &w, &h);
  AnimPlay_GetOffset(&p, &x, &y);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(x, -2);
  EXPECT_EQ(y, -1);

  AnimPlay empty = {};  // shows nothing, reports nothing
  w = h = x = y = 7;
  AnimPlay_GetSize(&empty, &w, &h);
  AnimPlay_GetOffset(&empty, &x, &y);
  AnimPlay_IncTime(&empty, 16);
  EXPECT_EQ(w + h + x + y, 28);
  EXPECT_EQ(empty.time_ms, 0);
  EXPECT_EQ(ShownBy(&empty), -1);
}

TEST_F(AnimWindow, OffsetAndLeftoverColumns) {
  // 3 frames of 4 plus 2 leftover white columns: frames are 14 / 3 = 4 wide.
  Anim a = Anim_LoadAnim(Strip("anim3.bmp", 3, 4, 5, 2).c_str(), 3, 10.0f);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Anim_GetTime(a), 300);
  Anim_SetOffset(a, -4, -5);
  int x = 0, y = 0;
  Anim_GetOffset(a, &x, &y);
  EXPECT_EQ(x, -4);
  EXPECT_EQ(y, -5);
  AnimPlay p = {};
  AnimPlay_SetAnim(&p, a);
  int w = 0, h = 0;
  AnimPlay_GetSize(&p, &w, &h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 5);
  AnimPlay_IncTime(&p, 250);  // frame 2, the last: its quad must not reach the white columns
  Draw_Clean(0, 0, 0);
  AnimPlay_Draw(&p, 100, 100);
  for (int px = 96; px < 100; px++)
    for (int py = 95; py < 100; py++) EXPECT_EQ(Shown(px, py), 2) << px << "," << py;
  EXPECT_EQ(Shown(100, 97), -1);
  EXPECT_EQ(Shown(97, 100), -1);
}

TEST_F(AnimWindow, BadCountsAndMissingStripGiveNull) {
  std::string path = Strip("animbad.bmp", 2, 8, 8);
  struct Case {
    int frames;
    float fps;
  } cases[] = {{0, 5}, {-1, 5}, {2, 0}, {2, -3}, {2, 1000.5f}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Anim_LoadAnim(path.c_str(), c.frames, c.fps), nullptr) << c.frames << " " << c.fps;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Anim_LoadAnim: "), 0u) << out;
    EXPECT_NE(out.find(path), std::string::npos) << out;
  }
  Anim edge = Anim_LoadAnim(path.c_str(), 2, 1000.0f);  // the fastest allowed: 1 ms frames
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(Anim_GetTime(edge), 2);

  testing::internal::CaptureStdout();
  EXPECT_EQ(Anim_LoadAnim("data/no_such_strip.bmp", 2, 5), nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Draw_LoadImage: Failure Loading image: data/no_such_strip.bmp\n"), 0u) << out;
  AnimPlay p = {};
  AnimPlay_SetAnim(&p, nullptr);
  EXPECT_EQ(ShownBy(&p), -1);
}
