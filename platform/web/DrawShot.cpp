// The window's picture read back from the browser's WebGL, which has no client
// attribute stack, no pack row length and no choice of read buffer.
// Depends on: emscripten's GL, Draw for the window's size, Sys for memory.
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
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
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

int Draw_SaveScreenshoot(const char* filename) {
  // A page has no folder to write to: whatever the program writes in its
  // working directory goes to the browser's storage with the save file.
  (void)filename;
  return 0;
}
