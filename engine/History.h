// The world's past since it was last built, for going back in time exactly.
// Every History_Interval steps the whole world is saved: the listed entities'
// records and the list's order, the records' pool (which record the next
// creation hands out), the camera, the random generator and the bytes of the
// game's own state registered with History_Keep. Going back to a step puts
// the nearest snapshot at or before it back; the caller replays the rest with
// the inputs it kept. Records that did not change between two snapshots are
// stored once.
// Depends on: GameLib (the list, the camera), Entity (the pool), Random.
#ifndef ENGINE_HISTORY_H
#define ENGINE_HISTORY_H

#include <stddef.h>

// Steps between two snapshots: going back replays at most this many less one.
constexpr int History_Interval = 60;

// Snapshots are dropped, oldest first, only once more than this much play is
// kept and they take more than History_Budget bytes, or whatever is kept once
// they take more than History_Ceiling bytes.
constexpr int History_MinSteps = 10 * 60 * 60;
constexpr size_t History_Budget = 64u << 20;
constexpr size_t History_Ceiling = 256u << 20;

// Keeps `size` bytes at p (game state outside the entities) with the world:
// saved with every snapshot and put back with it. At most 16 blocks.
void History_Keep(void* p, int size);

// Forgets every snapshot and saves the world as it is now as step 0.
void History_Reset();

// The world has just played step `step` forward: snapshots of later steps are
// forgotten (play goes on from here), and at a multiple of the interval the
// world is saved; the oldest snapshots then go past the cap.
void History_Stepped(int step);

// Puts the world back as it was at the latest snapshot at or before step k,
// or the oldest when k is before it; returns that snapshot's step, -1 (nothing
// changed) when there is none.
int History_Restore(int k);

// The step of the oldest snapshot kept; -1 when there is none.
int History_Oldest();

// The step of the latest snapshot kept; -1 when there is none.
int History_Newest();

// Bytes the snapshots take.
size_t History_Bytes();

#endif
