// What the world's walks visit, and in what order. Two implementations behind
// one interface: the whole list (every walk visits every slot, the reference)
// and a grid of cells keyed by a handle per listed entity, which visits only
// what can touch, be marked, be seen or do something, and meets the same
// pairs, marks the same entities and draws the same ones in the same order.
// The registry (GameLib) owns the list and tells the index of every change to
// it; the index never changes the list, except for the drawing sort.
//
// What the grid trusts: between two looks at an entity it trusts the cell,
// flags, mass, velocity, radius and light it saw last. It looks again
// - at every listed entity when a step or a drawing pass starts, unless the
//   caller vouches that nothing but the game's own callbacks ran since the last
//   step (GameLib's game loop); then at a sixtieth of them in turn, so that
//   each is looked at once in 60 steps;
// - at an entity after its behaviour and after its movement, at both bodies
//   after each pair's callbacks, and at every entity added since its last look
//   after each callback and before each query;
// - at any entity handed to WorldIndex_Changed, at once.
// So a callback that changes a third entity (a trigger that shuts a door)
// tells the index with WorldIndex_Changed (GameLib_EntityChanged); the change
// is then seen within the same pass exactly as the whole-list walk sees it.
#ifndef ENGINE_WORLDINDEX_H
#define ENGINE_WORLDINDEX_H

#include "physics/Entity.h"

// The registry's list as GameLib keeps it: slot pointers (null when emptied),
// slot states (EntitySlot values) and the number of slots in use.
typedef struct {
  Entity** entity;
  int* state;
  int n;
} WorldIndex_List;

// One visit of a pair in a pair pass; nonzero when they collided.
typedef int (*WorldIndex_Visit)(Entity* a, Entity* b);

// The list every call below reads; GameLib's, for the whole run.
void WorldIndex_Attach(const WorldIndex_List* list);

// grid = 1: the grid (the default); 0: the whole list. Forgets what it knew.
void WorldIndex_UseGrid(int grid);

// 1 while the grid is in use.
int WorldIndex_UsesGrid();

// Forgets everything and rebuilds from the list as it is now: for a world
// restored from a snapshot, which then steps exactly as the original did.
void WorldIndex_Rebuild();

// Room for n listed entities without allocating.
void WorldIndex_Reserve(int n);

// The list has appended slot `slot`.
void WorldIndex_Added(int slot);

// The first slot holding e, whatever its state; -1 if none. No search with the grid.
int WorldIndex_Find(const Entity* e);

// Slot `slot`'s entity leaves the list: its slot is emptied now, or dropped by
// the compaction that is running. Called before the slot changes.
void WorldIndex_Left(int slot);

// The compaction has moved slot `from` down to slot `to`.
void WorldIndex_Moved(int from, int to);

// The list has been emptied.
void WorldIndex_Cleared();

// e (listed or not) may have changed anything: position, velocity, flags,
// mass, radius, light, drawing layer or callbacks. Seen at once.
void WorldIndex_Changed(Entity* e);

// Widens (px > 0) or narrows (px < 0) how far pair queries reach; 0 by default.
// Narrowed, the grid misses pairs: for showing that comparisons can fail.
void WorldIndex_SetSlack(float px);

// ---- The world step ----

// Opens a step. trusted: nothing ran since the last step but the game's own
// callbacks, which change entities only through behaviours and the registry.
void WorldIndex_BeginStep(int trusted);

// The next slot after i whose behaviour walk may do something (i = -1 for the
// first); every slot appended during the walk comes in its turn. >= n at the end.
int WorldIndex_NextToProcess(int i);

// Slot `slot`'s behaviour has run.
void WorldIndex_AfterBehaviour(int slot);

// One pass over the ordered pairs of entities with `flag` (EntityFlag_Collision
// or EntityFlag_Overlap) that the whole-list walk visits, in its order, skipping
// only pairs that cannot touch. Returns 1 if any visit returned nonzero.
int WorldIndex_PairPass(int flag, WorldIndex_Visit visit);

// Sorts the list (every slot listed) by ascending zorder, then ascending y,
// equal keys keeping their order: the drawing order.
void WorldIndex_Sort();

// The next slot after i whose post-process may do something; as NextToProcess.
int WorldIndex_NextToMove(int i);

// Slot `slot` has been post-processed (moved).
void WorldIndex_AfterMove(int slot);

// Closes the step.
void WorldIndex_EndStep();

// ---- Queries ----

// Opens a drawing pass over the rectangle [x0, x1] by [y0, y1]. trusted: only
// the game's callbacks ran since the step before.
void WorldIndex_BeginView(float x0, float y0, float x1, float y1, int trusted);

// The next slot after i (i = -1 for the first) whose entity may lie in the
// view; >= n at the end.
int WorldIndex_NextInView(int i);

// Closes the drawing pass.
void WorldIndex_EndView();

// *out = the entities (flag 0: any; else having it) that may lie in the
// rectangle [x0, x1] by [y0, y1], possibly with nulls and with entities
// outside it, each once; returns their number. In list order for
// EntityFlag_Light (tints are sums in that order), else in any order. The
// array lasts until the next call.
int WorldIndex_Near(int flag, float x0, float y0, float x1, float y1, Entity*** out);

// A pointer to a listed entity was handed out of the registry: outside a step
// or drawing pass, the caller may change it by hand, so queries go over the
// whole list until the next step looks at everything.
void WorldIndex_HandedOut();

// Largest light radius among the light sources, for queries of what may light a point.
float WorldIndex_LightReach();

#endif
