// The window's picture read back from the desktop's GL, and screenshots.
// Depends on: SDL 1.2 (surfaces, bitmap writer), OpenGL 1.1 read-back, Draw for
// the window's size, Sys for memory.
#include "platform/DrawShot.h"

#include <stdio.h>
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

static int _shot_failing = 0;  // the last shot failed and said so

int Draw_SaveScreenshoot(const char* filename) {
  int width = 0, height = 0;
  Draw_GetScreenSize(&width, &height);
  if (width <= 0 || height <= 0) return 0;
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
      p[3] = 255;  // blending leaves alpha in the back buffer; the screen shows none
    }
  }
  // Encoded in memory, then written as the save is: a full disk or a stop
  // halfway leaves the earlier shot whole.
  size_t cap = 14 + 40 + 1024 + (size_t)surf->pitch * (size_t)height;
  unsigned char* bytes = (unsigned char*)Sys_Alloc("Draw_SaveScreenshoot", cap);
  SDL_RWops* rw = SDL_RWFromMem(bytes, (int)cap);
  if (!rw) Sys_OutOfMemory("Draw_SaveScreenshoot");
  int encoded = SDL_SaveBMP_RW(surf, rw, 0) == 0;
  long len = SDL_RWtell(rw);
  SDL_RWclose(rw);
  SDL_FreeSurface(surf);

  char why[4400];
  int ok = 0;
  if (!encoded || len <= 0) {
    snprintf(why, sizeof why, "%s: cannot encode the picture (%s); %s keeps its old content.",
             filename, SDL_GetError(), filename);
  } else {
    ok = Sys_ReplaceFileQuiet(filename, bytes, (size_t)len, why, sizeof why);
  }
  free(bytes);
  // Held F12 tries every step: one line for a run of failures, not one a step.
  if (!ok && !_shot_failing) printf("Draw_SaveScreenshoot: %s\n", why);
  _shot_failing = !ok;
  return ok;
}
