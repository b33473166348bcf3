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
// Measured by bench_rewind on the shipped levels: 60 keeps a step back under
// 1.1 ms of processor time at worst, ten minutes under 34 MB and the snapshots
// under 2.5 % of a step; 40 and 30 cost more memory and time for a shorter worst step.
constexpr int History_Interval = 60;

// Snapshots are dropped, oldest first, only once more than History_MinSteps
// of play is kept and they take more than History_Budget bytes, or whatever is
// kept once they take more than History_Ceiling bytes.
constexpr int History_MinSteps = 10 * 60 * 60;
constexpr size_t History_Budget = 64u << 20;
constexpr size_t History_Ceiling = 256u << 20;

// Other limits than those three (a smaller device, a test); 0 for a default.
void History_SetLimits(int min_steps, size_t budget, size_t ceiling);

// Keeps `size` bytes at p (game state outside the entities) with the world:
// saved with every snapshot and put back with it. At most 16 blocks.
void History_Keep(void* p, int size);

// Forgets every snapshot and saves the world as it is now as step 0.
void History_Reset();

// The world has just played step `step` forward: snapshots of later steps are
// forgotten (play goes on from here), and at a multiple of the interval the
// world is saved; the oldest snapshots then go past the cap.
void History_Stepped(int step);

// Saves the world as it is now as step `step` for going back: a snapshot that
// is dropped once play goes forward again, or going back passes below it
// (History_Passed). Nothing when there is one at that step already.
void History_Pass(int step);

// Going back has reached step `step`: the snapshots History_Pass took after it go.
void History_Passed(int step);

// The step of the latest snapshot at or before step k (the oldest when k is
// before it); -1 when there is none.
int History_Nearest(int k);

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
