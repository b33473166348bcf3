// The window's picture read back from the desktop's GL, and screenshots.
// Depends on: SDL 1.2 (surfaces, bitmap writer), OpenGL 1.1 read-back, Draw for
// the window's size, Sys for memory.
#include "platform/DrawShot.h"

#include <stdlib.h>
#include <string.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include "platform/Draw.h"
#include "platform/Sys.h"

void Draw_ReadPixels(unsigned char* rgba) {
  int width = 0, height = 0;
  Draw_GetScreenSize(&width, &height);
  if (width <= 0 || height <= 0) return;
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glPopClientAttrib();
  // GL hands the rows bottom first.
  size_t row = (size_t)width * 4;
  unsigned char* tmp = (unsigned char*)Sys_Alloc("Draw_ReadPixels", row);
  for (int i = 0; i < height / 2; i++) {
    unsigned char* a = rgba + i * row;
    unsigned char* b = rgba + (height - 1 - i) * row;
    memcpy(tmp, a, row);
    memcpy(a, b, row);
    memcpy(b, tmp, row);
  }
  free(tmp);
}

void Draw_SaveScreenshoot(const char* filename) {
  int width = 0, height = 0;
  Draw_GetScreenSize(&width, &height);
  if (width <= 0 || height <= 0) return;
  // Masks given outright, blue, green, red, alpha bytes in memory: patching an
  // existing format's alpha mask afterwards is not seen by every build of the library.
  SDL_Surface* surf = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0x00FF0000, 0x0000FF00,
                                           0x000000FF, 0xFF000000);
  if (!surf) Sys_OutOfMemory("Draw_SaveScreenshoot");
  SDL_SetAlpha(surf, SDL_SRCALPHA, 255);
  SDL_LockSurface(surf);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);  // leave others' packing settings alone
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, surf->pitch / 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, surf->pixels);
  glPopClientAttrib();
  SDL_UnlockSurface(surf);

  // GL hands the rows bottom first.
  int row = width * 4;
  unsigned char* tmp = (unsigned char*)Sys_Alloc("Draw_SaveScreenshoot", (size_t)row);
  unsigned char* pixels = (unsigned char*)surf->pixels;
  for (int i = 0; i < height / 2; i++) {
    unsigned char* a = pixels + i * surf->pitch;
    unsigned char* b = pixels + (height - 1 - i) * surf->pitch;
    memcpy(tmp, a, row);
    memcpy(a, b, row);
    memcpy(b, tmp, row);
  }
  free(tmp);
  for (int y = 0; y < height; y++) {
    unsigned char* p = pixels + y * surf->pitch;
    for (int x = 0; x < width; x++, p += 4) {
      unsigned char t = p[0];
      p[0] = p[2];
      p[2] = t;
    }
  }
  SDL_RWops* rw = SDL_RWFromFile(filename, "wb");
  if (rw) SDL_SaveBMP_RW(surf, rw, 1);
  SDL_FreeSurface(surf);
}
