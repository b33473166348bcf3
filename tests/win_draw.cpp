// Drawing in a real window, read back from the frame buffer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <string.h>

#include <string>
#include <vector>

#include "platform/Draw.h"
#include "platform/DrawGL.h"
#include "platform/FontData.h"
#include "tests/bmpfile.h"
#include "tests/window.h"

// Checks Draw's window set-up and its rendering against pixel values worked out in the tests
// themselves. One window serves the whole suite, so SetUp puts the drawing state back before a
// test runs. The image tests turn a function of (x, y) into a bitmap file, load it, draw it and
// compare the frame with the colours that function gives. The built-in font is compared with its
// own glyph table through ExpectText. A frame holds everything drawn since the last clear, so a
// second whole-frame check in one test needs a clear in between.
constexpr int kWidth = 640, kHeight = 480;

class DrawWindow : public ::testing::Test {
 protected:
  // Runs once for the suite, so what Draw_Init prints can be caught only here; it is kept in a
  // static for the banner test.
  static void SetUpTestSuite() { OpenTestWindow(kWidth, kHeight, false, &init_output); }
  static std::string init_output;
  void SetUp() override {
    // The draw colour outlives a test: without this, the half alpha left by one would dim the next
    // one's images.
    Draw_SetColor(1, 1, 1, 1);
    Draw_Clean(0, 0, 0);
  }
  // px(0, 0) is the top left pixel. The result is null when loading fails, so callers assert on it
  // before drawing.
  static DrawImg Image(const std::string& name, int w, int h, int bpp,
                       const std::function<Rgba(int, int)>& px) {
    std::string path = ScratchPath(name);
    WriteFile(path, BmpBytes(w, h, bpp, px));
    return Draw_LoadImage(path.c_str());
  }
};

std::string DrawWindow::init_output;

// Alpha is not compared. The default tolerance of 1 absorbs rounding of values such as 127.5.
static bool Near(Rgba c, int r, int g, int b, int tol = 1) {
  return abs(c.r - r) <= tol && abs(c.g - g) <= tol && abs(c.b - b) <= tol;
}

// A macro, so that a failure names the line of the calling test. where_ is pasted into the stream,
// which lets a caller pass a chain such as "column " << x, and px_ is evaluated once.
#define EXPECT_RGB(px_, r_, g_, b_, where_)                                         \
  do {                                                                              \
    Rgba c_ = (px_);                                                                \
    EXPECT_TRUE(Near(c_, (r_), (g_), (b_)))                                         \
        << where_ << ": got " << (int)c_.r << "," << (int)c_.g << "," << (int)c_.b; \
  } while (0)

TEST_F(DrawWindow, InitPrintsTheBannerAndSetsTheState) {
  // The three GL strings differ between machines, so the expected text is built from the live
  // context.
  std::string banner = "\n*********************************\n*** Draw Info\n Vendor: " +
                       std::string((const char*)glGetString(GL_VENDOR)) +
                       "\n Renderer: " + (const char*)glGetString(GL_RENDERER) +
                       "\n Version: " + (const char*)glGetString(GL_VERSION) +
                       "\n*********************************\n";
  EXPECT_EQ(init_output, banner);
  char* title = nullptr;
  SDL_WM_GetCaption(&title, nullptr);
  EXPECT_STREQ(title, "Game");
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
  GLfloat proj[16];
  glGetFloatv(GL_PROJECTION_MATRIX, proj);  // one unit per pixel, origin bottom left
  // The matrix is stored by columns: 0 and 5 are the scales, 12 and 13 the translation. x = 0
  // lands on -1 and x = 640 on 640 * 2 / 640 - 1 = 1.
  EXPECT_FLOAT_EQ(proj[0], 2.0f / kWidth);
  EXPECT_FLOAT_EQ(proj[5], 2.0f / kHeight);
  EXPECT_FLOAT_EQ(proj[12], -1.0f);
  EXPECT_FLOAT_EQ(proj[13], -1.0f);
  int w = 0, h = 0;
  Draw_GetScreenSize(&w, &h);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
}

