// Large level maps for benchmarks and tests, from a seed and a size: rooms of
// 7 by 7 cells behind one-cell walls with two-cell doorways, and in the rooms
// columns and rocks, barrels, lamps, pits, lava and shooters facing in.
// Depends on: game/GameMap (LevelGen_Load only), game/MapSymbols (what a cell places); its own random numbers, so
// the maps do not depend on the C library's generator.
#include "tools/levelgen.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "game/GameMap.h"
#include "game/MapSymbols.h"

namespace {

constexpr int kRoom = 8;  // a wall cell and 7 room cells
constexpr int kMaxSide = 512;

struct Rng {
  unsigned state;
  int Next(int n) {
    state = state * 1664525u + 1013904223u;
    return (int)((state >> 8) % (unsigned)n);
  }
  bool Chance(int percent) { return Next(100) < percent; }
};

bool IsFloor(char c) {
  return MapSymbol_Has(c, MapTrait_Floor);
}

// True for a symbol that places a thing of its own besides the floor.
bool PlacesObject(char c) {
  const MapSymbol* s = MapSymbol_Of(c);
  return s && s->tmpl;
}

// True for the four middle cells of a wall run: the doorway.
bool Doorway(int k) {
  int m = k % kRoom;
  return m == 3 || m == 4;
}

}  // namespace

std::string LevelGen_Make(unsigned seed, int cols, int rows) {
  if (cols < 3) cols = 3;
  if (rows < 3) rows = 3;
  if (cols > kMaxSide) cols = kMaxSide;
  Rng rng = {seed * 2654435761u + 1u};
  std::vector<char> cell((size_t)cols * rows, '.');
  auto at = [&](int x, int y) -> char& { return cell[(size_t)y * cols + x]; };

  for (int y = 0; y < rows; y++) {
    for (int x = 0; x < cols; x++) {
      bool border = x == 0 || y == 0 || x == cols - 1 || y == rows - 1;
      bool wall = (x % kRoom == 0 && !Doorway(y)) || (y % kRoom == 0 && !Doorway(x));
      if (border || wall) at(x, y) = '#';
    }
  }

  int rooms_x = (cols - 2) / kRoom + 1, rooms_y = (rows - 2) / kRoom + 1;
  int start_rx = rooms_x / 2, start_ry = rooms_y / 2;
  // A free room cell away from the doorways, or false when the room has none left.
  auto free_cell = [&](int rx, int ry, int* px, int* py) {
    for (int tries = 0; tries < 12; tries++) {
      int x = rx * kRoom + 1 + rng.Next(kRoom - 1);
      int y = ry * kRoom + 1 + rng.Next(kRoom - 1);
      if (x >= cols - 1 || y >= rows - 1 || at(x, y) != '.') continue;
      int mx = x % kRoom, my = y % kRoom;
      if (mx == 1 || mx == kRoom - 1 || my == 1 || my == kRoom - 1) {
        if (Doorway(x) || Doorway(y)) continue;  // keep the way through clear
      }
      *px = x;
      *py = y;
      return true;
    }
    return false;
  };

  for (int ry = 0; ry < rooms_y; ry++) {
    for (int rx = 0; rx < rooms_x; rx++) {
      int x, y;
      bool start = rx == start_rx && ry == start_ry;
      bool last = rx == rooms_x - 1 && ry == rooms_y - 1;
      if (start) {
        int cx = rx * kRoom + 4, cy = ry * kRoom + 4;
        if (cx < cols - 1 && cy < rows - 1) at(cx, cy) = 'S';
      }
      if (last && free_cell(rx, ry, &x, &y)) at(x, y) = 'E';
      // Columns and rocks: with the walls, about a fifth of the cells collide.
      int solids = rng.Next(3);
      for (int k = 0; k < solids; k++) {
        if (free_cell(rx, ry, &x, &y)) at(x, y) = "#mr"[rng.Next(3)];
      }
      int barrels = rng.Chance(60) + rng.Chance(25);
      for (int k = 0; k < barrels; k++) {
        if (free_cell(rx, ry, &x, &y)) at(x, y) = 'B';
      }
      if (rng.Chance(35) && free_cell(rx, ry, &x, &y)) at(x, y) = 'l';
      if (start) continue;  // the player starts in a safe room
      if (rng.Chance(30) && free_cell(rx, ry, &x, &y)) at(x, y) = '|';
      if (rng.Chance(10) && free_cell(rx, ry, &x, &y)) at(x, y) = 'L';
      if (rng.Chance(25)) {
        // A shooter on the inside of one wall, firing across the room.
        int side = rng.Next(4), off = 2 + rng.Next(kRoom - 3);
        int x0 = rx * kRoom, y0 = ry * kRoom;
        int sx = side == 0 ? x0 + 1 : side == 1 ? x0 + kRoom - 1 : x0 + off;
        int sy = side == 2 ? y0 + 1 : side == 3 ? y0 + kRoom - 1 : y0 + off;
        if (sx < cols - 1 && sy < rows - 1 && at(sx, sy) == '.' && !Doorway(sx) && !Doorway(sy)) {
          at(sx, sy) = "><VA"[side];
        }
      }
    }
  }

  std::string text = std::to_string(cols) + " " + std::to_string(rows) + "\n";
  for (int y = 0; y < rows; y++) {
    for (int x = 0; x < cols; x++) {
      char c = at(x, y);
      text += c;
      text += c == 'S' ? '1' : ' ';
    }
    text += '\n';
  }
  return text;
}

int LevelGen_CountEntities(const std::string& map) {
  int cols = 0, rows = 0;
  if (sscanf(map.c_str(), "%d %d", &cols, &rows) != 2) return 0;
  int n = 0, player = 0;
  size_t line = map.find('\n');
  for (int y = 0; y < rows && line != std::string::npos; y++) {
    size_t next = map.find('\n', line + 1);
    const char* row = map.c_str() + line + 1;
    size_t len = (next == std::string::npos ? map.size() : next) - line - 1;
    for (int x = 0; x < cols && (size_t)(2 * x) < len; x++) {
      char c = row[2 * x];
      if (IsFloor(c)) n++;       // the floor tile
      if (PlacesObject(c)) n++;  // the object
      if (c == 'S' && row[2 * x + 1] == '1') player = 1;
    }
    line = next;
  }
  return n + player;
}

std::string LevelGen_ForEntities(unsigned seed, int n, int* side) {
  int lo = 3, hi = kMaxSide;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (LevelGen_CountEntities(LevelGen_Make(seed, mid, mid)) >= n) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (side) *side = lo;
  return LevelGen_Make(seed, lo, lo);
}

int LevelGen_Load(const std::string& map, int point) {
  char cwd[4096], dir[] = "/tmp/levelgen_XXXXXX";
  if (!getcwd(cwd, sizeof(cwd)) || !mkdtemp(dir)) {
    printf("LevelGen_Load: no scratch directory.\n");
    return 0;
  }
  std::string data = std::string(dir) + "/data", file = data + "/level_99.txt";
  FILE* f = mkdir(data.c_str(), 0755) == 0 ? fopen(file.c_str(), "w") : nullptr;
  int ok = f && fwrite(map.data(), 1, map.size(), f) == map.size();
  if (f && fclose(f) != 0) ok = 0;
  if (ok && chdir(dir) == 0) {
    ok = GameMap_CreateLevel(99, point);
    if (chdir(cwd) != 0) ok = 0;
  } else {
    printf("LevelGen_Load: %s: cannot be written.\n", file.c_str());
    ok = 0;
  }
  remove(file.c_str());
  rmdir(data.c_str());
  rmdir(dir);
  return ok;
}
