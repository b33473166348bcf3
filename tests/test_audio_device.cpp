// The mixer on the real device, through SDL's file-writing driver: what the
// device receives is captured as headerless signed 16-bit little-endian
// stereo frames. SDL_DISKAUDIODELAY=0 runs it far faster than real time, so
// every wait here is bounded and the device is closed when the suite ends.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Audio.h"
#include "tests/test_audio_wave.h"

namespace {

std::string g_capture;
bool g_opened = false;
std::atomic<bool> g_suite_done{false};

// The driver writes tens of megabytes a second: should the suite ever hang,
// end the process and drop the capture rather than fill the disk.
void Watchdog() {
  for (int s = 0; s < 120 && !g_suite_done; s++)
    std::this_thread::sleep_for(std::chrono::seconds(1));
  if (g_suite_done) return;
  remove(g_capture.c_str());
  printf("test_audio_device: no end after 120 s; capture removed\n");
  fflush(stdout);
  _exit(1);
}

long CaptureSize() {
  struct stat st;
  return stat(g_capture.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

// Waits (at most 20 s) until the capture holds at least bytes bytes.
bool WaitCapture(long bytes) {
  for (int i = 0; i < 20000; i++) {
    if (CaptureSize() >= bytes) return true;
    SDL_Delay(1);
  }
  return false;
}

// Waits (at most 20 s) until every channel has been retired.
bool WaitIdle() {
  for (int i = 0; i < 20000; i++) {
    if (AudioTestPlaying() == 0) return true;
    SDL_Delay(1);
  }
  return false;
}

std::vector<int16_t> ReadCapture() {
  std::vector<int16_t> frames;
  FILE* f = fopen(g_capture.c_str(), "rb");
  if (!f) return frames;
  int16_t buf[4096];
  size_t n;
  while ((n = fread(buf, sizeof(int16_t), 4096, f)) > 0) frames.insert(frames.end(), buf, buf + n);
  fclose(f);
  return frames;
}

class AudioDevice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_capture = AudioTestPath("capture.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", g_capture.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    g_opened = Audio_Init() == 1;
    std::thread(Watchdog).detach();
  }
  static void TearDownTestSuite() {
    // The game never closes the device; the test must, or the file grows on.
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    remove(g_capture.c_str());
    g_suite_done = true;
  }
  void SetUp() override { ASSERT_TRUE(g_opened) << "the disk driver did not open"; }
};

TEST_F(AudioDevice, CapturedOutputHoldsExactlyTheMixedSamples) {
  ASSERT_TRUE(WaitIdle());
  // Two overlapping sounds, loud enough to clamp, of different lengths.
  std::vector<int16_t> a, b;
  for (int i = 0; i < 3000; i++) a.push_back((int16_t)((i * 7919) % 30001 - 15000));
  for (int i = 0; i < 1500; i++) b.push_back((int16_t)(i % 2 ? 16000 : -9000));
  AudioSnd snd_a = AudioTestSound("a.wav", a);
  AudioSnd snd_b = AudioTestSound("b.wav", b);
  ASSERT_NE(snd_a, nullptr);
  ASSERT_NE(snd_b, nullptr);

  // Expected frames: b is newer, so it is mixed first, and each addition is
  // clamped at half scale.
  auto clamp = [](int v) { return v > 16384 ? 16384 : v < -16384 ? -16384 : v; };
  std::vector<int16_t> want;
  for (size_t i = 0; i < a.size(); i++) {
    int l = 0, r = 0;
    if (i < b.size()) {
      l = clamp(l + ((b[i] * 63) >> 8));
      r = clamp(r + ((b[i] * 255) >> 8));
    }
    l = clamp(l + ((a[i] * 255) >> 8));
    r = clamp(r + ((a[i] * 127) >> 8));
    want.push_back((int16_t)l);
    want.push_back((int16_t)r);
  }

  const long before = CaptureSize();
  // Held across both calls so that they start in the same device buffer
  // (the library's lock is recursive).
  SDL_LockAudio();
  Audio_PlaySound(snd_a, 1.0f, 0.5f);
  Audio_PlaySound(snd_b, 0.25f, 1.0f);
  SDL_UnlockAudio();
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(WaitCapture(before + (long)want.size() * 2 + 256 * 1024));

  std::vector<int16_t> got = ReadCapture();
  // Find the sound by its first frames; all before it since the start is silence.
  size_t at = got.size();
  for (size_t f = (size_t)(before > 0 ? before / 4 : 0) * 2; f + want.size() <= got.size();
       f += 2) {
    if (got[f] != 0 || got[f + 1] != 0) {
      at = f;
      break;
    }
  }
  ASSERT_LT(at, got.size()) << "the sound never reached the device";
  EXPECT_EQ((at / 2) % 1024, 0u) << "a sound starts at the beginning of a buffer";
  for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(got[at + i], want[i]) << "sample " << i;
  for (size_t i = at + want.size(); i < at + want.size() + 8192; i++)
    ASSERT_EQ(got[i], 0) << "after the sound, sample " << i - at;
}

TEST_F(AudioDevice, ThousandsOfOverlappingSoundsFromTheMainThread) {
  std::vector<AudioSnd> sounds;
  for (int len : {1, 700, 1024, 1025, 2500}) {
    sounds.push_back(AudioTestSound("s" + std::to_string(len) + ".wav",
                                    std::vector<int16_t>((size_t)len, (int16_t)(len * 5))));
    ASSERT_NE(sounds.back(), nullptr);
  }
  const int rounds = 2000, per_round = 25;
  for (int round = 0; round < rounds; round++) {
    for (int i = 0; i < per_round; i++)
      Audio_PlaySound(sounds[(size_t)(round + i) % sounds.size()], (i % 5) / 4.0f,
                      1.0f - (i % 3) / 2.0f);
    int playing = 0, free_count = 0, allocated = 0;
    Audio_GetChannels(&playing, &free_count, &allocated);
    ASSERT_EQ(playing + free_count, allocated) << "a channel left both lists, round " << round;
    if (round % 10 == 0) SDL_Delay(1);
  }

  ASSERT_TRUE(WaitIdle());
  int playing = 0, free_count = 0, allocated = 0;
  Audio_GetChannels(&playing, &free_count, &allocated);
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(free_count, allocated) << "every channel is back on the free list";
  // While the device ran, finished channels were handed out again.
  EXPECT_LT(allocated, rounds * per_round);
}

}  // namespace
