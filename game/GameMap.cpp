// Builds a level from its text map "data/level_%02d.txt".
// Line 1 holds the width and height in cells; each following line is a row of
// two-character cells (symbol, parameter). Floor tiles go under walkable cells,
// an edge tile chosen from the left and right neighbours; the player is placed
// last, on the first save point with the requested number.
// Depends on: GameLib (registry), GameEnts (templates), MapSymbols (what each symbol places).
#include "game/GameMap.h"

#include <errno.h>

#include <vector>

#include "engine/GameLib.h"
#include "game/GameEnts.h"
#include "game/MapSymbols.h"
#include "platform/Paths.h"

// A row is read into this many characters, so a level is at most half as wide.
constexpr int kLineChars = 1024;
constexpr int kMaxCells = kLineChars / 2;
constexpr int kCellSize = 32;

// Save point number the current build places the player at.
static int _startpoint;

void Aux_Linea(FILE* f, char* line) {
  for (int k = 0; k < kLineChars; k++) line[k] = 0;
  int n = 0;
  for (;;) {
    int c = fgetc(f);
    if (c == EOF || c == '\n') break;
    if (c == '\r') continue;
    // A row ends at its line end whatever its length: characters past what a
    // row holds are dropped, so every later row stays on its own line.
    if (n < kLineChars) line[n++] = (char)c;
  }
  // A full buffer is left unterminated; callers keep a spare byte after it.
  if (n < kLineChars) line[n] = 0;
}

int GameMapAux_IsFloor(char c) {
  return MapSymbol_Has(c, MapTrait_Floor);
}

Entity* GameMapAux_CreateEnt(Entity* ent, int i, int j) {
  Entity* e = Entity_Copy(ent);
  vec2_set(e->pos, (float)(i * kCellSize + kCellSize / 2), (float)(j * kCellSize + kCellSize / 2));
  GameLib_AddEntity(e);
  return e;
}

int GameMapAux_CreatePlayer(Entity* ent) {
  if (ent->type != Ent_SavePoint || ent->A != _startpoint) return 1;
  Entity* player = Entity_Copy(ent_player);
  vec2_copy(player->pos, ent->pos);
  GameLib_AddEntity(player);
  return 0;
}

// The template each map symbol places (null for none), looked up once per build.
static Entity* _object_of[256];

static void GameMapAux_FindObjects() {
  for (Entity*& t : _object_of) t = nullptr;
  int n = 0;
  const MapSymbol* all = MapSymbol_All(&n);
  for (int k = 0; k < n; k++) {
    if (all[k].tmpl) _object_of[(unsigned char)all[k].sym] = GameEnts_Template(all[k].tmpl);
  }
}

// Floor tile for a mask of 4 (floor on the left), 2 (floor here), 1 (on the right).
static Entity* GameMapAux_FloorOf(int mask) {
  switch (mask) {
    case 7: return ent_floor;
    case 6: return ent_floor_right;
    case 3: return ent_floor_left;
    case 2: return ent_floor_center;
    default: return nullptr;
  }
}

// Creates the floor tiles and objects of row j; `cells` never exceeds what a row holds.
static void GameMapAux_BuildRow(const char* line, int cells, int j) {
  for (int i = 0; i < cells; i++) {
    char sym = line[2 * i];
    int mask = 0;
    if (i > 0 && GameMapAux_IsFloor(line[2 * (i - 1)])) mask |= 4;
    if (GameMapAux_IsFloor(sym)) mask |= 2;
    if (i < cells - 1 && GameMapAux_IsFloor(line[2 * (i + 1)])) mask |= 1;
    if (Entity* tile = GameMapAux_FloorOf(mask)) GameMapAux_CreateEnt(tile, i, j);

    Entity* obj = _object_of[(unsigned char)sym];
    if (!obj) continue;
    Entity* e = GameMapAux_CreateEnt(obj, i, j);
    if (MapSymbol_Of(sym)->param == MapParam_SavePoint) e->A = (unsigned char)line[2 * i + 1] - '0';
  }
}

// Rows a level may have: as many as a row has cells, which bounds what one file can build.
constexpr int kMaxRows = kMaxCells;

// Reads the size line of an open level file into the cells to read across and
// down; 0 when it holds no cell (line printed when `say`).
static int GameMapAux_ReadSize(FILE* f, const char* filename, char* line, int say, int* cells,
                               int* rows) {
  int width = 0, height = 0;
  Aux_Linea(f, line);
  if (sscanf(line, "%d %d", &width, &height) != 2) {
    if (say) {
      printf(
          "GameMap_CreateLevel: %s: the first line must hold the width and the height in "
          "cells; the level is not played.\n",
          filename);
    }
    return 0;
  }
  if (width <= 0 || height <= 0) {
    if (say) {
      printf("GameMap_CreateLevel: %s: size %d x %d holds no cell; the level is not played.\n",
             filename, width, height);
    }
    return 0;
  }
  *cells = width;
  if (width > kMaxCells) {
    if (say) {
      printf(
          "GameMap_CreateLevel: %s: width %d is more than the %d cells a row can hold; the "
          "rest read as empty.\n",
          filename, width, kMaxCells);
    }
    *cells = kMaxCells;
  }
  *rows = height;
  if (height > kMaxRows) {
    if (say) {
      printf(
          "GameMap_CreateLevel: %s: height %d is more than the %d rows a level may have; the "
          "rows after that are not read.\n",
          filename, height, kMaxRows);
    }
    *rows = kMaxRows;
  }
  return 1;
}

