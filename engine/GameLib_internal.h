// Registry internals that only tests look at; the game and the tools do not.
#ifndef ENGINE_GAMELIB_INTERNAL_H
#define ENGINE_GAMELIB_INTERNAL_H

#include "engine/GameLib.h"

int GameLib_EntityCapacity();   // allocated slots; 0 before the first addition
int GameLib_EntitiesLocked();   // 1 while removals are deferred
int GameLib_EntitiesPending();  // 1 while a removal waits for a compaction

#endif