TEST_F(DrawWindow, OffsetImageCoversExactlyItsRectangle) {
  DrawImg img = Image("rect.bmp", 20, 12, 32, [](int, int) { return Rgba{200, 100, 50, 255}; });
  ASSERT_NE(img, nullptr);
  Draw_SetOffset(img, -16, -16);
  int w = 0, h = 0, ox = 0, oy = 0;
  Draw_GetSize(img, &w, &h);
  Draw_GetOffset(img, &ox, &oy);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(ox, -16);
  EXPECT_EQ(oy, -16);
  Draw_DrawImg(img, 100, 100);
  std::vector<uint8_t> f = WindowFrame();
  int wrong = 0;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      // The offset is added to the draw position: 100 - 16 = 84, so 20 by 12 pixels fill columns
      // 84 to 103 and rows 84 to 95.
      bool inside = x >= 84 && x <= 84 + 20 - 1 && y >= 84 && y <= 84 + 12 - 1;
      Rgba c = FramePixel(f, x, y);
      // No tolerance on either side of the edge, so a rectangle one pixel off or a blended border
      // is counted.
      if (inside ? !Near(c, 200, 100, 50, 0) : !Near(c, 0, 0, 0, 0)) wrong++;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(DrawWindow, TwentyFourBitImageDrawsOpaqueInItsColours) {
  // Upright, unpadded rows and full alpha: each row and column is told apart.
  auto px = [](int x, int y) { return Rgba{(uint8_t)(x * 20), (uint8_t)(y * 40), 90, 0}; };
  // Seven 24-bit pixels take 21 bytes, which the BMP format pads to 24; padding taken for pixels
  // would shift the later rows. The alpha of 0 from px has no place in such a file.
  DrawImg img = Image("rgb24.bmp", 7, 5, 24, px);
  ASSERT_NE(img, nullptr);
  Draw_Clean(0, 0, 255);  // would show through anything not opaque
  Draw_DrawImg(img, 30, 40);
  std::vector<uint8_t> f = WindowFrame();
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 7; x++) {
      Rgba want = px(x, y);
      EXPECT_RGB(FramePixel(f, 30 + x, 40 + y), want.r, want.g, want.b, x << "," << y);
    }
}

TEST_F(DrawWindow, StripSlicesShowTheirColumns) {
  // Red rises by 4 a column, from 0 to 252, and blue falls, so a slice starting one column off
  // shows up.
  auto px = [](int x, int) { return Rgba{(uint8_t)(x * 4), 0, (uint8_t)(255 - x * 4), 255}; };
  DrawImg strip = Image("strip.bmp", 64, 4, 32, px);
  ASSERT_NE(strip, nullptr);
  Draw_DrawImgPart(strip, 0, 10, 32, 0);
  Draw_DrawImgPart(strip, 100, 10, 32, 1);
  Draw_DrawImgPart(strip, 200, 10, 32, 2);  // past the end: the last column, stretched
  std::vector<uint8_t> f = WindowFrame();
  for (int x = 0; x < 32; x++) {
    for (int y = 10; y < 14; y++) {
      EXPECT_RGB(FramePixel(f, x, y), x * 4, 0, 255 - x * 4, "slice 0 column " << x);
      EXPECT_RGB(FramePixel(f, 100 + x, y), (32 + x) * 4, 0, 255 - (32 + x) * 4,
                 "slice 1 column " << x);
      // Column 63 gives 252, 0, 3 across the whole slice.
      EXPECT_RGB(FramePixel(f, 200 + x, y), 63 * 4, 0, 255 - 63 * 4, "slice 2 column " << x);
    }
  }
  for (int x : {32, 132, 232}) EXPECT_RGB(FramePixel(f, x, 11), 0, 0, 0, "right of slice at " << x);
  EXPECT_RGB(FramePixel(f, 5, 14), 0, 0, 0, "below slice 0");
}

