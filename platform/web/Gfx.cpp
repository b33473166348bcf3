// The browser's fixed-function GL, emulated over WebGL: no swap control, no
// perspective hint, no unpack row length, and a high price for every
// glBegin/glEnd pair, so quads of one texture share a pair until another
// texture, a clear, an upload or the frame's end.
// Depends on: emscripten's legacy GL emulation.
#include "platform/Gfx.h"

#include <SDL.h>
#include <SDL_opengl.h>

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

static GLuint _batch_tex = 0;
static bool _batch_open = false;
static float _color[4] = {1, 1, 1, 1};  // carried by each vertex: it may change within a pair

void Gfx_SetAttributes() {}  // a page is shown when the browser paints

void Gfx_SetHints() {}

unsigned int Gfx_Texture(SDL_Surface* surf) {
  if (!surf) return 0;
  Gfx_Flush();  // the upload binds another texture
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, tex);
  // (WebGL 1 has no row length; the web library's rows are never padded.)
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surf->w, surf->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               surf->pixels);
  return tex;
}

void Gfx_Quad(unsigned int tex, int x1, int y1, int x2, int y2, float u1, float u2) {
  if (!_batch_open || tex != _batch_tex) {
    Gfx_Flush();
    glBindTexture(GL_TEXTURE_2D, tex);
    glBegin(GL_QUADS);
    _batch_open = true;
    _batch_tex = tex;
  }
  const int x[4] = {x2, x1, x1, x2}, y[4] = {y1, y1, y2, y2};
  const float u[4] = {u2, u1, u1, u2}, v[4] = {0, 0, 1, 1};
  for (int k = 0; k < 4; k++) {
    glColor4f(_color[0], _color[1], _color[2], _color[3]);
    glTexCoord2f(u[k], v[k]);
    glVertex2i(x[k], y[k]);
  }
}

void Gfx_SetColor(float r, float g, float b, float a) {
  _color[0] = r;
  _color[1] = g;
  _color[2] = b;
  _color[3] = a;
  if (!_batch_open) glColor4f(r, g, b, a);
}

void Gfx_Flush() {
  if (!_batch_open) return;
  glEnd();
  _batch_open = false;
}
