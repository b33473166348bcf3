// Images and text drawn as textured quads in the window.
// Depends on: SDL 1.2 surfaces, Gfx for textures and quads, Draw for the
// window's height (the projection's y grows upward), DrawBitmap for files,
// FontData for the built-in glyphs, Sys for memory.
#include "platform/DrawGL.h"

#include <stdio.h>

#include <SDL.h>

#include "platform/Draw.h"
#include "platform/DrawBitmap.h"
#include "platform/FontData.h"
#include "platform/Gfx.h"
#include "platform/Sys.h"

// ---------------------------------------------------------------- types

typedef struct Tag_DrawImage {
  SDL_Surface* surf;  // the pixels, red, green, blue, alpha bytes; kept for w and h
  unsigned int tex;
  int x;  // drawing offset in pixels, added to every position
  int y;  // (screen y, downward)
} DrawImage;

typedef struct {
  DrawImage img;  // first, so a font handle is also an image handle
  int w;          // glyph width, the advance per character
  int h;
  int min;  // code of the first glyph in the strip
  int max;  // one past the code of the last glyph
} DrawFont;

// ---------------------------------------------------------------- helpers

static int Draw_Height() {
  int w = 0, h = 0;
  Draw_GetScreenSize(&w, &h);
  return h;
}

// ---------------------------------------------------------------- images

unsigned int Draw_UploadGLTexture(SDL_Surface* surf) {
  return Gfx_Texture(surf);
}

DrawImg Draw_LoadImage(const char* filename) {
  SDL_Surface* surf = Draw_LoadSurface(filename);
  if (!surf) return nullptr;
  DrawImage* img = (DrawImage*)Sys_Alloc("Draw_LoadImage", sizeof(DrawImage));
  img->surf = surf;
  img->tex = Draw_UploadGLTexture(surf);
  img->x = 0;
  img->y = 0;
  return img;
}

void Draw_GetSize(DrawImg img, int* w, int* h) {
  if (!img) return;
  DrawImage* i = (DrawImage*)img;
  *w = i->surf->w;
  *h = i->surf->h;
}

void Draw_SetOffset(DrawImg img, int x, int y) {
  if (!img) return;
  DrawImage* i = (DrawImage*)img;
  i->x = x;
  i->y = y;
}

void Draw_GetOffset(DrawImg img, int* x, int* y) {
  if (!img) return;
  DrawImage* i = (DrawImage*)img;
  *x = i->x;
  *y = i->y;
}

int Draw_GetOpaqueBox(DrawImg img, int* box) {
  if (!img) return 0;
  SDL_Surface* surf = ((DrawImage*)img)->surf;
  int x0 = surf->w, y0 = surf->h, x1 = -1, y1 = -1;
  for (int y = 0; y < surf->h; y++) {
    const unsigned char* p = (const unsigned char*)surf->pixels + y * surf->pitch;
    for (int x = 0; x < surf->w; x++) {
      if (p[4 * x + 3] == 0) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      y1 = y;
    }
  }
  if (x1 < 0) return 0;
  box[0] = x0;
  box[1] = y0;
  box[2] = x1 - x0 + 1;
  box[3] = y1 - y0 + 1;
  return 1;
}

void Draw_DrawImg(DrawImg img, int x, int y) {
  if (!img) return;
  DrawImage* i = (DrawImage*)img;
  int height = Draw_Height();
  Gfx_Quad(i->tex, i->x + x, height - (i->y + y), i->x + x + i->surf->w,
           height - (i->y + y + i->surf->h), 0.0f, 1.0f);
}

void Draw_DrawImgPart(DrawImg img, int x, int y, int w, int i) {
  if (!img) return;
  DrawImage* im = (DrawImage*)img;
  float us = 1.0f / im->surf->w;
  float u1 = (float)(i * us * w);
  float u2 = (float)(w * us + u1);
  int height = Draw_Height();
  Gfx_Quad(im->tex, im->x + x, height - (im->y + y), im->x + x + w,
           height - (im->y + y + im->surf->h), u1, u2);
}

