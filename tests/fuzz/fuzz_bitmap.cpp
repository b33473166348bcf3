// Fuzz harness of the bitmap loader: the bytes are a file in data/, loaded as
// the game loads its images (without the texture upload, which needs a window).
#include <SDL.h>

#include "platform/Draw.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzQuiet();
  FuzzEnterScratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWrite("data/fuzz.bmp", data, size);
  SDL_Surface* s = Draw_LoadSurface("data/fuzz.bmp");
  if (s) {
    // Touch every pixel the upload would read: a surface smaller than it claims shows here.
    volatile unsigned sum = 0;
    for (int y = 0; y < s->h; y++) {
      const uint8_t* row = (const uint8_t*)s->pixels + (size_t)y * s->pitch;
      for (int x = 0; x < s->w * 4; x++) sum = sum + row[x];
    }
    SDL_FreeSurface(s);
  }
  return 0;
}
