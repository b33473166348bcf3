// The catalogue with the real artwork in a window: every picture and sound
// loads, sits on its template with its drawing offset and frame timing, and a
// level built from its map shows a lit player where the save point is.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/GameLib.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "game/main.h"
#include "game/main_progress.h"
#include "tests/window.h"
#include "tests/world.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

std::string g_init_output;

class Window : public ::testing::Environment {
 public:
  void SetUp() override {
    OpenTestWindow(kWidth, kHeight, true);
    ::testing::internal::CaptureStdout();
    GameEnts_Init();
    g_init_output = ::testing::internal::GetCapturedStdout();
  }
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Window);

TEST(CatalogueArt, EveryAssetLoadsSilently) {
  EXPECT_EQ(g_init_output, "");
  AudioSnd sounds[] = {snd_arrowhit, snd_exitpoint, snd_savepoint, snd_shootarrow,
                       snd_burn,     snd_fillhole,  snd_drag};
  for (AudioSnd s : sounds) EXPECT_NE(s, nullptr);
}

TEST(CatalogueArt, PicturesSitOnTheirTemplatesWithOffsets) {
  struct Still {
    const char* templ;  // null: used by behaviours only
    DrawImg* img;
    int ox, oy;
    // clang-format off
  } stills[] = {
      {"barrel", &img_barrel, -16, -32},        {"hole_filled", &img_barrel2, -16, -16},
      {"floor", &img_floor, -16, -16},          {"floor_left", &img_floor_left, -16, -16},
      {"floor_right", &img_floor_right, -16, -16}, {"floor_center", &img_floor_center, -16, -16},
      {"column", &img_column, -16, -80},        {"column_faded", &img_column_faded, -16, -80},
      {"rock", &img_rock, -16, -32},            {"lamp", &img_lamp, -16, -48},
      {"hole_spiked", &img_hole_spiked, -16, -16},
      {nullptr, &img_player_up, -16, -48},      {"player", &img_player_down, -16, -48},
      {nullptr, &img_player_left, -16, -48},    {nullptr, &img_player_right, -16, -48},
      {"savepoint", &img_savepoint, -16, -16},  {"endpoint", &img_endpoint, -16, -32},
      {"arrowshooter_up", &img_arrowshooter_up, -16, -16},
      {"arrowshooter_down", &img_arrowshooter_down, -16, -16},
      {"arrowshooter_left", &img_arrowshooter_left, -16, -16},
      {"arrowshooter_right", &img_arrowshooter_right, -16, -16},
      {"arrow_up", &img_arrow_up, -16, -16},    {"arrow_down", &img_arrow_down, -16, -16},
      {"arrow_left", &img_arrow_left, -16, -16}, {"arrow_right", &img_arrow_right, -16, -16},
      {"player_broken", &img_player_broken, -16, -48},
  };
  // clang-format on
  std::vector<void*> seen;
  for (const Still& s : stills) {
    SCOPED_TRACE(s.templ ? s.templ : "player facing");
    ASSERT_NE(*s.img, nullptr);
    seen.push_back(*s.img);
    int x = 1, y = 1;
    Draw_GetOffset(*s.img, &x, &y);
    EXPECT_EQ(x, s.ox);
    EXPECT_EQ(y, s.oy);
    if (s.templ) {
      Entity* t = GameEnts_Template(s.templ);
      EXPECT_EQ(t->anim.img, *s.img);
      EXPECT_EQ(t->anim.anim, nullptr);
    }
  }

  // Strips: the cycle is the frame count times the truncated frame length.
  struct Strip {
    const char* templ;
    Anim* anim;
    int ox, oy, cycle_ms;
    // clang-format off
  } strips[] = {
      {"hole_lava", &anim_hole_lava, -16, -16, 2 * 333},
      {nullptr, &anim_savepoint_active, -16, -16, 2 * 200},
      {"exitpoint", &anim_exitpoint, -16, -48, 2 * 100},
      {"fire", &anim_fire, -16, -48, 3 * 200},
  };
  // clang-format on
  for (const Strip& s : strips) {
    SCOPED_TRACE(s.templ ? s.templ : "active save point");
    ASSERT_NE(*s.anim, nullptr);
    seen.push_back(*s.anim);
    int x = 1, y = 1;
    Anim_GetOffset(*s.anim, &x, &y);
    EXPECT_EQ(x, s.ox);
    EXPECT_EQ(y, s.oy);
    EXPECT_EQ(Anim_GetTime(*s.anim), s.cycle_ms);
    if (s.templ) {
      Entity* t = GameEnts_Template(s.templ);
      EXPECT_EQ(t->anim.anim, *s.anim);
      EXPECT_EQ(t->anim.img, nullptr);
    }
  }
  for (size_t a = 0; a < seen.size(); a++) {
    for (size_t b = a + 1; b < seen.size(); b++) EXPECT_NE(seen[a], seen[b]) << a << " " << b;
  }
}

// The first level drawn after its first step: the player stands lit on its save point.
TEST(CatalogueArt, FirstLevelShowsALitPlayer) {
  ResetProgress();
  ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
  Entity* player = FindPlayer();
  ASSERT_NE(player, nullptr);
  int pos[2] = {0, 0};
  GameLib_SetPos(pos);
  GameLib_ProcLoop();
  GameLib_DrawLoop();
  GameLib_GetPos(pos);

  int x = (int)player->pos[0] - pos[0], y = (int)player->pos[1] - pos[1] - 16;
  std::vector<int> at = WindowRgb(x, y);
  EXPECT_GT(at[0] + at[1] + at[2], 0) << "the player's sprite at " << x << "," << y;
  std::string shot = std::string(getenv("GAME_BINARY_DIR") ? getenv("GAME_BINARY_DIR") : "/tmp") +
                     "/win_gameents_level00.bmp";
  Draw_SaveScreenshoot(shot.c_str());
}

// The pixels of the label strip at the top of the window.
std::vector<unsigned char> LabelStrip() {
  std::vector<unsigned char> p(kWidth * 32 * 4);
  glReadPixels(0, kHeight - 32, kWidth, 32, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  return p;
}

// The level label reads one above the index, even for the last index a
// damaged save file can name.
TEST(CatalogueArt, LevelLabelOfAnySavedLevel) {
  font = Draw_DefaultFont(255, 255, 255, 255);
  ASSERT_NE(font, nullptr);
  // clang-format off
  struct Case { int level, point; const char* label; } cases[] = {
      {0, 1, "Level: 1.1"},
      {2147483647, 3, "Level: 2147483648.3"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    game_level = c.level;
    game_level_point = c.point;
    game_level_reset = GameLevelReset_Playing;
    Draw_Clean(0, 0, 0);
    DrawGame();
    std::vector<unsigned char> drawn = LabelStrip();
    Draw_Clean(0, 0, 0);
    // A dark outline all round, so that the label reads on any floor.
    Draw_SetColor(0, 0, 0, 0.8f);
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++)
        if (dx || dy) Draw_DrawText(font, c.label, 16 + dx, 16 + dy);
    Draw_SetColor(1, 1, 1, 1);
    Draw_DrawText(font, c.label, 16, 16);
    std::vector<unsigned char> want = LabelStrip();
    EXPECT_NE(want, std::vector<unsigned char>(want.size(), 0)) << "the label shows";
    EXPECT_EQ(drawn, want);
  }
  game_level = 0;
  game_level_point = 1;
}

}  // namespace
