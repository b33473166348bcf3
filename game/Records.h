// The player's record across levels, kept apart from the save file: which
// levels have been finished, the best time of each, and the clock of the level
// being played, so that leaving and coming back does not stop it. Times are
// world steps (60 a second), so a time is the same on every machine.
#ifndef GAME_RECORDS_H
#define GAME_RECORDS_H

#include <stddef.h>

// Levels the record can hold; lines naming others are skipped with a line.
constexpr int Records_MaxLevels = 1000;

// Longest time a level can be given, in steps (more than 19 days).
constexpr int Records_MaxSteps = 100000000;

// Forgets everything: no level finished, no clock running.
void Records_Reset();

// Replaces the record with the file's. A missing file is an empty record (1).
// Lines it does not know, or cannot read, are skipped (a line printed for the
// latter, naming the file and the line); the rest is kept. 0 when the file
// cannot be read at all (line printed), with the record left empty.
int Records_Load(const char* fname);

// Writes the record to fname, replacing it whole (Sys_ReplaceFile). 1 on
// success; 0 (line printed, fname untouched) on failure.
int Records_Save(const char* fname);

// 1 when level has been finished, else 0 (also out of range).
int Records_Finished(int level);

// Best time of level in steps; 0 when it has none (not finished, or never timed).
int Records_Best(int level);

// 1 when any level below count has been finished.
int Records_AnyFinished(int count);

// Notes that level was finished in steps (< 0: not timed, as after a start
// from a save point). Returns 1 when this is a new best: the first time, or
// strictly faster than the old best, which is written to *old_best (0 when
// none; old_best may be null). Out of range levels change nothing (0).
int Records_Finish(int level, int steps, int* old_best);

// The clock of the game in progress: its level and the steps played so far
// (-1 steps: not timed). Kept by Records_Save and Records_Load.
void Records_SetRun(int level, int steps);
// Steps kept for level, or -1 when the record holds no clock for that level.
int Records_GetRun(int level);

// Writes steps as seconds with two decimals, cut (not rounded) to the
// hundredth: "6.48" for 389 steps (6.483 s). Negative steps give "-".
void Records_FormatTime(int steps, char* out, size_t size);

#endif
