// Writes large level maps for benchmarks and tests: rooms of 7 by 7 cells
// behind walls with doorways, columns and rocks, barrels, lamps, spiked pits,
// lava and wall shooters, the player's save point in the middle room and the
// exit in the last. The same seed and size give the same map, byte for byte.
#ifndef TOOLS_LEVELGEN_H
#define TOOLS_LEVELGEN_H

#include <string>

// The text of a level of cols by rows cells (each at least 3) in the level
// file format, save point 1 in the middle room.
std::string LevelGen_Make(unsigned seed, int cols, int rows);

// Entities the level loader makes from map (floors, objects and the player).
int LevelGen_CountEntities(const std::string& map);

// A square level of at least n entities (the smallest such side); *side gets
// its side in cells. n up to what a 512-cell row allows.
std::string LevelGen_ForEntities(unsigned seed, int n, int* side);

// Builds map in the world at save point `point` as the level loader does, from
// a scratch directory (the working directory is restored). 1 when built; 0 with
// a line printed when the scratch file cannot be written.
int LevelGen_Load(const std::string& map, int point);

#endif
