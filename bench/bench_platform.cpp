// Bitmap loading: a 256 by 256 picture at 32 and 24 bits, and the refusal of a
// corrupt header that claims a giant picture (which must cost next to nothing);
// replacing a file as the save and the screenshots are written.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "platform/DrawBitmap.h"
#include "platform/Sys.h"
#include "tests/bmpfile.h"

// A w by h picture at 24 or 32 bits in /tmp, every channel of every pixel 0x5A.
static std::string WriteBmp(const char* name, int w, int h, int bpp) {
  std::string path = std::string("/tmp/bench_platform_") + name;
  WriteFile(path, BmpBytes(w, h, bpp, [](int, int) { return Rgba{0x5A, 0x5A, 0x5A, 0x5A}; }));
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
  // A 98-byte file whose header claims a height of -671088631.
  std::vector<uint8_t> b = BmpBytes(17, 1, 24, [](int, int) { return Rgba{0, 0, 0, 0}; });
  b.resize(98);
  uint32_t h = (uint32_t)-671088631;
  for (int i = 0; i < 4; i++) {
    b[2 + i] = (uint8_t)(98u >> (8 * i));
    b[22 + i] = (uint8_t)(h >> (8 * i));
  }
  std::string path = "/tmp/bench_platform_oversized.bmp";
  WriteFile(path, b);
  // The two failure lines go to standard output on every call.
  FILE* saved = stdout;
  stdout = fopen("/dev/null", "w");
  for (auto _ : state) benchmark::DoNotOptimize(Draw_LoadSurface(path.c_str()));
  fclose(stdout);
  stdout = saved;
}
BENCHMARK(BM_RefuseOversizedHeader);

// One replacement through the temporary file, synced to the disk: the 8-byte
// save, and a 640 by 480 screenshot (24 bits), which F12 held writes every step.
// In the working folder, not /tmp, which may be a memory disk where a sync costs nothing.
static void BM_ReplaceFile(benchmark::State& state) {
  std::vector<unsigned char> bytes((size_t)state.range(0), 0x5A);
  std::string path = "bench_platform_replace.bin";
  for (auto _ : state) {
    if (!Sys_ReplaceFile("BM_ReplaceFile", path.c_str(), bytes.data(), bytes.size(), nullptr)) {
      state.SkipWithError("replace failed");
      break;
    }
  }
  remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_ReplaceFile)->Arg(8)->Arg(54 + 640 * 3 * 480)->Unit(benchmark::kMillisecond);
