// Shared by the audio tests and the game-world testkit: writes small PCM wave
// files and mixes buffers.
#ifndef TESTS_TEST_AUDIO_WAVE_H
#define TESTS_TEST_AUDIO_WAVE_H

#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Audio.h"

// A path in the test temp dir, unique to this process.
inline std::string AudioTestPath(const std::string& name) {
  return testing::TempDir() + "audio_" + std::to_string(getpid()) + "_" + name;
}

inline void AudioTestPut16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back((uint8_t)(v & 0xff));
  out.push_back((uint8_t)((v >> 8) & 0xff));
}

inline void AudioTestPut32(std::vector<uint8_t>& out, unsigned v) {
  AudioTestPut16(out, v & 0xffff);
  AudioTestPut16(out, v >> 16);
}

// The bytes of a PCM RIFF wave file holding data as it is.
inline std::vector<uint8_t> AudioTestWaveBytes(int channels, int bits, int rate,
                                               const std::vector<uint8_t>& data) {
  std::vector<uint8_t> f;
  const int block = channels * bits / 8;
  f.insert(f.end(), {'R', 'I', 'F', 'F'});
  AudioTestPut32(f, (unsigned)(36 + data.size()));
  f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  AudioTestPut32(f, 16);
  AudioTestPut16(f, 1);  // PCM
  AudioTestPut16(f, (unsigned)channels);
  AudioTestPut32(f, (unsigned)rate);
  AudioTestPut32(f, (unsigned)(rate * block));
  AudioTestPut16(f, (unsigned)block);
  AudioTestPut16(f, (unsigned)bits);
  f.insert(f.end(), {'d', 'a', 't', 'a'});
  AudioTestPut32(f, (unsigned)data.size());
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

inline std::vector<uint8_t> AudioTestPcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> data;
  for (int16_t s : samples) AudioTestPut16(data, (uint16_t)s);
  return data;
}

inline std::string AudioTestWriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = AudioTestPath(name);
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return path;
}

// Writes and loads a 16-bit mono 44100 Hz sound; null if loading failed.
inline AudioSnd AudioTestSound(const std::string& name, const std::vector<int16_t>& samples) {
  std::string path =
      AudioTestWriteFile(name, AudioTestWaveBytes(1, 16, 44100, AudioTestPcm16(samples)));
  AudioSnd snd = Audio_LoadSound(path.c_str());
  remove(path.c_str());
  return snd;
}

inline int AudioTestPlaying() {
  int playing = 0;
  Audio_GetChannels(&playing, nullptr, nullptr);
  return playing;
}

// Runs the mixer with one buffer of the given frame count; returns L, R, L, R...
inline std::vector<int16_t> AudioTestMix(int frames) {
  std::vector<int16_t> buf((size_t)frames * 2, 0x5555);
  Audio_MixerCallback(nullptr, (unsigned char*)buf.data(), frames * 4);
  return buf;
}

// Mixes until every channel has been retired; false if that never happens.
inline bool AudioTestDrain() {
  for (int i = 0; i < 100000 && AudioTestPlaying() > 0; i++) AudioTestMix(1024);
  return AudioTestPlaying() == 0;
}

#endif
