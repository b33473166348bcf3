// Bitmap loading: a 256 by 256 picture at 32 and 24 bits, and the refusal of a
// corrupt header that claims a giant picture (which must cost next to nothing).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "platform/Draw.h"

static std::string WriteBmp(const char* name, int w, int h, int bpp) {
  int pitch = (w * bpp / 8 + 3) / 4 * 4;
  std::vector<uint8_t> b(54 + pitch * h, 0x5A);
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, (uint32_t)b.size());
  put32(6, 0);
  put32(10, 54);
  put32(14, 40);
  put32(18, (uint32_t)w);
  put32(22, (uint32_t)h);
  b[26] = 1;
  b[27] = 0;
  b[28] = (uint8_t)bpp;
  b[29] = 0;
  put32(30, 0);
  std::string path = std::string("/tmp/bench_platform_") + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
  }
  return path;
}

static void BM_LoadSurface(benchmark::State& state, int bpp) {
  std::string path = WriteBmp(bpp == 32 ? "32.bmp" : "24.bmp", 256, 256, bpp);
  for (auto _ : state) {
    SDL_Surface* s = Draw_LoadSurface(path.c_str());
    if (!s) {
      state.SkipWithError("load failed");
      break;
    }
    SDL_FreeSurface(s);
  }
  state.SetBytesProcessed(state.iterations() * 256 * 256 * 4);
}
BENCHMARK_CAPTURE(BM_LoadSurface, rgba32, 32);
BENCHMARK_CAPTURE(BM_LoadSurface, rgb24, 24);

static void BM_RefuseOversizedHeader(benchmark::State& state) {
  std::string path = WriteBmp("oversized.bmp", 17, 1, 8);
  // Shrink to the 98-byte file whose header claims a height of -671088631.
  std::vector<uint8_t> b(98, 0);
  FILE* f = fopen(path.c_str(), "rb");
  if (f) {
    if (fread(b.data(), 1, 54, f) != 54) state.SkipWithError("short read");
    fclose(f);
  }
  uint32_t h = (uint32_t)-671088631;
  for (int i = 0; i < 4; i++) b[22 + i] = (uint8_t)(h >> (8 * i));
  b[2] = 98;
  b[3] = b[4] = b[5] = 0;
  f = fopen(path.c_str(), "wb");
  if (f) {
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
  }
  // The two failure lines go to standard output on every call.
  FILE* saved = stdout;
  stdout = fopen("/dev/null", "w");
  for (auto _ : state) benchmark::DoNotOptimize(Draw_LoadSurface(path.c_str()));
  fclose(stdout);
  stdout = saved;
}
BENCHMARK(BM_RefuseOversizedHeader);
