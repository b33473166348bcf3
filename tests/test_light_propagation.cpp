// Which entities a change of light marks for relighting, and the relighting of marked ones.
#include <gtest/gtest.h>

#include <vector>

#include "engine/GameLib.h"
#include "engine/GameLib_internal.h"
#include "tests/world.h"

namespace {

bool Marked(const Entity* e) {
  return (e->flags & EntityFlag_UpdateLight) != 0;
}

class LightPropagation : public testing::Test {
 protected:
  // A grid of plain entities around (100, 100), on and beside the bounds of
  // squares of half-side 0 and 64, listed and then unmarked.
  std::vector<Entity*> grid;
  const std::vector<float> coords{0, 35.9f, 36, 37, 99.5f, 100, 163, 164, 164.1f, 200};

  void SetUp() override {
    ResetRegistry();
    for (float x : coords) {
      for (float y : coords) {
        Entity* e = Entity_New();
        vec2_set(e->pos, x, y);
        GameLib_AddEntity(e);
        grid.push_back(e);
      }
    }
    ClearMarks();
  }
  void TearDown() override { ResetRegistry(); }

  void ClearMarks() {
    for (int i = 0; i < GameLib_NumEntities(); i++) {
      if (GameLib_GetEntity(i)) GameLib_GetEntity(i)->flags &= ~EntityFlag_UpdateLight;
    }
  }
  Entity* Light(float x, float y, float rad) {
    Entity* l = Entity_New();
    l->flags |= EntityFlag_Light;
    vec2_set(l->pos, x, y);
    Entity_SetLight(l, 1, 1, 1, rad);
    return l;
  }
  // The grid entities must be marked exactly inside the square of half-side h around (100, 100).
  void ExpectSquareMarked(float h) {
    for (Entity* e : grid) {
      bool inside = 100 - h <= e->pos[0] && e->pos[0] <= 100 + h && 100 - h <= e->pos[1] &&
                    e->pos[1] <= 100 + h;
      EXPECT_EQ(Marked(e), inside) << "at (" << e->pos[0] << ", " << e->pos[1] << ")";
    }
  }
  void ExpectNoneMarked() {
    for (Entity* e : grid)
      EXPECT_FALSE(Marked(e)) << "at (" << e->pos[0] << ", " << e->pos[1] << ")";
  }
};

TEST_F(LightPropagation, AddingALightMarksItsSquareBoundsIncluded) {
  Entity* l = Light(100, 100, 64);
  GameLib_AddEntity(l);
  ExpectSquareMarked(64);
  EXPECT_TRUE(Marked(l));
}

TEST_F(LightPropagation, RadiusZeroMarksOnlyTheSamePositionAndNegativeNothing) {
  Entity* zero = Light(100, 100, 0);
  GameLib_AddEntity(zero);
  ExpectSquareMarked(0);
  EXPECT_TRUE(Marked(zero));

  ClearMarks();
  Entity* negative = Light(100, 100, -1);
  GameLib_AddEntity(negative);
  ExpectNoneMarked();
  EXPECT_FALSE(Marked(negative));
}

TEST_F(LightPropagation, AddingAPlainEntityMarksItselfOnly) {
  Entity* e = Entity_New();
  vec2_set(e->pos, 100, 100);
  Entity_SetLight(e, 1, 1, 1, 500);  // a radius on a non-source means nothing
  GameLib_AddEntity(e);
  EXPECT_TRUE(Marked(e));
  ExpectNoneMarked();
}

TEST_F(LightPropagation, ShrinkingALightMarksWhatTheOldOneReached) {
  Entity* l = Light(100, 100, 160);
  GameLib_AddEntity(l);
  ClearMarks();
  GameLib_EntitySetLight(l, 0.5f, 0.25f, 0.125f, 64);
  ExpectSquareMarked(160);
  EXPECT_EQ(l->light[0], 0.5f);
  EXPECT_EQ(l->light[3], 64.0f);

  ClearMarks();
  GameLib_EntitySetLight(l, 1, 1, 1, 36.5f);  // 64 -> 36.5: the old square again
  ExpectSquareMarked(64);
  ClearMarks();
  GameLib_EntitySetLight(l, 1, 1, 1, 64);  // and growing marks the new one
  ExpectSquareMarked(64);
  EXPECT_EQ(l->flags & EntityFlag_Light, EntityFlag_Light);
}

TEST_F(LightPropagation, SettingThePlainEntityLightMarksItselfOnly) {
  Entity* e = grid[55];
  GameLib_EntitySetLight(e, 0.2f, 0.3f, 0.4f, 1000);
  EXPECT_TRUE(Marked(e));
  EXPECT_EQ(e->light[1], 0.3f);
  EXPECT_EQ(e->flags & EntityFlag_Light, 0);  // never made a source
  e->flags &= ~EntityFlag_UpdateLight;
  ExpectNoneMarked();
}

TEST_F(LightPropagation, RemovingALightMarksWhatItLit) {
  Entity* l = Light(100, 100, 64);
  GameLib_AddEntity(l);
  ClearMarks();
  EXPECT_EQ(GameLib_DelEntity(l), 1);  // lock clear: destroyed at once, slot emptied
  ExpectSquareMarked(64);

  // Under the lock the same, and removed slots are marked alike.
  Entity* l2 = Light(100, 100, 64);
  GameLib_AddEntity(l2);
  GameLib_BeginEntityWalk();
  GameLib_DelEntity(grid[0]);   // at (0, 0): outside
  GameLib_DelEntity(grid[44]);  // at (99.5, 99.5): inside, slot now -1
  ClearMarks();
  GameLib_UnrefEntity(l2);
  ExpectSquareMarked(64);
  GameLib_Compactate();
  Entity_Destroy(l2);
  grid.erase(grid.begin() + 44);
  grid.erase(grid.begin());
}

TEST_F(LightPropagation, AMovedLightMarksAroundItsNewPositionOnly) {
  Entity* l = Light(300, 300, 64);
  GameLib_AddEntity(l);
  ClearMarks();
  vec2_set(l->pos, 100, 100);
  GameLib_EntityUpdateLight(l);
  ExpectSquareMarked(64);

  ClearMarks();
  vec2_set(l->pos, 400, 400);
  GameLib_EntityUpdateLight(l);  // what it lit at (100, 100) keeps its colour
  ExpectNoneMarked();
}

TEST_F(LightPropagation, UpdateIluminationRelightsMarkedOnesAndClearsTheMarks) {
  for (Entity* e : grid) Entity_SetLight(e, 0, 0, 0, 0);
  Entity* l = Light(100, 100, 64);
  Entity_SetLight(l, 0.5f, 0.5f, 0.5f, 64);
  GameLib_AddEntity(l);
  Entity* far = grid[0];      // (0, 0): not marked, keeps the white of a new entity
  Entity* centre = grid[55];  // (100, 100)
  // An emptied slot is in the list while the registry waits for its compaction.
  GameLib_DelEntity(grid[99]);
  grid.pop_back();

  GameLib_UpdateIlumination();
  EXPECT_EQ(centre->color[0], 0.5f);
  EXPECT_FALSE(Marked(centre));
  EXPECT_FALSE(Marked(l));
  EXPECT_EQ(l->color[0], 1.0f);
  EXPECT_EQ(far->color[0], 1.0f);

  // GameLib_Iluminate relights everything and leaves the marks alone.
  far->flags |= EntityFlag_UpdateLight;
  GameLib_Iluminate();
  EXPECT_EQ(far->color[0], 0.0f);
  EXPECT_EQ(far->color[3], 1.0f);
  EXPECT_TRUE(Marked(far));
  EXPECT_FALSE(Marked(centre));
}

}  // namespace
