// The world: the list of live entities, the fixed-rate world step and game
// loop, the drawing pass and camera, light propagation and positional sound.
#ifndef ENGINE_GAMELIB_H
#define ENGINE_GAMELIB_H

#include "physics/Entity.h"
#include "platform/Audio.h"

// ---- Entity registry ----
// The world's list of live entities. Walks that call out to behaviours are
// bracketed by GameLib_BeginEntityWalk() and GameLib_Compactate(); inside one,
// removals only mark their slot and take effect at the closing compaction.

// Appends e (the registry owns it from now on) and marks lighting around it.
// Never fails: ends the program with a message if the list cannot grow.
void GameLib_AddEntity(Entity* e);

// Takes e out of the list without destroying it; the caller owns it again.
// Returns its slot index, or -1 (nothing changed) if e is not listed.
int GameLib_UnrefEntity(Entity* e);

// Takes e out of the list and destroys it, now or at the next compaction if a walk is open.
// Returns 1 if e was listed, 0 (nothing changed) if not.
int GameLib_DelEntity(Entity* e);

// With a removal pending: destroys the removed entities, closes the gaps keeping
// the order, and releases the lock. With none pending: changes nothing, not even the lock.
void GameLib_Compactate();

// Destroys every entity in the list (pending ones included) and empties it, whatever the lock.
void GameLib_DelEnts();

// Calls func on each entity in list order (entities it adds included) until it returns 0.
void GameLib_ForEachEnt(int (*func)(Entity* e));

// Opens a walk: a compaction, then the lock that defers removals.
void GameLib_BeginEntityWalk();

// Inspection of the list, for tools and tests.
int GameLib_NumEntities();         // slots in use, pending ones included
int GameLib_EntityCapacity();      // allocated slots; 0 before the first addition
Entity* GameLib_GetEntity(int i);  // pointer in slot i; null if emptied or out of range
int GameLib_EntityState(int i);    // slot state: 1 listed, 0 emptied, -1 to destroy, -2 unreferenced; 0 out of range
int GameLib_EntitiesLocked();      // 1 while removals are deferred
int GameLib_EntitiesPending();     // 1 while a removal waits for a compaction

// ---- Light propagation ----
// Tints are recomputed lazily: changes only mark entities with EntityFlag_UpdateLight.

// A light source marks every listed entity in the square of half-side its light
// radius around it (itself included); any other entity marks itself.
void GameLib_EntityUpdateLight(Entity* e);

// Sets e's light to (r, g, b, rad) and marks what the old and the new light reach.
void GameLib_EntitySetLight(Entity* e, float r, float g, float b, float rad);

// Recomputes the tint of every listed entity; marks are left as they are.
void GameLib_Iluminate();

// Recomputes the tint of every marked listed entity and clears its mark.
void GameLib_UpdateIlumination();

// ---- World step and game loop ----

// ---- Drawing and camera ----

// ---- Positional sound ----

#endif
