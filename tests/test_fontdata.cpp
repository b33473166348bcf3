// The built-in glyph table: which codes are inked, where, and the special shapes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/FontData.h"

static bool Ink(int code, int x, int y) {
  return fontdata_8x8[code * 8 + y] & (0x80 >> x);
}

static int InkCount(int code) {
  int n = 0;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) n += Ink(code, x, y);
  return n;
}

TEST(FontData, InkedExactlyAtPrintableAndSpecialCodes) {
  std::set<int> special = {22, 24, 25, 26, 27, 127};
  for (int k = 0; k < 256; k++) {
    bool want = (k >= 33 && k <= 126) || special.count(k);
    EXPECT_EQ(InkCount(k) > 0, want) << "code " << k;
  }
}

TEST(FontData, LastRowAndColumnStayBlank) {
  for (int k = 0; k < 256; k++) {
    EXPECT_EQ(fontdata_8x8[k * 8 + 7], 0) << "code " << k;
    for (int y = 0; y < 8; y++) EXPECT_FALSE(Ink(k, 7, y)) << "code " << k << " row " << y;
  }
}

TEST(FontData, PrintableGlyphsAreAllDifferent) {
  std::set<std::string> seen;
  for (int k = 33; k <= 127; k++) {
    std::string g((const char*)fontdata_8x8 + k * 8, 8);
    EXPECT_TRUE(seen.insert(g).second) << "code " << k << " repeats an earlier glyph";
  }
}

TEST(FontData, SpecialShapes) {
  // 22: a solid bar over rows 4 to 6.
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 7; x++) EXPECT_EQ(Ink(22, x, y), y >= 4) << x << "," << y;

  // Triangles: the inked width grows toward the base, away from the tip.
  auto row_width = [](int k, int y) {
    int n = 0;
    for (int x = 0; x < 8; x++) n += Ink(k, x, y);
    return n;
  };
  auto col_height = [](int k, int x) {
    int n = 0;
    for (int y = 0; y < 8; y++) n += Ink(k, x, y);
    return n;
  };
  int up_top = 0, up_bottom = 0, down_top = 0, down_bottom = 0;
  for (int y = 0; y < 3; y++) up_top += row_width(24, y), down_top += row_width(25, y);
  for (int y = 3; y < 7; y++) up_bottom += row_width(24, y), down_bottom += row_width(25, y);
  EXPECT_LT(up_top, up_bottom);
  EXPECT_GT(down_top, down_bottom);
  EXPECT_GT(col_height(26, 1), col_height(26, 4));  // right: tall at the left
  EXPECT_LT(col_height(27, 1), col_height(27, 4));  // left: tall at the right

  // 127: a house, its roof a single pixel at the top and a full floor.
  EXPECT_EQ(row_width(127, 0), 1);
  EXPECT_EQ(row_width(127, 6), 7);
}
