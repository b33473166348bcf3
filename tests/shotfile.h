// Reads a bitmap file, whatever its pixel layout, as RGB bytes: screenshots
// written by the game or by the drawing code, checked pixel by pixel.
#ifndef TESTS_SHOTFILE_H
#define TESTS_SHOTFILE_H

#include <SDL.h>
#include <string.h>

#include <string>
#include <vector>

// An RGB picture read from a bitmap file, rows from the top.
struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[(y * w + x) * 3]; }
};

// False if the file cannot be read as a bitmap.
inline bool LoadShot(const std::string& path, Shot* shot) {
  SDL_Surface* s = SDL_LoadBMP(path.c_str());
  if (!s) return false;
  shot->w = s->w;
  shot->h = s->h;
  shot->rgb.assign(s->w * s->h * 3, 0);
  SDL_LockSurface(s);
  int bpp = s->format->BytesPerPixel;
  for (int y = 0; y < s->h; y++) {
    for (int x = 0; x < s->w; x++) {
      const unsigned char* p = (const unsigned char*)s->pixels + y * s->pitch + x * bpp;
      Uint32 v = 0;
      memcpy(&v, p, bpp < 4 ? bpp : 4);
      Uint8 r, g, b;
      SDL_GetRGB(v, s->format, &r, &g, &b);
      unsigned char* q = &shot->rgb[(y * s->w + x) * 3];
      q[0] = r;
      q[1] = g;
      q[2] = b;
    }
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return true;
}

#endif
