// The tint of one entity under the light sources around it.
#include <gtest/gtest.h>

#include <vector>

#include "physics/Entity.h"

namespace {

// Pins down the colour Entity_Iluminate writes to an entity: its own unlit colour plus, for each
// source in reach, that source's colour times f = 1 - (distance / radius)^2, capped at 1. The
// table feeds the first test, which builds a fresh entity and list per row. The later tests cover
// a target that is itself a source, the count and null slots of the list, and Entity_AddColor
// alone. Each test destroys the entities it makes.
struct Source {
  float x, y, r, g, b, rad;
};

// The target's position is never set and the rows take it as (0, 0), so a source at (30, 40) is 50
// away: radius 100 gives f = 1 - 0.25 = 0.75, radius 50 gives 0.
struct TintCase {
  const char* what;
  float unlit[3];
  std::vector<Source> sources;
  float tint[3];
};

// clang-format off
const TintCase kTintCases[] = {
  {"a source of radius 160 at 80: f = 0.75", {0, 0, 0}, {{80, 0, 0.4f, 0.4f, 0.4f, 160}}, {0.3f, 0.3f, 0.3f}},
  {"at the centre: the full colour", {0.1f, 0, 0}, {{0, 0, 0.5f, 0.25f, 0.125f, 64}}, {0.6f, 0.25f, 0.125f}},
  {"exactly at the radius: nothing", {0.1f, 0.2f, 0.3f}, {{0, 64, 1, 1, 1, 64}}, {0.1f, 0.2f, 0.3f}},
  {"two sources clamp at 1", {0, 0, 0}, {{0, 0, 0.7f, 0, 0, 50}, {0, 0, 0.7f, 0, 0, 50}}, {1, 0, 0}},
  {"radius 0 lights nothing", {0, 0, 0}, {{0, 0, 1, 1, 1, 0}}, {0, 0, 0}},
  {"out of reach on a diagonal", {0.2f, 0.2f, 0.2f}, {{30, 40, 1, 1, 1, 50}}, {0.2f, 0.2f, 0.2f}},
  {"just inside on a diagonal", {0, 0, 0}, {{30, 40, 1, 1, 1, 100}}, {0.75f, 0.75f, 0.75f}},
  {"no sources", {0.5f, 0.25f, 0}, {}, {0.5f, 0.25f, 0}},
  {"an unlit colour above 1 is kept when nothing reaches", {1.5f, 2, 0}, {{500, 0, 1, 1, 1, 10}}, {1.5f, 2, 0}},
  {"a negative source colour darkens, with no lower clamp", {0.2f, 0, 0}, {{0, 0, -0.5f, 0, 0, 10}}, {-0.3f, 0, 0}},
};
// clang-format on

TEST(EntityLighting, TintFromTheSourcesInReach) {
  for (const TintCase& c : kTintCases) {
    SCOPED_TRACE(c.what);
    Entity* e = Entity_New();
    Entity_SetLight(e, c.unlit[0], c.unlit[1], c.unlit[2],
                    999);  // an unlit entity's radius plays no part
    // No row expects 0.9 or an alpha of 0.5, so a pass shows the old colour is replaced, not added
    // to.
    Entity_SetColor(e, 0.9f, 0.9f, 0.9f, 0.5f);
    std::vector<Entity*> list{e};
    for (const Source& s : c.sources) {
      Entity* l = Entity_New();
      l->flags |= EntityFlag_Light;
      vec2_set(l->pos, s.x, s.y);
      Entity_SetLight(l, s.r, s.g, s.b, s.rad);
      list.push_back(l);
    }
    // A non-source right on top of it adds nothing.
    Entity* plain = Entity_New();
    Entity_SetLight(plain, 1, 1, 1, 1000);
    list.push_back(plain);

    Entity_Iluminate(e, list.data(), (int)list.size());
    EXPECT_NEAR(e->color[0], c.tint[0], 1e-6f);
    EXPECT_NEAR(e->color[1], c.tint[1], 1e-6f);
    EXPECT_NEAR(e->color[2], c.tint[2], 1e-6f);
    EXPECT_EQ(e->color[3], 1.0f);
    for (Entity* x : list) Entity_Destroy(x);
  }
}

TEST(EntityLighting, ASourceIsWhiteWhateverItCasts) {
  Entity* red = Entity_New();
  red->flags |= EntityFlag_Light;
  Entity_SetLight(red, 1, 0, 0, 100);
  Entity_SetColor(red, 0, 0, 0, 0);
  Entity* other = Entity_New();
  other->flags |= EntityFlag_Light;
  // Summing red and blue would leave green at 0, so white cannot come from adding the lights.
  Entity_SetLight(other, 0, 0, 1, 100);
  Entity* list[] = {red, other};
  Entity_Iluminate(red, list, 2);
  for (int i = 0; i < 4; i++) EXPECT_EQ(red->color[i], 1.0f);
  Entity_Destroy(red);
  Entity_Destroy(other);
}

TEST(EntityLighting, OnlyTheFirstNCountAndEmptySlotsAreSkipped) {
  Entity* e = Entity_New();
  Entity_SetLight(e, 0, 0, 0, 0);
  Entity* l = Entity_New();
  l->flags |= EntityFlag_Light;
  Entity_SetLight(l, 0.5f, 0.5f, 0.5f, 10);
  Entity* list[] = {e, nullptr, l};
  // The count stops before l, at index 2.
  Entity_Iluminate(e, list, 2);
  EXPECT_EQ(e->color[0], 0.0f);
  Entity_Iluminate(e, list, 0);
  EXPECT_EQ(e->color[0], 0.0f);
  EXPECT_EQ(e->color[3], 1.0f);
  // Now the walk must pass the null slot to reach l: 0 + 0.5 * 1 = 0.5.
  Entity_Iluminate(e, list, 3);
  EXPECT_EQ(e->color[0], 0.5f);
  Entity_Destroy(e);
  Entity_Destroy(l);
}

TEST(EntityLighting, AddColorClampsFromAboveOnly) {
  Entity* e = Entity_New();
  Entity_SetColor(e, 0.8f, 0.8f, 0.8f, 0.8f);
  Entity_AddColor(e, 0.5f, -0.5f, 0.2f, 0);
  EXPECT_EQ(e->color[0], 1.0f);
  EXPECT_NEAR(e->color[1], 0.3f, 1e-6f);
  EXPECT_FLOAT_EQ(e->color[2], 1.0f);  // 0.8 + 0.2 in float lands on 1, or is clamped to it
  EXPECT_EQ(e->color[3], 0.8f);
  // Continues from the last result: green 0.3 - 2 = -1.7 stays, alpha 0.8 + 1 is cut to 1.
  Entity_AddColor(e, 0, -2, 0, 1);
  EXPECT_NEAR(e->color[1], -1.7f, 1e-6f);
  EXPECT_EQ(e->color[3], 1.0f);
  Entity_Destroy(e);
}

}  // namespace
