// Cost of the mixing callback for one 1024-frame device buffer with 1, 8 and
// 32 sounds playing. The mixer runs offline on a buffer owned here.
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/Audio.h"
#include "tests/wavefile.h"

namespace {

constexpr int kFrames = 1024;
constexpr int kBuffersPerSound = 2000;  // the sound outlasts this many callbacks

// A long 16-bit mono 44100 Hz sound, written to a temporary wave file and loaded.
AudioSnd LongSound() {
  static AudioSnd snd = nullptr;
  if (snd) return snd;
  const unsigned n = (unsigned)kFrames * kBuffersPerSound;
  std::string path = "/tmp/bench_audio_" + std::to_string(getpid()) + ".wav";
  std::vector<int16_t> samples(n);
  uint32_t x = 12345;
  for (unsigned i = 0; i < n; i++) {
    x = x * 1664525u + 1013904223u;
    samples[i] = (int16_t)((x >> 16) & 0xffff);
  }
  std::vector<uint8_t> bytes = AudioTestWaveBytes(1, 16, 44100, AudioTestPcm16(samples));
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return nullptr;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  snd = Audio_LoadSound(path.c_str());
  remove(path.c_str());
  return snd;
}

void Restart(AudioSnd snd, int channels, std::vector<int16_t>& buf) {
  int playing = 1;
  while (playing > 0) {
    Audio_MixerCallback(nullptr, (unsigned char*)buf.data(), kFrames * 4);
    Audio_GetChannels(&playing, nullptr, nullptr);
  }
  for (int c = 0; c < channels; c++) Audio_PlaySound(snd, 0.2f + 0.02f * c, 0.9f - 0.02f * c);
}

void BM_MixerCallback(benchmark::State& state) {
  Audio_InitOffline();
  AudioSnd snd = LongSound();
  if (!snd) {
    state.SkipWithError("could not make the test sound");
    return;
  }
  const int channels = (int)state.range(0);
  std::vector<int16_t> buf((size_t)kFrames * 2);
  Restart(snd, channels, buf);
  int done = 0;
  for (auto _ : state) {
    Audio_MixerCallback(nullptr, (unsigned char*)buf.data(), kFrames * 4);
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
    if (++done == kBuffersPerSound - 1) {  // before any channel runs out
      state.PauseTiming();
      Restart(snd, channels, buf);
      done = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames * channels);
  state.counters["frames/s"] =
      benchmark::Counter((double)state.iterations() * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixerCallback)->Arg(1)->Arg(8)->Arg(32);

}  // namespace
