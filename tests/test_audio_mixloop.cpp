// The mixer's output, buffer after buffer, byte for byte against the plain
// loop written out here: one multiply, shift, add and half-scale clamp per
// sample and channel, newest sound first. No device: the mixer runs offline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Audio.h"
#include "tests/test_audio_wave.h"

namespace {

int Volume(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return (int)(v * 255);
}

struct Voice {
  std::vector<int16_t> samples;
  float left, right;
};

// What the mixer must give: every voice from the first buffer, newest first.
std::vector<int16_t> PlainMix(const std::vector<Voice>& voices, const std::vector<int>& buffers) {
  std::vector<int16_t> all;
  std::vector<size_t> pos(voices.size(), 0);
  for (int frames : buffers) {
    std::vector<int16_t> out((size_t)frames * 2, 0);
    for (size_t v = voices.size(); v-- > 0;) {
      const Voice& voice = voices[v];
      int lv = Volume(voice.left), rv = Volume(voice.right);
      for (int i = 0; i < frames && pos[v] < voice.samples.size(); i++, pos[v]++) {
        int s = voice.samples[pos[v]];
        int l = out[2 * i] + ((s * lv) >> 8), r = out[2 * i + 1] + ((s * rv) >> 8);
        out[2 * i] = (int16_t)(l > 16384 ? 16384 : l < -16384 ? -16384 : l);
        out[2 * i + 1] = (int16_t)(r > 16384 ? 16384 : r < -16384 ? -16384 : r);
      }
    }
    all.insert(all.end(), out.begin(), out.end());
  }
  return all;
}

std::vector<int16_t> Noise(unsigned seed, int n, int amplitude) {
  std::vector<int16_t> s;
  for (int i = 0; i < n; i++) {
    seed = seed * 1103515245u + 12345u;
    s.push_back((int16_t)((int)((seed >> 8) % (2u * amplitude + 1)) - amplitude));
  }
  return s;
}

TEST(AudioMixLoop, EveryBufferIsTheOneThePlainLoopGives) {
  struct Case {
    const char* what;
    int sounds;
    int amplitude;               // samples in -amplitude..amplitude
    std::vector<float> volumes;  // cycled over the sounds, left then right
    std::vector<int> lengths;    // cycled over the sounds, in samples
    std::vector<int> buffers;    // frames per callback
  };
  // clang-format off
  const Case cases[] = {
      {"one sound", 1, 12000, {1, 0.5f}, {4096}, {1024, 1024, 1024}},
      {"two sounds", 2, 20000, {0.37f, 0.81f}, {3000, 2500}, {1024, 1024, 1024}},
      {"32 sounds", 32, 32767, {1, 1, 0.3f, 0.9f}, {5000, 777, 2048}, {1024, 1024, 1024, 1024, 1024}},
      {"clamping at both ends", 8, 32767, {1, 1}, {2048}, {1024, 1024}},
      {"extremes of the samples", 3, 32768, {1, 1, 0.999f, 0.004f}, {1500}, {1024, 1024}},
      {"volumes 0, 1 and odd", 6, 30000, {0, 1, 1, 0, 0.5f, 0.2f, 0.77f, 0.33f}, {1024}, {1024}},
      {"sounds ending inside the buffer", 5, 16000, {0.9f, 0.6f}, {1, 7, 9, 1023, 1029}, {1024, 1024}},
      {"buffers of odd sizes", 4, 25000, {0.7f, 0.45f}, {4000}, {1, 7, 9, 15, 1021, 333, 2000}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Audio_InitOffline();
    ASSERT_TRUE(AudioTestDrain());
    std::vector<Voice> voices;
    for (int k = 0; k < c.sounds; k++) {
      Voice v;
      int len = c.lengths[k % c.lengths.size()];
      v.samples = Noise(17 + k, len, c.amplitude > 32767 ? 32767 : c.amplitude);
      if (c.amplitude > 32767) {
        for (size_t i = 0; i < v.samples.size(); i++) v.samples[i] = i % 2 ? 32767 : -32768;
      }
      v.left = c.volumes[(2 * k) % c.volumes.size()];
      v.right = c.volumes[(2 * k + 1) % c.volumes.size()];
      voices.push_back(v);
      AudioSnd snd = AudioTestSound("mix" + std::to_string(k) + ".wav", v.samples);
      ASSERT_NE(snd, nullptr);
      Audio_PlaySound(snd, v.left, v.right);
    }
    std::vector<int16_t> got;
    for (int frames : c.buffers) {
      std::vector<int16_t> out = AudioTestMix(frames);
      got.insert(got.end(), out.begin(), out.end());
    }
    std::vector<int16_t> want = PlainMix(voices, c.buffers);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
      ASSERT_EQ(got[i], want[i]) << "sample " << i;
    }
  }
}

}  // namespace
