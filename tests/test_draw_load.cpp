// Bitmap loading without a window: what reaches the upload, and what is refused.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/DrawBitmap.h"
#include "platform/DrawGL.h"
#include "tests/bmpfile.h"

static Rgba Pattern(int x, int y) {
  return Rgba{(uint8_t)(x * 10), (uint8_t)(y * 20), (uint8_t)(200 - x), (uint8_t)(x * 30 + y)};
}

// Pixel (x, y) of a loaded surface as the upload reads it: 4 bytes, red first.
static Rgba At(SDL_Surface* s, int x, int y) {
  const uint8_t* p = (const uint8_t*)s->pixels + y * s->pitch + x * 4;
  return Rgba{p[0], p[1], p[2], p[3]};
}

static void ExpectPixels(SDL_Surface* s, int w, int h, bool opaque) {
  ASSERT_EQ(s->format->BytesPerPixel, 4);
  ASSERT_EQ(s->w, w);
  ASSERT_EQ(s->h, h);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      Rgba want = Pattern(x, y), got = At(s, x, y);
      ASSERT_EQ(got.r, want.r) << x << "," << y;
      ASSERT_EQ(got.g, want.g) << x << "," << y;
      ASSERT_EQ(got.b, want.b) << x << "," << y;
      ASSERT_EQ(got.a, opaque ? 255 : want.a) << x << "," << y;
    }
  }
}

// 32-bit files keep their alpha; 24-bit ones (odd width: rows carry padding that
// a reader of 4 bytes per pixel would misplace) are widened to opaque RGBA;
// top-down rows stay upright.
TEST(DrawLoadSurface, ComesRedFirstAndUpright) {
  struct Case {
    const char* name;
    int w, h, bpp;
    bool top_down, opaque;
  } cases[] = {
      {"load32.bmp", 5, 3, 32, false, false},
      {"load24.bmp", 7, 4, 24, false, true},
      {"loadtd.bmp", 4, 6, 32, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = ScratchPath(c.name);
    WriteFile(path, BmpBytes(c.w, c.h, c.bpp, Pattern, c.top_down));
    SDL_Surface* s = Draw_LoadSurface(path.c_str());
    ASSERT_NE(s, nullptr);
    ExpectPixels(s, c.w, c.h, c.opaque);
    SDL_FreeSurface(s);
  }
}

// The header of a 98-byte file claiming 17 by -671088631 pixels at 8 bits,
// which the library's loader would try to allocate (about 13 GB) before failing.
static std::vector<uint8_t> OversizedHeader() {
  std::vector<uint8_t> b(98, 0);
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, 98);
  put32(10, 54);
  put32(14, 40);
  put32(18, 17);
  put32(22, (uint32_t)-671088631);
  b[26] = 1;
  b[28] = 8;
  return b;
}

TEST(DrawLoadSurface, BadFilesPrintTwoLinesAndGiveNull) {
  std::vector<uint8_t> good = BmpBytes(16, 16, 32, Pattern);
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<uint8_t> header_only(good.begin(), good.begin() + 20);
  std::vector<uint8_t> not_bmp = {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n',
                                  0,   0,   0,    0,   0,   0,   0,    0,   0,   0,   0,
                                  0,   0,   0,    0,   0,   0,   0,    0,   0,   0};
  std::vector<uint8_t> zero_width = BmpBytes(16, 16, 32, Pattern);
  zero_width[18] = 0;
  std::vector<uint8_t> wide = BmpBytes(1, 1, 32, Pattern);
  wide[18] = 0x01;
  wide[19] = 0x40;  // 16385 pixels wide
  std::vector<uint8_t> many_colours = BmpBytes(4, 4, 24, Pattern);
  many_colours[28] = 8;  // 8 bits per pixel with 65536 palette entries
  many_colours[48] = 1;
  std::vector<uint8_t> past_end = good;
  past_end[10] = 0xFF;
  past_end[11] = 0xFF;  // pixels start beyond the file

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // clang-format off
  } cases[] = {
      {"oversized.bmp", OversizedHeader()}, {"truncated.bmp", truncated},
      {"headeronly.bmp", header_only},      {"notbmp.bmp", not_bmp},
      {"zerowidth.bmp", zero_width},        {"wide.bmp", wide},
      {"pastend.bmp", past_end},            {"empty.bmp", {}},
      {"palette.bmp", many_colours},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string path = ScratchPath(c.name);
    WriteFile(path, c.bytes);
    testing::internal::CaptureStdout();
    SDL_Surface* s = Draw_LoadSurface(path.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s, nullptr) << c.name;
    EXPECT_EQ(out.find("Draw_LoadImage: Failure Loading image: " + path + "\n"), 0u)
        << c.name << ": " << out;
    EXPECT_NE(out.find("\nDraw_LoadImage: SDL Error: "), std::string::npos) << c.name;
    if (c.name == std::string("oversized.bmp")) {  // refused by our header check, not the loader
      EXPECT_NE(out.find("-671088631"), std::string::npos) << out;
    }
    if (s) SDL_FreeSurface(s);
  }
}

TEST(DrawLoadSurface, MissingFileNamesTheFile) {
  testing::internal::CaptureStdout();
  SDL_Surface* s = Draw_LoadSurface("data/no_such_image.bmp");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(out.find("Draw_LoadImage: Failure Loading image: data/no_such_image.bmp\n"
                     "Draw_LoadImage: SDL Error: "),
            0u)
      << out;
  // The image loader on top gives the same null handle, which drawing ignores.
  testing::internal::CaptureStdout();
  EXPECT_EQ(Draw_LoadImage("data/no_such_image.bmp"), nullptr);
  testing::internal::GetCapturedStdout();
  int w = -1, h = -1;
  Draw_GetSize(nullptr, &w, &h);
  Draw_GetOffset(nullptr, &w, &h);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
}

TEST(DrawLoadFont, EmptyGlyphRangeIsRefusedBeforeLoading) {
  for (int max : {48, 47}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Draw_LoadFont("data/font.bmp", 48, max), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Draw_LoadFont: "), 0u) << out;
    EXPECT_NE(out.find("data/font.bmp"), std::string::npos) << out;
  }
}
