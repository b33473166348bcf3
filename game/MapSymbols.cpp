// The symbols of a level map.
// Depends on: GameEnts for the kinds of entity (its header only).
#include "game/MapSymbols.h"

#include "game/GameEnts.h"

// Answers what a level map character means from one constant table. MapSymbol_Of finds a
// character's row, MapSymbol_Has tests trait bits on that row, and MapSymbol_All hands out the
// array for callers that walk it.
constexpr unsigned kFloor = MapTrait_Floor, kWall = MapTrait_Wall, kPass = MapTrait_Passable,
                   kHazard = MapTrait_Hazard, kWatched = MapTrait_Watched;

// clang-format off
static const MapSymbol _symbols[] = {
    {'.', nullptr, -1, kFloor | kPass, "floor", MapParam_None, {0, 0}},
    {'#', "column", Ent_Column, kFloor | kWall, "column", MapParam_None, {0, 0}},
    {'m', "column_faded", Ent_Column, kFloor | kWall, "faded column", MapParam_None, {0, 0}},
    {'r', "rock", Ent_Column, kFloor | kWall, "rock", MapParam_None, {0, 0}},
    {'l', "lamp", Ent_Column, kFloor | kWall, "lamp", MapParam_None, {0, 0}},
    {'B', "barrel", Ent_Barrel, kFloor | kPass | kWatched, "barrel", MapParam_None, {0, 0}},
    {'|', "hole_spiked", Ent_Hole_Spiked, kPass | kHazard | kWatched, "spiked pit", MapParam_None, {0, 0}},
    {'L', "hole_lava", Ent_Hole_Lava, kHazard | kWatched, "lava", MapParam_None, {0, 0}},
    {'S', "savepoint", Ent_SavePoint, kFloor | kPass | kWatched, "save point", MapParam_SavePoint, {0, 0}},
    {'E', "exitpoint", Ent_ExitPoint, kFloor | kPass | kWatched, "exit", MapParam_None, {0, 0}},
    {'F', "endpoint", Ent_ExitPoint, kFloor | kPass | kWatched, "end point", MapParam_None, {0, 0}},
    {'>', "arrowshooter_right", Ent_ArrowShooter, kFloor | kWall | kHazard | kWatched, "arrow shooter", MapParam_None, {1, 0}},
    {'<', "arrowshooter_left", Ent_ArrowShooter, kFloor | kWall | kHazard | kWatched, "arrow shooter", MapParam_None, {-1, 0}},
    {'V', "arrowshooter_down", Ent_ArrowShooter, kFloor | kWall | kHazard | kWatched, "arrow shooter", MapParam_None, {0, 1}},
    {'A', "arrowshooter_up", Ent_ArrowShooter, kFloor | kWall | kHazard | kWatched, "arrow shooter", MapParam_None, {0, -1}},
};
// clang-format on

constexpr int kSymbols = (int)(sizeof(_symbols) / sizeof(_symbols[0]));

// Case matters: 'L' is lava, 'l' a lamp. Symbols must be unique, since the first match wins here
// while GameMapAux_FindObjects keeps the last row's template.
const MapSymbol* MapSymbol_Of(char c) {
  // Iterating by reference makes the returned address point into the static table, not at a loop
  // copy.
  for (const MapSymbol& s : _symbols)
    if (s.sym == c) return &s;
  // Blanks and the zero bytes padding a short row end here.
  return nullptr;
}

int MapSymbol_Has(char c, unsigned traits) {
  const MapSymbol* s = MapSymbol_Of(c);
  // All requested bits must be set: '|' has 4+8+16 = 28, so asking for Floor and Passable (5)
  // leaves 4 and gives 0.
  return s && (s->traits & traits) == traits;
}

// The count is written unconditionally, so n must not be null.
const MapSymbol* MapSymbol_All(int* n) {
  *n = kSymbols;
  return _symbols;
}
