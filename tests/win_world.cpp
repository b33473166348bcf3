// The world in a real window: initialisation, the culling rectangle, lazy
// relighting, the camera, and the game loop's ending and profiling report.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/GameLib.h"
#include "engine/GameLib_internal.h"
#include "platform/Input.h"
#include "tests/bmpfile.h"
#include "tests/window.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// A white, opaque 32 by 32 square with its anchor at the centre.
DrawImg g_square;

DrawImg MakeSquare() {
  std::string path = ScratchPath("win_world_square.bmp");
  WriteFile(path, BmpBytes(32, 32, 32, [](int, int) { return Rgba{255, 255, 255, 255}; }));
  DrawImg img = Draw_LoadImage(path.c_str());
  Draw_SetOffset(img, -16, -16);
  return img;
}

Entity* Add(float x, float y, int flags) {
  Entity* e = Entity_New();
  vec2_set(e->pos, x, y);
  e->flags = flags;
  GameLib_AddEntity(e);
  return e;
}

void SetView(int x, int y) {
  int pos[2] = {x, y};
  GameLib_SetPos(pos);
}

class WorldWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OpenTestWindow(kWidth, kHeight, true);
    g_square = MakeSquare();
    ASSERT_NE(g_square, nullptr);
  }
  void SetUp() override {
    GameLib_DelEnts();
    GameLib_Compactate();
    SetView(0, 0);
    gamelib_debug = 0;
  }
  void TearDown() override { GameLib_DelEnts(); }
};

int g_ft;

TEST_F(WorldWindow, InitSetsTheViewAndTheStepLength) {
  int size[2] = {}, pos[2] = {-1, -1};
  GameLib_GetSize(size);
  GameLib_GetPos(pos);
  EXPECT_EQ(size[0], kWidth);
  EXPECT_EQ(size[1], kHeight);
  EXPECT_EQ(pos[0], 0);
  EXPECT_EQ(pos[1], 0);

  Add(0, 0, 0)->proc = [](Entity*, int ft) { g_ft = ft; };
  GameLib_ProcLoop();
  EXPECT_EQ(g_ft, 16);  // 1000 / 60, truncated
}

