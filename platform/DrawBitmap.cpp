// Bitmap files checked before any loader sees them, then decoded.
// Depends on: SDL 1.2 (error text, surfaces), BitmapDecode for the build's
// decoder, Paths for where data files are.
#include "platform/DrawBitmap.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <SDL.h>

#include "platform/BitmapDecode.h"
#include "platform/Paths.h"

// Largest side a bitmap may claim; anything above is taken for a corrupt header.
constexpr int kMaxBitmapSide = 16384;
static_assert(DRAW_MAX_IMAGE_PIXELS <= (long long)kMaxBitmapSide * kMaxBitmapSide, "cap");

// ---------------------------------------------------------------- helpers

// Sets the SDL error from a printf format, formatted here: the SDL_SetError of
// some SDL 1.2 libraries knows no length modifiers and prints "%lld" as "lld".
#ifdef __GNUC__
__attribute__((format(printf, 1, 2)))
#endif
static void
Draw_SetError(const char* fmt, ...) {
  char msg[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(msg, sizeof msg, fmt, ap);
  va_end(ap);
  SDL_SetError("%s", msg);
}

static void Draw_LoadFailed(const char* filename) {
  printf("Draw_LoadImage: Failure Loading image: %s\n", filename);
  printf("Draw_LoadImage: SDL Error: %s\n", SDL_GetError());
}

static unsigned Draw_U16(const unsigned char* p) {
  return p[0] | (p[1] << 8);
}
static unsigned Draw_U32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24);
}

// Checks a bitmap file's header before the library's loader sees it, which would
// otherwise trust the header's sizes and may try to allocate gigabytes. head holds
// the first n bytes of a file of size bytes. Returns 1 if plausible; else 0 with
// the reason set as the SDL error.
static int Draw_CheckBitmap(const unsigned char* head, long n, long long size) {
  if (n < 26 || head[0] != 'B' || head[1] != 'M') {
    SDL_SetError("not a bitmap file (no BM header)");
    return 0;
  }
  unsigned offset = Draw_U32(head + 10);
  unsigned hsize = Draw_U32(head + 14);
  long long width, height;
  unsigned bpp, compression = 0, colours = 0;
  if (hsize == 12) {
    width = Draw_U16(head + 18);
    height = Draw_U16(head + 20);
    bpp = Draw_U16(head + 24);
  } else {
    if (hsize < 40 || n < 14 + 40) {
      SDL_SetError("bitmap info header of %u bytes is not supported", hsize);
      return 0;
    }
    width = (int)Draw_U32(head + 18);
    height = (int)Draw_U32(head + 22);
    bpp = Draw_U16(head + 28);
    compression = Draw_U32(head + 30);
    colours = Draw_U32(head + 46);
  }
  long long rows = height < 0 ? -height : height;
  if (width < 1 || width > kMaxBitmapSide || rows < 1 || rows > kMaxBitmapSide) {
    Draw_SetError("bitmap claims %lld by %lld pixels", width, height);
    return 0;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    SDL_SetError("bitmap of %u bits per pixel", bpp);
    return 0;
  }
  // Run-length encoding is defined for 8 bits (1) and 4 bits (2) only; the library's
  // loader would decode any other pairing as one of them, past its rows' ends.
  bool rle = compression == 1 || compression == 2;
  if (rle && bpp != (compression == 1 ? 8u : 4u)) {
    SDL_SetError(
        "bitmap of %u bits per pixel with run-length compression %u (1 is for 8 bits, "
        "2 for 4)",
        bpp, compression);
    return 0;
  }
  // Every image becomes a 4-byte-per-pixel surface and texture, so the pixel count is
  // what a file costs; a run-length encoded one may claim it from a few bytes.
  if (width * rows > DRAW_MAX_IMAGE_PIXELS) {
    Draw_SetError("bitmap of %lld by %lld pixels is more than the %d pixels an image may have",
                  width, rows, DRAW_MAX_IMAGE_PIXELS);
    return 0;
  }
  // Some loaders read that many palette entries into a palette sized by the depth.
  if (bpp <= 8 && colours > (1u << bpp)) {
    SDL_SetError("bitmap of %u bits per pixel claims %u palette colours", bpp, colours);
    return 0;
  }
  if (offset >= size) {
    Draw_SetError("bitmap pixel data starts at %u, past the end of the %lld-byte file", offset,
                  size);
    return 0;
  }
  // Run-length encoded data has no fixed size; the others are whole rows of 4-byte multiples.
  if (!rle) {
    long long pitch = (width * bpp + 31) / 32 * 4;
    if (offset + pitch * rows > size) {
      Draw_SetError("bitmap of %lld by %lld pixels needs %lld bytes of pixels, file has %lld",
                    width, rows, pitch * rows, size - offset);
      return 0;
    }
  }
  return 1;
}

// Reads the start of a file and its size; 0 with the SDL error set if it cannot be read.
static int Draw_ReadHead(const char* filename, unsigned char* head, long cap, long* n,
                         long long* size) {
  FILE* f = fopen(filename, "rb");
  if (!f) {
    SDL_SetError("%s cannot be read (%s)", filename, strerror(errno));
    return 0;
  }
  long end = -1;
  if (fseek(f, 0, SEEK_END) == 0) end = ftell(f);
  int ok = end >= 0 && fseek(f, 0, SEEK_SET) == 0;
  if (ok) *n = (long)fread(head, 1, (size_t)cap, f);
  fclose(f);
  if (!ok) {
    SDL_SetError("Couldn't read %s", filename);
    return 0;
  }
  *size = end;
  return 1;
}

// ---------------------------------------------------------------- interface

SDL_Surface* Draw_LoadSurface(const char* name) {
  char path[4096];
  const char* filename = Paths_Data(name, path, sizeof path);
  if (!filename) filename = name;
  unsigned char head[64];
  long n = 0;
  long long size = 0;
  SDL_Surface* surf = nullptr;
  if (Draw_ReadHead(filename, head, (long)sizeof head, &n, &size) &&
      Draw_CheckBitmap(head, n, size)) {
    surf = BitmapDecode_Load(filename, size);
  }
  if (!surf) Draw_LoadFailed(filename);
  return surf;
}
