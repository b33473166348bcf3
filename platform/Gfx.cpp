// The desktop's OpenGL 1.1: one glBegin/glEnd pair per quad, which costs little there.
// Depends on: SDL 1.2 (context attributes), OpenGL 1.1 with clamp-to-edge.
#include "platform/Gfx.h"

#include <SDL.h>
#include <SDL_opengl.h>

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

void Gfx_SetAttributes() {
  SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 0);  // swaps do not wait for the retrace
}

void Gfx_SetHints() {
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

unsigned int Gfx_Texture(SDL_Surface* surf) {
  if (!surf) return 0;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, surf->pitch / 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surf->w, surf->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               surf->pixels);
  return tex;
}

void Gfx_Quad(unsigned int tex, int x1, int y1, int x2, int y2, float u1, float u2) {
  glBindTexture(GL_TEXTURE_2D, tex);
  glBegin(GL_QUADS);
  glTexCoord2f(u2, 0);
  glVertex2i(x2, y1);
  glTexCoord2f(u1, 0);
  glVertex2i(x1, y1);
  glTexCoord2f(u1, 1);
  glVertex2i(x1, y2);
  glTexCoord2f(u2, 1);
  glVertex2i(x2, y2);
  glEnd();
}

void Gfx_SetColor(float r, float g, float b, float a) {
  glColor4f(r, g, b, a);
}

void Gfx_Flush() {}  // every quad has gone at once