void Draw_FillRect(int x, int y, int w, int h) {
  // One white texel stretched over the rectangle: the current colour does the rest.
  static unsigned int white = 0;
  if (!white) {
    SDL_Surface* texel = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0x000000FF, 0x0000FF00,
                                              0x00FF0000, 0xFF000000);
    if (!texel) Sys_OutOfMemory("Draw_FillRect");
    *(Uint32*)texel->pixels = 0xFFFFFFFF;
    white = Draw_UploadGLTexture(texel);
    SDL_FreeSurface(texel);
  }
  if (w <= 0 || h <= 0) return;
  int height = Draw_Height();
  Gfx_Quad(white, x, height - y, x + w, height - (y + h), 0.0f, 1.0f);
}

void Draw_SetColor(float r, float g, float b, float a) {
  Gfx_SetColor(r, g, b, a);
}

// ---------------------------------------------------------------- fonts

SDL_Surface* Draw_DefaultFontSurface(unsigned char r, unsigned char g, unsigned char b,
                                     unsigned char a) {
  // Masks given outright, blue, green, red, alpha bytes in memory: patching an
  // existing format's alpha mask afterwards is not seen by every build of the library.
  SDL_Surface* surf = SDL_CreateRGBSurface(SDL_SWSURFACE, 2048, 8, 32, 0x00FF0000, 0x0000FF00,
                                           0x000000FF, 0xFF000000);
  if (!surf) Sys_OutOfMemory("Draw_DefaultFontSurface");
  SDL_SetAlpha(surf, SDL_SRCALPHA, 255);
  // Red and blue exchanged: the bytes must come out red, green, blue, alpha,
  // the upload's order, on a surface laid out blue, green, red, alpha.
  Uint32 color = SDL_MapRGBA(surf->format, b, g, r, a);
  Uint32 color2 = SDL_MapRGBA(surf->format, b, g, r, 0);
  // A software surface made here needs no lock (and the web library's lock
  // asserts in GL mode).
  for (int k = 0; k < 256; k++) {
    for (int y = 0; y < 8; y++) {
      Uint32* line = (Uint32*)((unsigned char*)surf->pixels + y * surf->pitch);
      unsigned char bits = fontdata_8x8[k * 8 + y];
      for (int x = 0; x < 8; x++) line[k * 8 + x] = (bits & (0x80 >> x)) ? color : color2;
    }
  }
  return surf;
}

DrawFnt Draw_DefaultFont(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  DrawFont* f = (DrawFont*)Sys_Alloc("Draw_DefaultFont", sizeof(DrawFont));
  f->img.surf = Draw_DefaultFontSurface(r, g, b, a);
  f->img.tex = Draw_UploadGLTexture(f->img.surf);
  f->img.x = 0;
  f->img.y = 0;
  f->w = 8;
  f->h = 8;
  f->min = 0;
  f->max = 256;
  return f;
}

DrawFnt Draw_LoadFont(const char* fichero, int min, int max) {
  // The glyph width is the strip width over the glyph count.
  if (max <= min) {
    printf("Draw_LoadFont: Invalid glyph range %d to %d for font %s\n", min, max, fichero);
    return nullptr;
  }
  SDL_Surface* surf = Draw_LoadSurface(fichero);
  if (!surf) return nullptr;
  DrawFont* f = (DrawFont*)Sys_Alloc("Draw_LoadFont", sizeof(DrawFont));
  f->img.surf = surf;
  f->img.tex = Draw_UploadGLTexture(surf);
  f->img.x = 0;
  f->img.y = 0;
  f->w = surf->w / (max - min);
  f->h = surf->h;
  f->min = min;
  f->max = max;
  return f;
}

void Draw_DrawText(DrawFnt f, const char* text, int x, int y) {
  if (!f || !text) return;
  DrawFont* font = (DrawFont*)f;
  for (const char* p = text; *p; p++) {
    int k = (signed char)*p;
    if (k < font->max) Draw_DrawImgPart(f, x, y, font->w, k - font->min);
    x += font->w;
  }
}
