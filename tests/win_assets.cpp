// Every picture, strip and sound in data/ goes through the game's own loaders
// without a word, at the sizes the catalogue expects, and a drawn sprite shows
// the colours and transparency stored in its file.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "platform/Anim.h"
#include "platform/Audio.h"
#include "platform/Draw.h"
#include "platform/DrawGL.h"
#include "tests/testfiles.h"
#include "tests/window.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Loadable {
  const char* file;
  int frames;  // 0: a still image
  float fps;
  int w, h;  // of one frame
};

// clang-format off
const Loadable kPictures[] = {
    {"data/barrel.bmp", 0, 0, 32, 48},
    {"data/barrel2.bmp", 0, 0, 32, 32},
    {"data/floor.bmp", 0, 0, 32, 32},
    {"data/floor_left.bmp", 0, 0, 32, 32},
    {"data/floor_right.bmp", 0, 0, 32, 32},
    {"data/floor_center.bmp", 0, 0, 32, 32},
    {"data/column.bmp", 0, 0, 32, 96},
    {"data/column_faded.bmp", 0, 0, 32, 96},
    {"data/rock.bmp", 0, 0, 32, 48},
    {"data/lamp.bmp", 0, 0, 32, 64},
    {"data/hole_spiked.bmp", 0, 0, 32, 32},
    {"data/hole_lava.bmp", 2, 3.0f, 32, 32},
    {"data/player_up.bmp", 0, 0, 32, 64},
    {"data/player_down.bmp", 0, 0, 32, 64},
    {"data/player_left.bmp", 0, 0, 32, 64},
    {"data/player_right.bmp", 0, 0, 32, 64},
    {"data/save_point.bmp", 0, 0, 32, 32},
    {"data/save_point_active.bmp", 2, 5.0f, 32, 32},
    {"data/exit_point.bmp", 2, 10.0f, 32, 64},
    {"data/end_point.bmp", 0, 0, 32, 48},
    {"data/arrowshooter_up.bmp", 0, 0, 32, 32},
    {"data/arrowshooter_down.bmp", 0, 0, 32, 32},
    {"data/arrowshooter_left.bmp", 0, 0, 32, 32},
    {"data/arrowshooter_right.bmp", 0, 0, 32, 32},
    {"data/arrow_up.bmp", 0, 0, 32, 32},
    {"data/arrow_down.bmp", 0, 0, 32, 32},
    {"data/arrow_left.bmp", 0, 0, 32, 32},
    {"data/arrow_right.bmp", 0, 0, 32, 32},
    {"data/fire.bmp", 3, 5.0f, 32, 64},
    {"data/player_broken.bmp", 0, 0, 32, 64},
    {"data/logo.bmp", 0, 0, 300, 180},
    {"data/end.bmp", 0, 0, 300, 180},
};
// clang-format on

const char* const kSounds[] = {
    "data/Hit_Hurt10.wav", "data/Powerup10.wav",  "data/Powerup30.wav",  "data/Laser_Shoot2.wav",
    "data/Explosion2.wav", "data/Hit_Hurt16.wav", "data/Explosion16.wav"};

class AssetsWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenTestWindow(kWidth, kHeight); }
};

// What the loaders printed while f ran.
template <class F>
std::string Said(F f) {
  fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST_F(AssetsWindow, EveryPictureAndStripLoadsSilentlyAtItsSize) {
  for (const Loadable& p : kPictures) {
    SCOPED_TRACE(p.file);
    int w = -1, h = -1;
    std::string said;
    if (p.frames) {
      Anim a = nullptr;
      said = Said([&] { a = Anim_LoadAnim(p.file, p.frames, p.fps); });
      ASSERT_NE(a, nullptr);
      Anim_GetSize(a, &w, &h);
    } else {
      DrawImg img = nullptr;
      said = Said([&] { img = Draw_LoadImage(p.file); });
      ASSERT_NE(img, nullptr);
      Draw_GetSize(img, &w, &h);
    }
    EXPECT_EQ(said, "");
    EXPECT_EQ(w, p.w);
    EXPECT_EQ(h, p.h);
  }
}

TEST_F(AssetsWindow, EverySoundLoadsSilently) {
  for (const char* file : kSounds) {
    SCOPED_TRACE(file);
    AudioSnd s = nullptr;
    std::string said = Said([&] { s = Audio_LoadSound(file); });
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(said, "");
  }
}

// Pixel (x, y), y from the top, of a 32-bit bitmap file, as red, green, blue, alpha.
std::vector<uint8_t> FilePixel(const char* file, int x, int y) {
  std::string s = ReadFile(file);
  std::vector<uint8_t> b(s.begin(), s.end());
  if (b.empty()) return b;
  int w = b[18] | (b[19] << 8), h = b[22] | (b[23] << 8);
  const uint8_t* p = &b[54 + ((size_t)(h - 1 - y) * w + x) * 4];
  return {p[2], p[1], p[0], p[3]};
}

TEST_F(AssetsWindow, DrawnSpritesShowTheirFileColoursAndSeeThroughCorners) {
  DrawImg floor = Draw_LoadImage("data/floor.bmp");
  DrawImg arrow = Draw_LoadImage("data/arrow_right.bmp");
  ASSERT_NE(floor, nullptr);
  ASSERT_NE(arrow, nullptr);
  Draw_SetColor(1, 1, 1, 1);
  Draw_Clean(0, 0, 0);
  Draw_DrawImg(floor, 100, 100);
  Draw_DrawImg(arrow, 100, 100);
  // A pixel of stone the arrow leaves uncovered keeps the floor's colour (so
  // the bytes are in the order the loader expects), and the arrow's own
  // pixels show its colours.
  std::vector<uint8_t> corner = FilePixel("data/arrow_right.bmp", 2, 2);
  ASSERT_EQ(corner.size(), 4u);
  ASSERT_EQ(corner[3], 0) << "the arrow's corner is not transparent";
  std::vector<uint8_t> stone = FilePixel("data/floor.bmp", 2, 2);
  EXPECT_EQ(WindowRgb(102, 102), std::vector<int>(stone.begin(), stone.begin() + 3));
  std::vector<uint8_t> head = FilePixel("data/arrow_right.bmp", 25, 15);
  ASSERT_EQ(head[3], 255) << "the arrow head is not opaque where expected";
  EXPECT_EQ(WindowRgb(125, 115), std::vector<int>(head.begin(), head.begin() + 3));
}

}  // namespace
