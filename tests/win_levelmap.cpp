// Whole-level pictures through the game's own drawing pass in a real window:
// the size of the level, cells in the dark and in a lamp's light, tiles of the
// window stitched where the level is wider than it, and the PNG written.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <SDL.h>

#include "engine/GameLib.h"
#include "game/GameEnts.h"
#include "platform/DrawBitmap.h"
#include "tests/testfiles.h"
#include "tests/window.h"
#include "tools/levelmap.h"

#include <gtest/gtest.h>

namespace {

// 24 cells wide, wider than the window: the dark end lies in the second tile.
const char* kRoom =
    "24 6\n"
    "# # # # # # # # # # # # # # # # # # # # # # # # \n"
    "# # # # # # # # # # # # # # # # # # # # # # # # \n"
    "# # S1. . . . . . . . . . . . . . . . . . . # # \n"
    "# # . . l . . . . . . . . . . . . . . . . . # # \n"
    "# # # # # # # # # # # # # # # # # # # # # # # # \n"
    "# # # # # # # # # # # # # # # # # # # # # # # # \n";

class LevelMap : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OpenTestWindow(640, 480, true);
    GameEnts_Init();
    path_ = "/tmp/win_levelmap_" + std::to_string((long)getpid()) + ".txt";
    FILE* f = fopen(path_.c_str(), "w");
    ASSERT_TRUE(f);
    fputs(kRoom, f);
    fclose(f);
  }
  static void TearDownTestSuite() { unlink(path_.c_str()); }
  static std::string path_;
};
std::string LevelMap::path_;

// The floor picture's pixel (x, y), red, green, blue.
std::vector<int> FloorTexel(int x, int y) {
  SDL_Surface* s = Draw_LoadSurface("data/floor.bmp");
  EXPECT_TRUE(s);
  if (!s) return {};
  const unsigned char* p = (const unsigned char*)s->pixels + y * s->pitch + x * 4;
  std::vector<int> rgb = {p[0], p[1], p[2]};
  SDL_FreeSurface(s);
  return rgb;
}

std::vector<int> At(const LevelMap_Picture& pic, int x, int y) {
  const unsigned char* p = &pic.rgb[((size_t)y * pic.w + x) * 3];
  return {p[0], p[1], p[2]};
}

TEST_F(LevelMap, DrawsTheWholeLevelWithItsLightsOrAtFullLight) {
  LevelMap_Picture lit, full;
  ASSERT_EQ(1, LevelMap_Draw(path_.c_str(), 1, 0, &lit));
  ASSERT_EQ(1, LevelMap_Draw(path_.c_str(), 1, 1, &full));
  for (const LevelMap_Picture* p : {&lit, &full}) {
    EXPECT_EQ(24 * 32, p->w);
    EXPECT_EQ(6 * 32, p->h);
    EXPECT_EQ((size_t)p->w * p->h * 3, p->rgb.size());
  }
  std::vector<int> texel = FloorTexel(16, 8);
  ASSERT_EQ(3u, texel.size());

  // Cell (20, 2), in the second tile: no light reaches it, so it is black;
  // at full light it is the floor picture itself.
  EXPECT_EQ((std::vector<int>{0, 0, 0}), At(lit, 20 * 32 + 16, 2 * 32 + 8));
  EXPECT_EQ(texel, At(full, 20 * 32 + 16, 2 * 32 + 8));

  // Cell (5, 3), out of the player's reach: one cell from the lamp, which
  // gives 0.4 x (1 - 32^2 / 160^2) = 0.384, and in the blue of save point 1,
  // which the player has touched: 0.5 x (1 - (96^2 + 32^2) / 128^2) = 0.1875.
  std::vector<int> near = At(lit, 5 * 32 + 16, 3 * 32 + 8);
  const double tint[3] = {0.384, 0.384, 0.384 + 0.1875};
  for (int c = 0; c < 3; c++) EXPECT_NEAR(texel[c] * tint[c], near[c], 2.0) << c;
  EXPECT_EQ(texel, At(full, 5 * 32 + 16, 3 * 32 + 8));

  EXPECT_EQ(0, LevelMap_Draw("/tmp/no_such_level.txt", 1, 0, &lit));
}

// The program writes a PNG of the level's size (level 1 is 22 by 11 cells).
TEST_F(LevelMap, TheProgramWritesAPngOfTheLevelsSize) {
  // The picture is the first level's whole grid, 32 pixels a cell.
  int w = 0, h = 0;
  ASSERT_EQ(2, sscanf(ReadFile(SourceDir() + "/data/level_00.txt").c_str(), "%d %d", &w, &h));
  std::string png = "/tmp/win_levelmap_" + std::to_string((long)getpid()) + ".png";
  for (const char* flag : {"-map", "-map-full"}) {
    unlink(png.c_str());
    std::string cmd = "'" + BinaryDir() + "/levelcheck' " + flag + " 0 1 '" + png + "' >/dev/null";
    int rc = system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
    std::string bytes = ReadFile(png);
    ASSERT_GE(bytes.size(), 24u) << flag;
    EXPECT_EQ(0, memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8)) << flag;
    auto be32 = [&](int at) {
      const unsigned char* p = (const unsigned char*)bytes.data() + at;
      return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    };
    EXPECT_EQ(w * 32, be32(16)) << flag;
    EXPECT_EQ(h * 32, be32(20)) << flag;
  }
  unlink(png.c_str());
}

}  // namespace
