// Reads level files as a designer's lint: what the loader would reject or
// misread, rooms that are open, exits out of reach, and things the player
// cannot see (hidden under a taller sprite, or in the dark).
#ifndef TOOLS_LEVELLINT_H
#define TOOLS_LEVELLINT_H

#include <string>
#include <vector>

// A hazard, barrel, exit or save point whose tint at the level's start, from
// every light but the player's, is below this in its brightest channel is in
// the dark. It is what the player's own light gives a little over two cells
// away, and what a lamp gives three and a half cells away.
constexpr float LevelLint_DarkBelow = 0.2f;

// Notes are shown only when asked for (-Wall): things a designer may mean.
enum LevelLint_Severity { LevelLint_Warning = 0, LevelLint_Error = 1, LevelLint_Note = 2 };

// The solver's limits in the lint, per search: far above what a shipped
// segment needs, and quick enough to lint every level in the tests.
constexpr long LevelLint_SolveStates = 300000;
constexpr double LevelLint_SolveSeconds = 5.0;

// One finding: where (line and column of the cell's symbol, from 1), how bad,
// and what is wrong with what to do about it.
struct LevelLint_Finding {
  int line;
  int col;
  int severity;
  std::string text;
};

// Checks one level file. The findings come sorted by line and column; a file
// that cannot be read gives one error at 1:1. Builds the level in the world
// (headless) for the checks that need the catalogue, so the world is replaced.
// notes: 1 to look for the notes too (the solver's sweep of every state).
std::vector<LevelLint_Finding> LevelLint_Check(const char* fname, int notes = 0);

// The finding in the compiler form "fname:line:col: error: text" (or warning, note).
std::string LevelLint_Format(const char* fname, const LevelLint_Finding& f);

#endif