TEST_F(DrawWindow, ColourModulatesAndHalfAlphaBlendsUntilReset) {
  DrawImg white = Image("white.bmp", 8, 8, 32, [](int, int) { return Rgba{255, 255, 255, 255}; });
  ASSERT_NE(white, nullptr);
  Draw_Clean(0, 0, 200);
  Draw_SetColor(1, 0, 0, 1);
  Draw_DrawImg(white, 0, 0);
  Draw_SetColor(1, 1, 1, 0.5f);
  Draw_DrawImg(white, 20, 0);
  Draw_DrawImg(white, 40, 0);  // the colour persists
  Draw_SetColor(1, 1, 1, 1);
  Draw_DrawImg(white, 60, 0);
  std::vector<uint8_t> f = WindowFrame();
  // Read back rather than assumed, as the blends below depend on how the clear colour was rounded.
  int bg = FramePixel(f, 100, 100).b;  // 200 / 256 of full scale
  EXPECT_NEAR(bg, 199, 1);
  EXPECT_RGB(FramePixel(f, 4, 4), 255, 0, 0, "red");
  // Half of white over no red or green is 127.5; blue is midway between 255 and the background,
  // about 227.
  EXPECT_RGB(FramePixel(f, 24, 4), 128, 128, (255 + bg) / 2, "half");
  EXPECT_RGB(FramePixel(f, 44, 4), 128, 128, (255 + bg) / 2, "still half");
  EXPECT_RGB(FramePixel(f, 64, 4), 255, 255, 255, "reset");
}

TEST_F(DrawWindow, CleanDividesBy256) {
  Draw_Clean(255, 128, 0);
  std::vector<uint8_t> f = WindowFrame();
  // 255 / 256 * 255 = 254.0, 128 / 256 * 255 = 127.5
  EXPECT_EQ(FramePixel(f, 0, 0).r, 254);
  EXPECT_NEAR(FramePixel(f, 0, 0).g, 127.5, 0.5);
  EXPECT_EQ(FramePixel(f, 0, 0).b, 0);
}

TEST_F(DrawWindow, NullHandlesDrawNothing) {
  Draw_DrawImg(nullptr, 10, 10);
  Draw_DrawImgPart(nullptr, 10, 10, 8, 0);
  Draw_DrawText(nullptr, "text", 10, 10);
  Draw_SetOffset(nullptr, 1, 1);
  std::vector<uint8_t> f = WindowFrame();
  int lit = 0;
  // Steps over the alpha byte of each pixel, which says nothing about what was drawn.
  for (size_t i = 0; i < f.size(); i += 4) lit += f[i] | f[i + 1] | f[i + 2];
  EXPECT_EQ(lit, 0);
}

