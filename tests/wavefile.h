// PCM wave file bytes for the audio tests and benchmarks; needs no test framework.
#ifndef TESTS_WAVEFILE_H
#define TESTS_WAVEFILE_H

#include <stdint.h>

#include <vector>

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

#endif