// The save point numbers of the open level file's cells, in reading order.
static void GameMapAux_ListSavePoints(FILE* f, const char* filename, char* line,
                                      std::vector<int>* points) {
  int cells = 0, rows = 0;
  if (!GameMapAux_ReadSize(f, filename, line, 0, &cells, &rows)) return;
  for (int j = 0; j < rows && !feof(f); j++) {
    Aux_Linea(f, line);
    for (int i = 0; i < cells; i++) {
      const MapSymbol* s = MapSymbol_Of(line[2 * i]);
      if (s && s->param == MapParam_SavePoint)
        points->push_back((unsigned char)line[2 * i + 1] - '0');
    }
  }
}

// Opens level `level`'s file where the data lies; null (errno set) when it cannot.
static FILE* GameMapAux_OpenLevel(int level, char* filename, size_t size) {
  snprintf(filename, size, "data/level_%02d.txt", level);
  char path[4096];
  const char* file = Paths_Data(filename, path, sizeof path);
  if (!file) errno = ENAMETOOLONG;
  return file ? fopen(file, "r") : nullptr;
}

int GameMap_HasSavePoint(int level, int point) {
  char filename[64];
  // Through the data folder, as the build does: an installed game's working
  // directory is the player's folder, which holds no levels.
  FILE* f = GameMapAux_OpenLevel(level, filename, sizeof filename);
  if (!f) return -1;
  char line[kLineChars + 1];
  line[kLineChars] = 0;
  std::vector<int> points;
  GameMapAux_ListSavePoints(f, filename, line, &points);
  fclose(f);
  for (int p : points) {
    if (p == point) return 1;
  }
  return 0;
}

int GameMap_LevelName(int level, char* out, size_t size) {
  if (size == 0) return 0;
  out[0] = 0;
  char filename[64];
  FILE* f = level >= 0 ? GameMapAux_OpenLevel(level, filename, sizeof filename) : nullptr;
  if (!f) return 0;
  char line[kLineChars + 1];
  line[kLineChars] = 0;
  Aux_Linea(f, line);
  fclose(f);
  // Past the two sizes: the loader reads no further on the first line.
  int skip = 0, width = 0, height = 0;
  if (sscanf(line, "%d %d%n", &width, &height, &skip) != 2) return 1;
  const char* p = line + skip;
  while (*p == ' ' || *p == '\t') p++;
  size_t n = 0;
  for (; *p && n + 1 < size && n < GameMap_MaxNameChars; p++)
    out[n++] = (*p >= 32 && *p < 127) ? *p : '?';
  while (n > 0 && out[n - 1] == ' ') n--;
  out[n] = 0;
  return 1;
}

int GameMap_CreateLevel(int level, int point) {
  char filename[64];
  snprintf(filename, sizeof(filename), "data/level_%02d.txt", level);
  return GameMap_CreateLevelFile(filename, point);
}

int GameMap_CreateLevelFile(const char* filename, int point) {
  char path[4096];
  const char* file = Paths_Data(filename, path, sizeof path);
  if (!file) errno = ENAMETOOLONG;
  FILE* f = file ? fopen(file, "r") : nullptr;
  if (!f) return 0;  // errno says why, for the caller's line

  GameLib_DelEnts();
  GameMapAux_FindObjects();

  // One spare byte keeps a full, unterminated row safe to scan as a string.
  char line[kLineChars + 1];
  line[kLineChars] = 0;

  int cells = 0, rows = 0;
  if (!GameMapAux_ReadSize(f, filename, line, 1, &cells, &rows)) {
    fclose(f);
    return -1;
  }
  // Missing rows make nothing, so reading stops at the end of the file.
  for (int j = 0; j < rows && !feof(f); j++) {
    Aux_Linea(f, line);
    GameMapAux_BuildRow(line, cells, j);
  }
  fclose(f);

  // The player needs a save point to start at: the one asked for, else S1,
  // else the first in reading order.
  int first = -1, have_point = 0, have_one = 0;
  for (int i = 0; i < GameLib_NumEntities(); i++) {
    Entity* e = GameLib_GetEntity(i);
    if (!e || e->type != Ent_SavePoint) continue;
    if (first == -1) first = e->A;
    have_point |= e->A == point;
    have_one |= e->A == 1;
  }
  if (first == -1) {
    printf("GameMap_CreateLevel: %s has no save point; the level is not played.\n", filename);
    return -1;
  }
  _startpoint = point;
  if (!have_point) {
    _startpoint = have_one ? 1 : first;
    printf("GameMap_CreateLevel: %s has no save point %d; the player starts at save point %d.\n",
           filename, point, _startpoint);
  }
  GameLib_ForEachEnt(GameMapAux_CreatePlayer);
  return 1;
}