// Inked pixels of the frame match the glyph table cell by cell, within the text's cells only.
static void ExpectText(const std::vector<uint8_t>& f, const char* text, int x0, int y0, Rgba ink) {
  int n = (int)strlen(text);
  int wrong = 0;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      bool inked = false;
      // This test also keeps the index into text below n.
      if (x >= x0 && x < x0 + 8 * n && y >= y0 && y < y0 + 8) {
        // Unsigned, so a character code above 127 cannot become a negative table index.
        unsigned char k = (unsigned char)text[(x - x0) / 8];
        // Eight bytes a glyph, one a row, leftmost pixel in the top bit: at x0 + 9 the second
        // character is tested with mask 0x40.
        inked = fontdata_8x8[k * 8 + (y - y0)] & (0x80 >> ((x - x0) % 8));
      }
      Rgba c = FramePixel(f, x, y);
      bool ok = inked ? Near(c, ink.r, ink.g, ink.b) : Near(c, 0, 0, 0, 0);
      // wrong counts each bad pixel, but only the first five are printed.
      if (!ok && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << " inked=" << inked;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(DrawWindow, DefaultFontInksExactlyTheGlyphTable) {
  DrawFnt font = Draw_DefaultFont(255, 255, 255, 255);
  ASSERT_NE(font, nullptr);
  const char* text = "Hi, W0rld!";  // ten characters: columns 10 to 89, rows 20 to 27
  Draw_DrawText(font, text, 10, 20);
  ExpectText(WindowFrame(), text, 10, 20, Rgba{255, 255, 255, 255});
}

TEST_F(DrawWindow, TextTakesTheCurrentColour) {
  DrawFnt font = Draw_DefaultFont(255, 255, 255, 255);
  Draw_SetColor(1, 0, 0, 1);
  Draw_DrawText(font, "Red", 0, 0);
  ExpectText(WindowFrame(), "Red", 0, 0, Rgba{255, 0, 0, 255});
  // ExpectText scans the whole window, so what is left of "Red" would count as wrong pixels.
  Draw_Clean(0, 0, 0);
  Draw_SetColor(1, 1, 1, 0.5f);
  Draw_DrawText(font, "Half", 0, 0);
  ExpectText(WindowFrame(), "Half", 0, 0, Rgba{128, 128, 128, 255});
}

TEST_F(DrawWindow, SpacesAndNewlinesAdvanceOnOneLine) {
  DrawFnt font = Draw_DefaultFont(0, 255, 0, 255);
  // A newline takes a cell like other characters and starts no new row, so B begins at 4 * 8 = 32.
  Draw_DrawText(font, "A  \nB", 0, 50);  // B lands in the fifth cell
  // Any ink from the empty string would fall outside the cells checked below and fail there.
  Draw_DrawText(font, "", 0, 70);
  ExpectText(WindowFrame(), "A  \nB", 0, 50, Rgba{0, 255, 0, 255});
}

TEST_F(DrawWindow, BuiltInFontColourIsItsOwn) {
  // Red and blue must not trade places on the way to the texture.
  DrawFnt font = Draw_DefaultFont(250, 120, 10, 255);
  Draw_DrawText(font, "#", 0, 0);
  ExpectText(WindowFrame(), "#", 0, 0, Rgba{250, 120, 10, 255});
}

TEST_F(DrawWindow, LoadedFontStripAdvancesByItsGlyphWidth) {
  // Codes 48 to 57, six pixels each: glyph g is a solid block of grey 20 * (g + 1).
  auto px = [](int x, int) {
    // Columns 0 to 5 give 20 and columns 54 to 59 give 200.
    uint8_t v = (uint8_t)(20 * (x / 6 + 1));
    return Rgba{v, v, v, 255};
  };
  std::string path = ScratchPath("digits.bmp");
  WriteFile(path, BmpBytes(60, 9, 32, px));
  // The end code is exclusive: 58 - 48 = 10 glyphs, so a 60-pixel strip makes each 6 wide.
  DrawFnt font = Draw_LoadFont(path.c_str(), 48, 58);
  ASSERT_NE(font, nullptr);
  // The cells start at 100, 106 and 112, and the text ends before 118.
  Draw_DrawText(font, "9z0", 100, 100);  // 'z' is past the range: skipped, but advances
  std::vector<uint8_t> f = WindowFrame();
  for (int y = 100; y < 109; y++)
    for (int x = 0; x < 6; x++) {
      EXPECT_RGB(FramePixel(f, 100 + x, y), 200, 200, 200, "glyph 9 at " << x << "," << y);
      EXPECT_RGB(FramePixel(f, 106 + x, y), 0, 0, 0, "skipped z at " << x << "," << y);
      EXPECT_RGB(FramePixel(f, 112 + x, y), 20, 20, 20, "glyph 0 at " << x << "," << y);
    }
  EXPECT_RGB(FramePixel(f, 118, 104), 0, 0, 0, "after the text");
  // The strip is 9 rows high, so row 108 is the last one inked.
  EXPECT_RGB(FramePixel(f, 105, 109), 0, 0, 0, "below the strip height");
}
