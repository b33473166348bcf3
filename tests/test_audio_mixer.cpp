// The mixer callback on buffers the test owns, and wave loading. No device:
// the mixer is opened offline and the test calls the callback itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "tests/test_audio_wave.h"

namespace {

// Plays small sounds made by the test through the mixer and compares the samples that come out
// with numbers worked out by hand. A sound is written and loaded by AudioTestSound, started by
// Audio_PlaySound, and heard only when AudioTestMix asks for a number of stereo frames, left and
// right interleaved. The channel lists and the master volume live in the mixer and outlast a test,
// so tests drain the channels first and put the volume back. The AudioLoad tests cover the loader:
// what it accepts, and what it prints when it refuses.
class AudioMixer : public ::testing::Test {
 protected:
  void SetUp() override {
    Audio_InitOffline();
    // A sound still playing from an earlier test would be added to this one's mix. Failing here
    // also keeps the test body from running.
    ASSERT_TRUE(AudioTestDrain());
  }
};

// A sound one sample long, with the gains handed to Audio_PlaySound as they are, even outside 0 to
// 1.
struct Voice {
  int16_t sample;  // every sample of the sound has this value
  float left, right;
};

struct MixCase {
  const char* what;
  std::vector<Voice> voices;  // in the order they are started
  int16_t left, right;        // first frame of the output
};

// Gains become whole numbers up to 255 and each product is shifted right by 8. In the first case
// 12000 * 255 >> 8 is 11953, and two of those make 23906, which clamps to 16384.
TEST_F(AudioMixer, FirstFrameOfTheMix) {
  // clang-format off
  const MixCase cases[] = {
      {"two full sounds of 12000 clamp at half scale", {{12000, 1, 1}, {12000, 1, 1}}, 16384, 16384},
      {"two full sounds of -12000 clamp at minus half scale", {{-12000, 1, 1}, {-12000, 1, 1}}, -16384, -16384},
      {"the shift rounds toward minus infinity", {{-1, 1, 1}}, -1, -1},
      {"+1 at 255 is lost", {{1, 1, 1}}, 0, 0},
      {"full volume is 255/256", {{256, 1, 1}}, 255, 255},
      {"1.0 and 0.5 become 255 and 127", {{256, 1.0f, 0.5f}}, 255, 127},
      {"volumes truncate toward zero", {{256, 0.999f, 0.004f}}, 254, 1},
      {"silent voices", {{256, 0, 0}}, 0, 0},
      // A gain beyond 0..1 holds at the end instead of wrapping round in 8 bits.
      {"gains outside 0..1", {{256, 1.5f, -0.5f}}, 255, 0},
      {"each channel on its own side", {{256, 1, 0}, {-256, 0, 1}}, 255, -255},
      // The newest is mixed first: -19922 clamps to -16384 before +19921 is added.
      // The other order would give 16384 - 19922 = -3538.
      {"the newest sound is mixed first", {{20000, 1, 1}, {-20000, 1, 1}}, 3537, 3537},
  };
  // clang-format on
  for (const MixCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(AudioTestDrain());
    for (size_t i = 0; i < c.voices.size(); i++) {
      AudioSnd snd = AudioTestSound("v" + std::to_string(i) + ".wav", {c.voices[i].sample});
      ASSERT_NE(snd, nullptr);
      Audio_PlaySound(snd, c.voices[i].left, c.voices[i].right);
    }
    // Four frames are eight values. The voices last one sample, so all after the first frame must
    // be silence.
    std::vector<int16_t> out = AudioTestMix(4);
    EXPECT_EQ(out[0], c.left);
    EXPECT_EQ(out[1], c.right);
    for (size_t i = 2; i < out.size(); i++) EXPECT_EQ(out[i], 0) << "sample " << i;
  }
}

// The player's volume scales the mix after the half-scale clamp: full volume
// leaves every sample as it was, and the clamped sum only gets quieter.
TEST_F(AudioMixer, MasterVolumeScalesTheClampedMix) {
  // clang-format off
  struct Case { float master; int16_t sample; int voices; int16_t out; } cases[] = {
      {1.0f, 256, 1, 255},     {0.5f, 256, 1, 127},  {0.0f, 256, 1, 0},
      {0.7f, -256, 1, -179},   // 179 / 256 of -255 is -178.3: toward minus infinity
      {0.5f, 12000, 2, 8192},  // 16384 clamped first, then halved
      {2.0f, 256, 1, 255},     {-1.0f, 256, 1, 0},  // held at the ends
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.master);
    ASSERT_TRUE(AudioTestDrain());
    // The master volume applies to the whole mix, not to one voice: two voices of 12000 reach the
    // clamp at 16384 before 0.5 brings them to 8192.
    Audio_SetMasterVolume(c.master);
    for (int v = 0; v < c.voices; v++) {
      AudioSnd snd = AudioTestSound("m" + std::to_string(v) + ".wav", {c.sample});
      ASSERT_NE(snd, nullptr);
      Audio_PlaySound(snd, 1, 1);
    }
    std::vector<int16_t> out = AudioTestMix(2);
    EXPECT_EQ(out[0], c.out);
    EXPECT_EQ(out[1], c.out);
  }
  // The setting would otherwise carry over and scale the output of every later test in this
  // process.
  Audio_SetMasterVolume(1.0f);
  EXPECT_EQ(Audio_GetMasterVolume(), 1.0f);
}

