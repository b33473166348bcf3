// Fuzz harness of the bitmap loader: the bytes are a file in data/, loaded as
// the game loads its images (without the texture upload, which needs a window).
#include <SDL.h>
#include <string.h>

#include "platform/DrawBitmap.h"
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
    // Read every byte the upload would read, through memchr so that the address
    // sanitizer checks each row whole (an instrumented loop is too slow for big images).
    for (int y = 0; y < s->h; y++) {
      const uint8_t* row = (const uint8_t*)s->pixels + (size_t)y * s->pitch;
      volatile const void* found = memchr(row, 0x5A, (size_t)s->w * 4);
      (void)found;
    }
    SDL_FreeSurface(s);
  }
  return 0;
}
