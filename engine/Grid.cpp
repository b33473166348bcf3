// A uniform grid of list slots by cell: a counting sort into a dense table over
// the cells in use, coarsened when the slots are spread thin, and rectangle queries.
// Depends on: platform/Sys (out of memory).
#include "engine/Grid.h"

#include <math.h>
#include <stdint.h>

#include <new>

#include "platform/Sys.h"

struct Tag_Grid {
  std::vector<int> slots;  // every slot given to the build, ascending
  std::vector<int> loose;  // slots in no cell, ascending
  std::vector<int> start;  // cell c holds items[start[c] .. start[c + 1])
  std::vector<int> items;  // slots by cell, ascending within a cell
  int minx = 0, miny = 0;  // lowest cell coordinates in use
  int maxx = -1, maxy = -1;
  int shift = 0;  // table cells group 2^shift by 2^shift cells
  int w = 0, h = 0;
};

Grid* Grid_New() {
  Grid* g = new (std::nothrow) Grid();
  if (!g) Sys_OutOfMemory("Grid_New");
  return g;
}

void Grid_Build(Grid* g, const std::vector<int>& slots, const int* xs, const int* ys, int stride) {
  auto cx = [xs, stride](int s) { return xs[(size_t)s * stride]; };
  auto cy = [ys, stride](int s) { return ys[(size_t)s * stride]; };
  g->slots = slots;
  g->loose.clear();
  g->minx = g->miny = 0;
  g->maxx = g->maxy = -1;
  int placed = 0;
  for (int s : slots) {
    if (cx(s) == Grid_Loose || cy(s) == Grid_Loose) {
      g->loose.push_back(s);
      continue;
    }
    if (placed == 0) {
      g->minx = g->maxx = cx(s);
      g->miny = g->maxy = cy(s);
    } else {
      if (cx(s) < g->minx) g->minx = cx(s);
      if (cx(s) > g->maxx) g->maxx = cx(s);
      if (cy(s) < g->miny) g->miny = cy(s);
      if (cy(s) > g->maxy) g->maxy = cy(s);
    }
    placed++;
  }
  // A few table cells per slot at most, however far apart the slots lie.
  int64_t spanx = (int64_t)g->maxx - g->minx, spany = (int64_t)g->maxy - g->miny;
  int64_t limit = 4 * (int64_t)placed + 1024;
  g->shift = 0;
  while (((spanx >> g->shift) + 1) * ((spany >> g->shift) + 1) > limit) g->shift++;
  g->w = placed ? (int)((spanx >> g->shift) + 1) : 0;
  g->h = placed ? (int)((spany >> g->shift) + 1) : 0;

  g->start.assign((size_t)g->w * g->h + 1, 0);
  g->items.resize(placed);
  std::vector<int>& start = g->start;
  auto cell = [g, &cx, &cy](int s) {
    int x = (int)(((int64_t)cx(s) - g->minx) >> g->shift);
    int y = (int)(((int64_t)cy(s) - g->miny) >> g->shift);
    return y * g->w + x;
  };
  for (int s : slots) {
    if (cx(s) != Grid_Loose && cy(s) != Grid_Loose) start[cell(s) + 1]++;
  }
  for (size_t c = 1; c < start.size(); c++) start[c] += start[c - 1];
  // Filling in slot order keeps every cell ascending; start[c] walks to the next cell's start.
  for (int s : slots) {
    if (cx(s) != Grid_Loose && cy(s) != Grid_Loose) g->items[start[cell(s)]++] = s;
  }
  for (size_t c = start.size() - 1; c > 0; c--) start[c] = start[c - 1];
  start[0] = 0;
}

const std::vector<int>& Grid_Slots(const Grid* g) {
  return g->slots;
}

// Cell of a query bound, with the cells of Grid_CellOf; beyond them, past every cell.
static double Grid_BoundCell(float v) {
  if (fabsf(v) <= 1e9f) return Grid_CellOf(v);
  return v < 0 ? -1e30 : 1e30;
}

// Table column range [*lo, *hi] of world coordinates [v0, v1] on one axis; 0 when none.
static int Grid_Range(float v0, float v1, int minc, int maxc, int shift, int* lo, int* hi) {
  double c0 = Grid_BoundCell(v0), c1 = Grid_BoundCell(v1);
  if (c0 < minc) c0 = minc;
  if (c1 > maxc) c1 = maxc;
  if (c0 > c1) return 0;
  *lo = (int)(((int64_t)c0 - minc) >> shift);
  *hi = (int)(((int64_t)c1 - minc) >> shift);
  return 1;
}

void Grid_Query(const Grid* g, float x0, float y0, float x1, float y1, std::vector<int>* out) {
  if (x0 != x0 || x1 != x1 || y0 != y0 || y1 != y1) {
    out->insert(out->end(), g->slots.begin(), g->slots.end());
    return;
  }
  out->insert(out->end(), g->loose.begin(), g->loose.end());
  if (g->w == 0) return;
  int xl, xh, yl, yh;
  if (!Grid_Range(x0, x1, g->minx, g->maxx, g->shift, &xl, &xh)) return;
  if (!Grid_Range(y0, y1, g->miny, g->maxy, g->shift, &yl, &yh)) return;
  for (int y = yl; y <= yh; y++) {
    int from = g->start[y * g->w + xl], to = g->start[y * g->w + xh + 1];
    out->insert(out->end(), g->items.begin() + from, g->items.begin() + to);
  }
}