TEST_F(AudioMixer, NothingPlayingGivesSilenceOverTheWholeBuffer) {
  // An odd byte count still clears every byte.
  for (int bytes : {4096, 4099, 2, 0}) {
    // The fill is not zero, so a byte the callback skips shows up. The one extra byte at the end
    // is a guard that must keep its value.
    std::vector<unsigned char> buf((size_t)bytes + 1, 0x55);
    Audio_MixerCallback(nullptr, buf.data(), bytes);
    for (int i = 0; i < bytes; i++) ASSERT_EQ(buf[i], 0) << bytes << " bytes, byte " << i;
    EXPECT_EQ(buf[bytes], 0x55) << "wrote past the buffer";
  }
}

TEST_F(AudioMixer, SoundPlaysInOrderAcrossBuffersAndStartsAtABuffer) {
  std::vector<int16_t> ramp;
  // The ramp runs from -14000 to 14971, inside the clamp, and no two samples are equal even after
  // scaling, so a lost, repeated or swapped sample is caught.
  for (int i = 0; i < 1000; i++) ramp.push_back((int16_t)(i * 29 - 14000));
  AudioSnd snd = AudioTestSound("ramp.wav", ramp);
  ASSERT_NE(snd, nullptr);

  // Something playing meanwhile shows the new sound starts at the next buffer.
  AudioSnd other = AudioTestSound("other.wav", std::vector<int16_t>(5000, 0));
  // Its 5000 zero samples outlast the 77 + 1200 frames mixed here and add nothing to the sums.
  Audio_PlaySound(other, 1, 1);
  AudioTestMix(77);
  Audio_PlaySound(snd, 1.0f, 0.5f);

  std::vector<int16_t> got;
  // Twelve buffers of 100 frames hold the 1000 of the ramp and 200 of silence after it.
  for (int n = 0; n < 12; n++) {
    std::vector<int16_t> out = AudioTestMix(100);
    got.insert(got.end(), out.begin(), out.end());
  }
  for (size_t i = 0; i < ramp.size(); i++) {
    ASSERT_EQ(got[2 * i], (ramp[i] * 255) >> 8) << "frame " << i;
    ASSERT_EQ(got[2 * i + 1], (ramp[i] * 127) >> 8) << "frame " << i;
  }
  for (size_t i = ramp.size() * 2; i < got.size(); i++) ASSERT_EQ(got[i], 0) << i;
}

TEST_F(AudioMixer, ChannelIsRetiredByTheCallAfterItsLastSamples) {
  // A sound that fills one buffer exactly, one that runs a single sample into the second, and one
  // far shorter than a buffer.
  for (int length : {1024, 1025, 1}) {
    SCOPED_TRACE(length);
    AudioSnd snd = AudioTestSound("len.wav", std::vector<int16_t>((size_t)length, 1000));
    ASSERT_NE(snd, nullptr);
    Audio_PlaySound(snd, 1, 1);

    int frames_mixed = 0, calls = 0, playing = 0, free_now = 0, allocated = 0;
    while (frames_mixed < length) {
      std::vector<int16_t> out = AudioTestMix(1024);
      calls++;
      for (int i = 0; i < 1024 && frames_mixed < length; i++, frames_mixed++)
        ASSERT_EQ(out[2 * i], (1000 * 255) >> 8) << "frame " << frames_mixed;
      Audio_GetChannels(&playing, &free_now, nullptr);
      ASSERT_EQ(playing, 1) << "retired in the call that mixed its last samples";
    }
    // Rounded up to whole buffers: 1024 samples take 1 call, 1025 take 2, and 1 takes 1.
    EXPECT_EQ(calls, (length + 1023) / 1024);

    // This extra call finds no samples left, gives silence and moves the channel to the free list.
    std::vector<int16_t> out = AudioTestMix(1024);
    for (int16_t s : out) ASSERT_EQ(s, 0);
    Audio_GetChannels(&playing, &free_now, &allocated);
    EXPECT_EQ(playing, 0);
    EXPECT_EQ(free_now, allocated);
  }
}

