// The world as tests set it up and look at it: the registry emptied, the
// progress at its start, the entities of a kind found.
#ifndef TESTS_WORLD_H
#define TESTS_WORLD_H

#include <gtest/gtest.h>

#include <vector>

#include "engine/GameLib.h"
#include "engine/GameLib_internal.h"
#include "game/GameEnts.h"
#include "game/main_progress.h"
#include "tests/progress.h"

// Leaves the list empty with the lock clear and nothing pending.
inline void ResetRegistry() {
  GameLib_DelEnts();
  if (GameLib_EntitiesLocked() || GameLib_EntitiesPending()) {
    // Only a compaction that has something to do releases the lock.
    Entity* d = Entity_New();
    GameLib_AddEntity(d);
    GameLib_BeginEntityWalk();
    GameLib_DelEntity(d);
    GameLib_Compactate();
  }
  ASSERT_EQ(GameLib_NumEntities(), 0);
  ASSERT_EQ(GameLib_EntitiesLocked(), 0);
  ASSERT_EQ(GameLib_EntitiesPending(), 0);
}

// The listed entities of a kind, in list order (removed ones left out).
inline std::vector<Entity*> ListedOfType(int type) {
  std::vector<Entity*> out;
  for (int i = 0; i < GameLib_NumEntities(); i++) {
    Entity* e = GameLib_GetEntity(i);
    if (e && GameLib_EntityState(i) == EntitySlot_Listed && e->type == type) out.push_back(e);
  }
  return out;
}

// The first listed player, or null.
inline Entity* FindPlayer() {
  std::vector<Entity*> p = ListedOfType(Ent_Player);
  return p.empty() ? nullptr : p[0];
}

#endif
