// The desktop's bitmap decoding: the library's loader, then the pixels brought
// to red, green, blue, alpha bytes, the order the texture upload reads.
// Depends on: SDL 1.2 (bitmap loader, surface conversion).
#include "platform/BitmapDecode.h"

#include <SDL.h>

SDL_Surface* BitmapDecode_Load(const char* filename, long long size) {
  (void)size;  // the loader reads the file itself
  SDL_RWops* rw = SDL_RWFromFile(filename, "rb");
  SDL_Surface* surf = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
  if (!surf) return nullptr;

  SDL_PixelFormat* fmt = surf->format;
  if (SDL_BYTEORDER == SDL_LIL_ENDIAN && fmt->BytesPerPixel == 4 && fmt->Rmask == 0x00FF0000 &&
      fmt->Gmask == 0x0000FF00 && fmt->Bmask == 0x000000FF) {
    // Stored as blue, green, red, alpha; the upload wants red first. The fourth
    // byte is the art's opacity whether or not the loader calls it alpha.
    unsigned char* p = (unsigned char*)surf->pixels;
    for (int i = 0; i < surf->w * surf->h; i++, p += 4) {
      unsigned char t = p[0];
      p[0] = p[2];
      p[2] = t;
    }
    return surf;
  }

  // Any other layout (24-bit, paletted, 16-bit, other masks) is converted to
  // red, green, blue, alpha bytes, since the upload reads 4 bytes per pixel.
  SDL_PixelFormat rgba = {};
  rgba.BitsPerPixel = 32;
  rgba.BytesPerPixel = 4;
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  rgba.Rmask = 0x000000FF;
  rgba.Gmask = 0x0000FF00;
  rgba.Bmask = 0x00FF0000;
  rgba.Amask = 0xFF000000;
  rgba.Rshift = 0;
  rgba.Gshift = 8;
  rgba.Bshift = 16;
  rgba.Ashift = 24;
#else
  rgba.Rmask = 0xFF000000;
  rgba.Gmask = 0x00FF0000;
  rgba.Bmask = 0x0000FF00;
  rgba.Amask = 0x000000FF;
  rgba.Rshift = 24;
  rgba.Gshift = 16;
  rgba.Bshift = 8;
  rgba.Ashift = 0;
#endif
  rgba.alpha = 255;
  bool opaque = fmt->Amask == 0;
  SDL_Surface* conv = SDL_ConvertSurface(surf, &rgba, SDL_SWSURFACE);
  SDL_FreeSurface(surf);
  if (!conv) return nullptr;
  if (opaque) {
    SDL_LockSurface(conv);
    for (int y = 0; y < conv->h; y++) {
      unsigned char* p = (unsigned char*)conv->pixels + y * conv->pitch;
      for (int x = 0; x < conv->w; x++) p[x * 4 + 3] = 255;
    }
    SDL_UnlockSurface(conv);
  }
  return conv;
}
