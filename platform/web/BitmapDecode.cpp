// The web's bitmap decoding. The web library's loader goes through a canvas,
// which rounds the colour of translucent pixels and breaks after a handle is
// freed; stb's decoder gives the file's bytes, as red, green, blue, alpha.
// Depends on: emscripten's stb_image (-sSTB_IMAGE), SDL surfaces, Sys for memory.
#include "platform/BitmapDecode.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <SDL.h>

#include "platform/Sys.h"

extern "C" unsigned char* stbi_load_from_memory(const unsigned char* buffer, int len, int* x,
                                                int* y, int* comp, int req_comp);
extern "C" void stbi_image_free(void* data);
extern "C" const char* stbi_failure_reason();

SDL_Surface* BitmapDecode_Load(const char* filename, long long size) {
  unsigned char* bytes = (unsigned char*)Sys_Alloc("Draw_LoadImage", (size_t)size);
  FILE* f = fopen(filename, "rb");
  size_t n = f ? fread(bytes, 1, (size_t)size, f) : 0;
  if (f) fclose(f);
  int w = 0, h = 0, comp = 0;
  unsigned char* pixels =
      n == (size_t)size ? stbi_load_from_memory(bytes, (int)n, &w, &h, &comp, 4) : nullptr;
  free(bytes);
  if (!pixels) {
    SDL_SetError("%s", n == (size_t)size ? stbi_failure_reason() : "cannot read the file");
    return nullptr;
  }
  SDL_Surface* surf =
      SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
  if (surf) {
    for (int y = 0; y < h; y++)
      memcpy((unsigned char*)surf->pixels + y * surf->pitch, pixels + (size_t)y * w * 4,
             (size_t)w * 4);
  }
  stbi_image_free(pixels);
  return surf;
}