TEST_F(AudioMixer, FreeListIsReusedInTheSteadyState) {
  AudioSnd snd = AudioTestSound("short.wav", std::vector<int16_t>(300, 100));
  ASSERT_NE(snd, nullptr);
  // Warm up: three at once need three records.
  for (int i = 0; i < 3; i++) Audio_PlaySound(snd, 1, 1);
  ASSERT_TRUE(AudioTestDrain());
  int allocated = 0, free_count = 0;
  Audio_GetChannels(nullptr, &free_count, &allocated);
  // At least three, not exactly three: records allocated by earlier tests in the same process are
  // still counted.
  ASSERT_GE(allocated, 3);
  EXPECT_EQ(free_count, allocated);

  for (int round = 0; round < 200; round++) {
    for (int i = 0; i < 3; i++) Audio_PlaySound(snd, 1, 1);
    ASSERT_TRUE(AudioTestDrain());
  }
  int allocated_after = 0, free_after = 0;
  Audio_GetChannels(nullptr, &free_after, &allocated_after);
  // 600 more sounds, never more than three at once, must not allocate a single new record.
  EXPECT_EQ(allocated_after, allocated);
  EXPECT_EQ(free_after, allocated);
}

TEST_F(AudioMixer, NullSoundChangesNothing) {
  int before[3], after[3];
  Audio_GetChannels(&before[0], &before[1], &before[2]);
  Audio_PlaySound(nullptr, 1, 1);
  Audio_GetChannels(&after[0], &after[1], &after[2]);
  // Playing, free and allocated counts must all match, so a null sound may not even take a channel
  // from the free list.
  EXPECT_EQ(std::vector<int>(before, before + 3), std::vector<int>(after, after + 3));
  for (int16_t s : AudioTestMix(64)) ASSERT_EQ(s, 0);
}

TEST(AudioLoad, SixteenBitMono44100LoadsWithItsSamples) {
  // These tests do not use the fixture, so the mixer is opened and drained here.
  Audio_InitOffline();
  ASSERT_TRUE(AudioTestDrain());
  testing::internal::CaptureStdout();
  AudioSnd snd = AudioTestSound("ok.wav", {256, -512, 32767, -32768, 0, 7});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(snd, nullptr);

  Audio_PlaySound(snd, 1, 1);
  std::vector<int16_t> out = AudioTestMix(8);
  // Each sample times 255 >> 8, then clamped: 32767 gives 32639 and is held at 16384, while 7
  // gives 6. The last two frames lie past the six samples.
  const int16_t expect[] = {255, -510, 16384, -16384, 0, 6, 0, 0};
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(out[2 * i], expect[i]) << "frame " << i;
    EXPECT_EQ(out[2 * i + 1], expect[i]) << "frame " << i;
  }
}

TEST(AudioLoad, OtherFormatsAreRefused) {
  // Each case departs from mono, 16 bits and 44100 Hz in one field only, so every check in the
  // loader is tried by itself.
  struct Format {
    const char* what;
    int channels, bits, rate;
  };
  // clang-format off
  const Format formats[] = {
      {"stereo", 2, 16, 44100},
      {"8-bit", 1, 8, 44100},
      {"22050 Hz", 1, 16, 22050},
  };
  // clang-format on
  for (const Format& f : formats) {
    SCOPED_TRACE(f.what);
    // 400 bytes make whole frames in all three formats, so the format is the only thing to refuse.
    std::string path = AudioTestWriteFile(
        "fmt.wav", AudioTestWaveBytes(f.channels, f.bits, f.rate, std::vector<uint8_t>(400, 0x40)));
    testing::internal::CaptureStdout();
    AudioSnd snd = Audio_LoadSound(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Audio_LoadSound: Failure opening sound " + path + ": format 1, " +
                  std::to_string(f.rate) + " Hz, " + std::to_string(f.bits) + " bits, " +
                  std::to_string(f.channels) + " channels. (44.1Khz/16b/1c).\n");
    EXPECT_EQ(snd, nullptr);
    remove(path.c_str());
  }
}

TEST(AudioLoad, MissingOrBrokenFileNamesTheFile) {
  std::vector<uint8_t> whole = AudioTestWaveBytes(1, 16, 44100, AudioTestPcm16({1, 2, 3, 4}));
  struct Broken {
    const char* what;
    bool exists;
    std::vector<uint8_t> bytes;
  };
  // clang-format off
  const Broken files[] = {
      {"missing", false, {}},
      {"empty", true, {}},
      {"cut inside the header", true, std::vector<uint8_t>(whole.begin(), whole.begin() + 30)},
      {"not a wave", true, std::vector<uint8_t>(64, 'x')},
  };
  // clang-format on
  for (const Broken& b : files) {
    SCOPED_TRACE(b.what);
    std::string path = AudioTestPath("broken.wav");
    // A file left by an earlier run would turn the missing case into another one.
    remove(path.c_str());
    if (b.exists) AudioTestWriteFile("broken.wav", b.bytes);
    testing::internal::CaptureStdout();
    AudioSnd snd = Audio_LoadSound(path.c_str());
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(snd, nullptr);
    const std::string first = "Audio_LoadSound: Failure Loading sound: " + path + "\n";
    EXPECT_EQ(said.substr(0, first.size()), first);
    // The min keeps substr from throwing when the output is shorter than the expected first line.
    const std::string second = said.substr(std::min(first.size(), said.size()));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The reason SDL gives after it is left unchecked.
    EXPECT_EQ(second.rfind("Audio_LoadSound: SDL Error: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    remove(path.c_str());
  }
}

}  // namespace