TEST_F(WorldWindow, OnlyEntitiesInsideTheCullingRectangleAreDrawnAndRelit) {
  // Bounds: view +- 128, integers, edges included. Drawn entities lose their mark.
  struct Case {
    int gx, gy;
    float x, y;
    bool drawn;
    // clang-format off
  } cases[] = {
    {0, 0, -128, 0, true},       {0, 0, 768, 0, true},        {0, 0, 0, -128, true},
    {0, 0, 0, 608, true},        {0, 0, -128, -128, true},    {0, 0, 768, 608, true},
    {0, 0, -128.5f, 0, false},   {0, 0, 768.5f, 0, false},    {0, 0, 0, -128.5f, false},
    {0, 0, 0, 608.5f, false},    {-50, 30, -178, -98, true},  {-50, 30, 718.5f, 100, false},
    {-50, 30, 100, 638, true},   {-50, 30, 100, 638.5f, false}, {-50, 30, -178.5f, 100, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("view (" + std::to_string(c.gx) + ", " + std::to_string(c.gy) + ") entity (" +
                 std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
    GameLib_DelEnts();
    SetView(c.gx, c.gy);
    Entity* e = Add(c.x, c.y, 0);  // adding marks it
    ASSERT_TRUE(e->flags & EntityFlag_UpdateLight);
    GameLib_DrawLoop();
    EXPECT_EQ(!(e->flags & EntityFlag_UpdateLight), c.drawn);
  }
}

TEST_F(WorldWindow, LightingIsLazyAndReachesInFromOutsideTheView) {
  // A white light left of the culling rectangle, reaching 400 px.
  Entity* lamp = Add(-200, 100, EntityFlag_Light);
  Entity_SetLight(lamp, 1, 1, 1, 400);
  // Black where unlit, 300 px from the lamp: tint 1 - 300^2 / 400^2.
  Entity* lit = Add(100, 100, 0);
  Entity_SetLight(lit, 0, 0, 0, 0);
  AnimPlay_SetImg(&lit->anim, g_square);
  // Grey where unlit, out of the view and out of the lamp's reach.
  Entity* far = Add(1000, 100, 0);
  Entity_SetLight(far, 0.5f, 0.5f, 0.5f, 0);
  AnimPlay_SetImg(&far->anim, g_square);
  Entity_SetColor(far, 0.25f, 0.25f, 0.25f, 1);

  GameLib_DrawLoop();
  EXPECT_NEAR(lit->color[0], 0.4375f, 1e-5);
  EXPECT_FALSE(lit->flags & EntityFlag_UpdateLight);
  EXPECT_NEAR(WindowRgb(100, 100)[0], 0.4375 * 255, 2);
  EXPECT_TRUE(lamp->flags & EntityFlag_UpdateLight);  // culled too: keeps its mark

  for (int frame = 0; frame < 2; frame++) {
    GameLib_DrawLoop();
    EXPECT_TRUE(far->flags & EntityFlag_UpdateLight);
    EXPECT_FLOAT_EQ(far->color[0], 0.25f);
  }

  SetView(600, 0);  // far is now at window x 400
  GameLib_DrawLoop();
  EXPECT_FALSE(far->flags & EntityFlag_UpdateLight);
  EXPECT_FLOAT_EQ(far->color[0], 0.5f);
  EXPECT_NEAR(WindowRgb(400, 100)[0], 128, 2);
}

TEST_F(WorldWindow, LaterInTheListIsDrawnOver) {
  // Two squares on one spot: the one later in the list covers the other. Red is
  // listed first; a step's sort then puts it, lower on the screen, last.
  Entity* red = Add(200, 201, 0);
  Entity* green = Add(200, 200, 0);
  Entity_SetLight(red, 1, 0, 0, 0);
  Entity_SetLight(green, 0, 1, 0, 0);
  for (Entity* e : {red, green}) AnimPlay_SetImg(&e->anim, g_square);

  GameLib_DrawLoop();
  EXPECT_EQ(WindowRgb(200, 200), (std::vector<int>{0, 255, 0}));

  GameLib_ProcLoop();  // same layer: the one lower on the screen goes last
  ASSERT_EQ(GameLib_GetEntity(1), red);
  GameLib_DrawLoop();
  EXPECT_EQ(WindowRgb(200, 200), (std::vector<int>{255, 0, 0}));
}

TEST_F(WorldWindow, TheCameraShiftsWhatIsDrawn) {
  Entity* e = Add(100, 100, 0);
  AnimPlay_SetImg(&e->anim, g_square);
  Entity_SetColor(e, 1, 1, 1, 1);
  e->flags &= ~EntityFlag_UpdateLight;  // keep the set colour

  GameLib_DrawLoop();
  EXPECT_EQ(WindowRgb(84, 84), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(WindowRgb(115, 115), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(WindowRgb(83, 100), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(WindowRgb(116, 100), (std::vector<int>{0, 0, 0}));

  SetView(-40, 20);  // the world moves right by 40 and up by 20
  GameLib_DrawLoop();
  EXPECT_EQ(WindowRgb(124, 64), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(WindowRgb(155, 95), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(WindowRgb(100, 100), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(WindowRgb(124, 96), (std::vector<int>{0, 0, 0}));
}

int g_steps_at_break = -1;
int g_draws_after_break;

void BreakAtFirstStep() {
  if (g_steps_at_break >= 0) return;
  g_steps_at_break = fproc_count;
  GameLib_BreakLoop();
}

// The game's overlay: a red square over the entity's left half.
void DrawOverlay() {
  if (g_steps_at_break >= 0) g_draws_after_break++;
  Draw_SetColor(1, 0, 0, 1);
  Draw_DrawImg(g_square, 100, 100);
}

TEST_F(WorldWindow, BreakLoopFromThePostProcessEndsAfterOneMoreFrame) {
  Entity* e = Add(116, 100, 0);
  AnimPlay_SetImg(&e->anim, g_square);
  Entity_SetLight(e, 0, 1, 0, 0);  // green when unlit
  gamelib_debug = 1;
  g_steps_at_break = -1;
  g_draws_after_break = 0;

  testing::internal::CaptureStdout();
  GameLib_Loop(nullptr, BreakAtFirstStep, DrawOverlay);
  std::string report = testing::internal::GetCapturedStdout();

  EXPECT_EQ(g_steps_at_break, 0);
  EXPECT_EQ(fproc_count, 1);  // the breaking step was the last
  EXPECT_EQ(g_draws_after_break, 1);
  EXPECT_GE(fdraw_count, 1);
  EXPECT_EQ(GameLib_ProcLoop(), 0);  // still ended until the next loop starts

  // Six lines: the title, then each label with its average right-aligned in six places.
  const char* labels[] = {
      "t_proc.....:", "t_col......:", "t_over.....:", "t_postproc.:", "t_draw.....:"};
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = report.find('\n', at)) != std::string::npos; at = nl + 1) {
    lines.push_back(report.substr(at, nl - at));
  }
  ASSERT_EQ(lines.size(), 6u) << report;
  EXPECT_EQ(lines[0], "Profiling:::::::::");
  for (int k = 0; k < 5; k++) {
    const std::string& l = lines[k + 1];
    ASSERT_EQ(l.substr(0, 12), labels[k]) << report;
    // Spaces then digits, six places wide, wider only when the digits need it.
    std::string field = l.substr(12);
    size_t digits = field.find_first_not_of(' ');
    EXPECT_NE(digits, std::string::npos) << l;
    EXPECT_EQ(field.find_first_not_of("0123456789", digits), std::string::npos) << l;
    EXPECT_TRUE(field.size() == 6 || (field.size() > 6 && digits == 0)) << l;
  }
  EXPECT_EQ(atoll(lines[5].c_str() + 12), t_draw / fdraw_count);
  EXPECT_EQ(report.back(), '\n');

  // The game's overlay is drawn last, over the entities.
  EXPECT_EQ(WindowRgb(110, 100), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(WindowRgb(120, 100), (std::vector<int>{0, 255, 0}));
}

int g_loop_draws;

TEST_F(WorldWindow, EscapeEndsTheLoopWithoutAStepAndKeepsItRunning) {
  gamelib_debug = 1;
  int down[InputKey_Max] = {};
  down[InputKey_Escape] = 1;
  Input_SetKey(InputKey_Escape, 0);
  Input_SetFeed(down);
  g_loop_draws = 0;
  testing::internal::CaptureStdout();
  GameLib_Loop(nullptr, nullptr, []() {
    if (++g_loop_draws == 300) GameLib_BreakLoop();  // Escape was not seen: end anyway
  });
  std::string report = testing::internal::GetCapturedStdout();
  Input_SetFeed(nullptr);

  EXPECT_EQ(fproc_count, 0);
  EXPECT_LT(g_loop_draws, 300);
  // No step ran: the step averages show 0 instead of dividing by zero.
  EXPECT_EQ(report.substr(0, report.find("t_draw")),
            "Profiling:::::::::\n"
            "t_proc.....:     0\n"
            "t_col......:     0\n"
            "t_over.....:     0\n"
            "t_postproc.:     0\n");
  EXPECT_EQ(GameLib_ProcLoop(), 1);
}

std::vector<int> g_deleted;
Entity* g_doomed;

void LevelEntity(int id, float y) {
  Entity* e = Add(0, y, 0);
  e->A = id;
  e->ondelete = [](Entity* d) { g_deleted.push_back(d->A); };
}

// Deletes one entity (deferred, the lock is set), then rebuilds the level.
void RebuildLevel() {
  EXPECT_EQ(GameLib_DelEntity(g_doomed), 1);
  GameLib_DelEnts();
  for (int id : {11, 12}) LevelEntity(id, (float)id);
  GameLib_BreakLoop();
}

TEST_F(WorldWindow, LevelRebuiltFromTheGamesPostProcessIsSafe) {
  for (int id : {1, 2, 3}) LevelEntity(id, (float)id);
  g_doomed = GameLib_GetEntity(1);
  g_deleted.clear();

  GameLib_Loop(nullptr, RebuildLevel, nullptr);

  EXPECT_EQ(g_deleted, (std::vector<int>{1, 2, 3}));  // each once
  ASSERT_EQ(GameLib_NumEntities(), 2);
  EXPECT_EQ(GameLib_GetEntity(0)->A, 11);
  EXPECT_EQ(GameLib_GetEntity(1)->A, 12);
  EXPECT_EQ(GameLib_EntitiesPending(), 0);
}

}  // namespace
