// An entity drawn in a real window: where its sprite lands and with which tint.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <vector>

#include "physics/Entity.h"
#include "platform/Draw.h"
#include "platform/DrawGL.h"
#include "tests/bmpfile.h"
#include "tests/window.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

bool Lit(const std::vector<uint8_t>& f, int x, int y) {
  return FramePixel(f, x, y).r > 128;
}

class EntityDraw : public testing::Test {
 protected:
  static DrawImg img;
  static void SetUpTestSuite() {
    OpenTestWindow(kWidth, kHeight);
    std::string path = ScratchPath("entity_white8.bmp");
    WriteFile(path, BmpBytes(8, 8, 32, [](int, int) { return Rgba{255, 255, 255, 255}; }));
    img = Draw_LoadImage(path.c_str());
  }
  void SetUp() override {
    ASSERT_NE(img, nullptr);
    Draw_SetColor(1, 1, 1, 1);
    Draw_Clean(0, 0, 0);
  }
};
DrawImg EntityDraw::img = nullptr;

TEST_F(EntityDraw, PositionIsTruncatedTowardZero) {
  Entity* neg = Entity_New();
  AnimPlay_SetImg(&neg->anim, img);
  vec2_set(neg->pos, -5.7f, -3.7f);  // drawn at (-5, -3): columns 0..2, rows 0..4
  Entity_Draw(neg, 0, 0);

  Entity* pos = Entity_New();
  AnimPlay_SetImg(&pos->anim, img);
  vec2_set(pos->pos, 10.7f, 20.7f);  // with (100, 50): drawn at (110, 70), not rounded to (111, 71)
  Entity_Draw(pos, 100, 50);

  std::vector<uint8_t> f = WindowFrame();
  EXPECT_TRUE(Lit(f, 2, 4));  // flooring to (-6, -4) would leave column 2 and row 4 dark
  EXPECT_FALSE(Lit(f, 3, 4));
  EXPECT_FALSE(Lit(f, 2, 5));
  EXPECT_TRUE(Lit(f, 0, 0));

  EXPECT_FALSE(Lit(f, 109, 70));
  EXPECT_TRUE(Lit(f, 110, 70));
  EXPECT_TRUE(Lit(f, 117, 77));
  EXPECT_FALSE(Lit(f, 118, 77));
  EXPECT_FALSE(Lit(f, 110, 78));
  Entity_Destroy(neg);
  Entity_Destroy(pos);
}

TEST_F(EntityDraw, DrawnWithItsTint) {
  Entity* e = Entity_New();
  AnimPlay_SetImg(&e->anim, img);
  vec2_set(e->pos, 300, 200);
  Entity_SetColor(e, 1.0f, 0.5f, 0.25f, 1.0f);
  Entity_Draw(e, 0, 0);
  Rgba c = FramePixel(WindowFrame(), 303, 203);
  EXPECT_NEAR(c.r, 255, 1);
  EXPECT_NEAR(c.g, 128, 2);
  EXPECT_NEAR(c.b, 64, 2);

  // Nothing shown: the tint is still set, nothing is drawn.
  Entity* blank = Entity_New();
  vec2_set(blank->pos, 400, 200);
  Entity_Draw(blank, 0, 0);
  EXPECT_EQ(FramePixel(WindowFrame(), 401, 201).r, 0);
  Entity_Destroy(e);
  Entity_Destroy(blank);
}

}  // namespace
