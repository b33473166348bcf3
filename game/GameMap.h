// Builds a level from its text map "data/level_%02d.txt": a grid of
// 32-pixel cells, two characters per cell, floor tiles laid under walkable
// cells, the player placed on the requested save point.
#ifndef GAME_GAMEMAP_H
#define GAME_GAMEMAP_H

#include <stddef.h>
#include <stdio.h>

#include "physics/Entity.h"

// Replaces the world with level `level`, the player at save point `point`, or
// (a line printed) at S1 or else the first save point when it has no `point`.
// 1 when built with the player; 0, with the world untouched and errno set by
// the open (ENOENT: there is no such file), when the file cannot be opened; -1 (a line printed, no player) when the file holds no cell
// or no save point. At most 512 by 512 cells are read.
int GameMap_CreateLevel(int level, int point);

// The same from the map file `filename`, wherever it lies (tools read drafts).
int GameMap_CreateLevelFile(const char* filename, int point);

// Whether level `level` has save point `point`: 1 yes, 0 no, -1 (errno set by
// the open) the file cannot be opened. Builds nothing.
int GameMap_HasSavePoint(int level, int point);

// Longest level name kept, in characters.
constexpr size_t GameMap_MaxNameChars = 40;

// The name of level `level`: what its first line holds after the width and
// the height ("18 16 First Steps"), blanks trimmed, cut to
// GameMap_MaxNameChars, anything unprintable as '?'. Writes it to out ("" when
// the line names none) and returns 1; 0 (out "") when the level has no file.
int GameMap_LevelName(int level, char* out, size_t size);

// Copies template `ent` to the centre of cell (i, j) and adds it to the world;
// returns the copy.
Entity* GameMapAux_CreateEnt(Entity* ent, int i, int j);

// Reads one line into `line`, a buffer of 1024 characters, dropping carriage
// returns; of a longer line the first 1024 are kept (unterminated) and the
// rest, up to its line end, dropped. Past the end of the file it yields an
// empty line.
void Aux_Linea(FILE* f, char* line);

// 1 for the symbols that lay floor under their cell, else 0.
int GameMapAux_IsFloor(char c);

// Player search over the world: on the first save point whose number is the
// requested one, adds the player there and returns 0 (stop); else 1.
int GameMapAux_CreatePlayer(Entity* ent);

#endif
