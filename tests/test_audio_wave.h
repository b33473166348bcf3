// Shared by the audio tests and the game-world testkit: writes small PCM wave
// files (bytes from tests/wavefile.h) and mixes buffers.
#ifndef TESTS_TEST_AUDIO_WAVE_H
#define TESTS_TEST_AUDIO_WAVE_H

#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Audio.h"
#include "tests/testfiles.h"
#include "tests/wavefile.h"

// A scratch path unique to this process.
inline std::string AudioTestPath(const std::string& name) {
  return ScratchPath("audio_" + name);
}

inline std::string AudioTestWriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = AudioTestPath(name);
  WriteFile(path, bytes);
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
