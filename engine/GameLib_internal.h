// Registry internals that only tests (and benchmarks) look at or switch; the
// game and the tools do not.
#ifndef ENGINE_GAMELIB_INTERNAL_H
#define ENGINE_GAMELIB_INTERNAL_H

#include "engine/GameLib.h"

int GameLib_EntityCapacity();   // allocated slots; 0 before the first addition
int GameLib_EntitiesLocked();   // 1 while removals are deferred
int GameLib_EntitiesPending();  // 1 while a removal waits for a compaction

// on = 0: every walk goes over the whole list, the reference the spatial index
// is compared with; on = 1, the default: walks go through the index.
void GameLib_SetSpatialIndex(int on);

// on = 1: steps called on their own trust, as steps inside the game loop do,
// that nothing was changed by hand since the last step; they then look only at
// what has a behaviour or moves. For comparing that path with the others.
void GameLib_SetTrustSteps(int on);

// Widens (px > 0) or narrows (px < 0) how far pair queries reach, in pixels;
// 0 by default. Narrowed, the index misses pairs: for showing that the
// comparisons with the whole-list walks can fail.
void GameLib_SetIndexSlack(float px);

// Forgets what the index knows and rebuilds it from the list as it is: for a
// world restored from a snapshot (entities, list order, camera), which then
// steps exactly as the one it was taken from.
void GameLib_RebuildIndex();

#endif
