// Writes small bitmap files for the drawing tests.
#ifndef TESTS_BMPFILE_H
#define TESTS_BMPFILE_H

#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/testfiles.h"

struct Rgba {
  uint8_t r, g, b, a;
};

// Bytes of a bitmap file of w by h pixels at 24 or 32 bits, rows stored bottom
// first (or top first when top_down), colour of pixel (x, y) from px.
inline std::vector<uint8_t> BmpBytes(int w, int h, int bpp, const std::function<Rgba(int, int)>& px,
                                     bool top_down = false) {
  int pitch = (w * bpp / 8 + 3) / 4 * 4;
  uint32_t data_size = (uint32_t)(pitch * h);
  std::vector<uint8_t> b(54 + data_size, 0);
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
  };
  auto put16 = [&](int at, uint16_t v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, (uint32_t)b.size());
  put32(10, 54);
  put32(14, 40);
  put32(18, (uint32_t)w);
  put32(22, (uint32_t)(top_down ? -h : h));
  put16(26, 1);
  put16(28, (uint16_t)bpp);
  put32(34, data_size);
  for (int y = 0; y < h; y++) {
    int row = top_down ? y : h - 1 - y;
    uint8_t* p = &b[54 + row * pitch];
    for (int x = 0; x < w; x++) {
      Rgba c = px(x, y);
      *p++ = c.b;
      *p++ = c.g;
      *p++ = c.r;
      if (bpp == 32) *p++ = c.a;
    }
  }
  return b;
}

#endif
