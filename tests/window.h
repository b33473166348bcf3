// The one window a drawing test program opens, and reading back what was drawn.
#ifndef TESTS_WINDOW_H
#define TESTS_WINDOW_H

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/GameLib.h"
#include "platform/Draw.h"
#include "platform/DrawShot.h"
#include "tests/bmpfile.h"

// Opens the program's window of w by h pixels on the first call; later calls
// change nothing. engine: through GameLib_Init, which also starts input and
// audio (on the silent dummy driver unless SDL_AUDIODRIVER names one). said (may
// be null) gets what the opening printed. The window is closed when the program
// ends, before the library's own teardown, so the audio thread cannot outlive it.
// Fails the calling test when the window does not open.
inline void OpenTestWindow(int w, int h, bool engine = false, std::string* said = nullptr) {
  static bool opened = false;
  if (opened) return;
  if (engine) setenv("SDL_AUDIODRIVER", "dummy", 0);
  testing::internal::CaptureStdout();
  int ok = engine ? GameLib_Init(w, h, "Game", 60) : Draw_Init(w, h, "Game", 60);
  std::string out = testing::internal::GetCapturedStdout();
  if (said)
    *said = out;
  else
    fputs(out.c_str(), stdout);
  ASSERT_EQ(ok, 1) << out;
  opened = true;
  atexit(Draw_Quit);
}

// Pixel (x, y) of the frame drawn so far, y down from the window's top-left corner.
inline Rgba WindowPixel(int x, int y) {
  int w = 0, h = 0;
  Draw_GetScreenSize(&w, &h);
  glFinish();
  uint8_t p[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, h - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return Rgba{p[0], p[1], p[2], p[3]};
}

// Red, green and blue of WindowPixel(x, y), for comparing with a list.
inline std::vector<int> WindowRgb(int x, int y) {
  Rgba c = WindowPixel(x, y);
  return {c.r, c.g, c.b};
}

// The whole frame drawn so far: RGBA bytes, top row first.
inline std::vector<uint8_t> WindowFrame() {
  int w = 0, h = 0;
  Draw_GetScreenSize(&w, &h);
  glFinish();
  std::vector<uint8_t> f((size_t)w * h * 4);
  Draw_ReadPixels(f.data());
  return f;
}

// Pixel (x, y), y down, of a frame from WindowFrame.
inline Rgba FramePixel(const std::vector<uint8_t>& f, int x, int y) {
  int w = 0, h = 0;
  Draw_GetScreenSize(&w, &h);
  const uint8_t* p = &f[((size_t)y * w + x) * 4];
  return Rgba{p[0], p[1], p[2], p[3]};
}

#endif
