// Sounds of the world placed in stereo by where they happen relative to the
// view. The mixer runs offline; a sound whose samples are all 256 comes out
// at exactly the 0..255 volume the channel was given.
#include <gtest/gtest.h>

#include <math.h>

#include "engine/GameLib.h"
#include "platform/Audio.h"
#include "tests/test_audio_wave.h"

namespace {

struct Placed {
  bool played;
  int left, right;  // channel volumes 0..255
};

// Plays snd at (x, y) and reads back the volumes the mixer was handed.
Placed PlayAt(AudioSnd snd, int x, int y) {
  Placed p = {false, 0, 0};
  EXPECT_TRUE(AudioTestDrain());
  GameLib_PlaySound(snd, x, y);
  p.played = AudioTestPlaying() > 0;
  std::vector<int16_t> out = AudioTestMix(1);
  p.left = out[0];
  p.right = out[1];
  return p;
}

int Vol(double gain) {
  return (int)(gain * 255);
}

TEST(PositionalSound, TheGameViewTable) {
  Audio_InitOffline();
  AudioSnd snd = AudioTestSound("unit.wav", {256});
  ASSERT_NE(snd, nullptr);
  int size[2] = {640, 480};
  GameLib_SetSize(size);

  // Listener at the view's centre, ears 38 px to each side, radius 384.
  struct Row {
    const char* what;
    int dx, dy;  // from the listener
    bool played;
    int left, right;
  };
  const double below = sqrt(38.0 * 38.0 + 100.0 * 100.0) / 384;
  // clang-format off
  const Row rows[] = {
      {"the listener", 0, 0, true, Vol(1 - 38.0 / 384), Vol(1 - 38.0 / 384)},
      {"the right ear", 38, 0, true, Vol(1 - 76.0 / 384), 255},
      {"the left ear", -38, 0, true, 255, Vol(1 - 76.0 / 384)},
      {"straight below", 0, 100, true, Vol(1 - below), Vol(1 - below)},
      {"straight above", 0, -100, true, Vol(1 - below), Vol(1 - below)},
      {"+346: the radius from the left ear", 346, 0, true, 0, Vol(1 - 308.0 / 384)},
      {"-346: the radius from the right ear", -346, 0, true, Vol(1 - 308.0 / 384), 0},
      {"+422: the radius from the right ear", 422, 0, false, 0, 0},
      {"384 below", 0, 384, false, 0, 0},
      {"far away", 5000, -7000, false, 0, 0},
  };
  // clang-format on
  // The listener follows the camera, wherever it is.
  const int cameras[][2] = {{0, 0}, {-1000, 250}, {4321, -77}};
  for (const auto& cam : cameras) {
    int pos[2] = {cam[0], cam[1]};
    GameLib_SetPos(pos);
    const int cx = cam[0] + 320, cy = cam[1] + 240;
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << r.what << ", camera " << cam[0] << "," << cam[1]);
      Placed p = PlayAt(snd, cx + r.dx, cy + r.dy);
      EXPECT_EQ(p.played, r.played);
      EXPECT_EQ(p.left, r.left);
      EXPECT_EQ(p.right, r.right);
    }
  }
}

TEST(PositionalSound, RadiusIsFromTheLongerSideOfAnyView) {
  Audio_InitOffline();
  AudioSnd snd = AudioTestSound("unit.wav", {256});
  ASSERT_NE(snd, nullptr);
  int pos[2] = {0, 0};
  GameLib_SetPos(pos);

  // A tall view of 301 by 501: listener (150, 250), radius 250 * 1.2 = 300,
  // ears 30 px to each side.
  int size[2] = {301, 501};
  GameLib_SetSize(size);
  Placed p = PlayAt(snd, 150 + 30, 250);
  EXPECT_EQ(p.right, 255);
  EXPECT_EQ(p.left, Vol(1 - 60.0 / 300));
  p = PlayAt(snd, 150 + 30, 250 + 150);
  EXPECT_EQ(p.right, Vol(1 - 150.0 / 300));
  EXPECT_EQ(p.left, Vol(1 - sqrt(60.0 * 60 + 150.0 * 150) / 300));
  p = PlayAt(snd, 150 - 330, 250);  // the radius left of the left ear
  EXPECT_FALSE(p.played);
}

TEST(PositionalSound, NullSoundPlaysNothing) {
  Audio_InitOffline();
  int size[2] = {640, 480};
  GameLib_SetSize(size);
  int pos[2] = {0, 0};
  GameLib_SetPos(pos);
  Placed p = PlayAt(nullptr, 320, 240);
  EXPECT_FALSE(p.played);
  EXPECT_EQ(p.left, 0);
  EXPECT_EQ(p.right, 0);
}

}  // namespace
