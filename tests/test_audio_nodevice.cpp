// With no sound card and no SDL_AUDIODRIVER set, the device does not open:
// Audio_Init says why and fails, and the game goes on silent.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "platform/Audio.h"
#include "tests/test_audio_wave.h"

namespace {

TEST(AudioNoDevice, InitFailsWithItsMessagesAndPlayingStaysSilent) {
  unsetenv("SDL_AUDIODRIVER");
  AudioSnd snd = AudioTestSound("quiet.wav", std::vector<int16_t>(100, 1000));
  ASSERT_NE(snd, nullptr) << "loading needs no device";

  // Before any mixer is open, playing queues nothing.
  Audio_PlaySound(snd, 1, 1);
  int playing = -1, free_count = -1, allocated = -1;
  Audio_GetChannels(&playing, &free_count, &allocated);
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(allocated, 0);

  testing::internal::CaptureStdout();
  int ok = Audio_Init();
  std::string said = testing::internal::GetCapturedStdout();
  if (ok) GTEST_SKIP() << "this machine has a sound device";

  // Either the subsystem or the device fails, depending on the library's
  // back ends; each prints its line and then the library's error.
  const bool init_failed = said.rfind("Audio_Init: Failure initializing SDL Audio.\n", 0) == 0;
  const bool open_failed = said.rfind("Audio_Init: Failure opening audio.\n", 0) == 0;
  EXPECT_TRUE(init_failed || open_failed) << said;
  const size_t second = said.find('\n') + 1;
  EXPECT_EQ(said.substr(second).rfind("Audio_Init: SDL Error: ", 0), 0u) << said;
  EXPECT_EQ(said.back(), '\n');

  // The game runs on without sound: nothing is queued, nothing is allocated.
  for (int i = 0; i < 100; i++) Audio_PlaySound(snd, 1, 1);
  Audio_GetChannels(&playing, &free_count, &allocated);
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(allocated, 0);
}

}  // namespace
