// Growth of the entity list; in its own program so that it starts from no capacity.
#include <gtest/gtest.h>

#include <vector>

#include "engine/GameLib.h"
#include "engine/GameLib_internal.h"

namespace {

TEST(EntityRegistry, GrowsTo32ThenDoublesKeepingOrder) {
  ASSERT_EQ(GameLib_EntityCapacity(), 0);
  std::vector<Entity*> added;
  for (int i = 0; i < 65; i++) {
    Entity* e = Entity_New();
    e->A = i;
    GameLib_AddEntity(e);
    added.push_back(e);
    int expected_capacity = i < 32 ? 32 : (i < 64 ? 64 : 128);
    ASSERT_EQ(GameLib_EntityCapacity(), expected_capacity) << "after adding #" << i;
    ASSERT_EQ(GameLib_NumEntities(), i + 1);
    if (i == 32 || i == 64) {
      for (int k = 0; k <= i; k++) {
        ASSERT_EQ(GameLib_GetEntity(k), added[k]);
        ASSERT_EQ(GameLib_EntityState(k), EntitySlot_Listed);
      }
    }
  }
  // Emptying keeps the capacity; additions start again at slot 0.
  GameLib_DelEnts();
  EXPECT_EQ(GameLib_NumEntities(), 0);
  EXPECT_EQ(GameLib_EntityCapacity(), 128);
  Entity* e = Entity_New();
  GameLib_AddEntity(e);
  EXPECT_EQ(GameLib_GetEntity(0), e);
  EXPECT_EQ(GameLib_NumEntities(), 1);
  GameLib_DelEnts();
}

}  // namespace
