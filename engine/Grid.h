// A uniform grid of list slots by cell, for the world's spatial queries: built
// in one counting sort from each slot's cell, asked for the slots whose cell
// meets a rectangle. It knows nothing of entities; the world keeps the cells.
#ifndef ENGINE_GRID_H
#define ENGINE_GRID_H

#include <math.h>

#include <vector>

// Side of a cell in world pixels.
constexpr float Grid_CellSize = 64.0f;

// Cell of a slot whose position is not finite or too far out to index: such
// slots are kept aside and given to every query.
constexpr int Grid_Loose = -2147483647 - 1;

// Cell coordinate of a world coordinate: floor(v / Grid_CellSize), Grid_Loose
// when v is not finite or beyond a billion pixels.
inline int Grid_CellOf(float v) {
  if (!(fabsf(v) <= 1e9f)) return Grid_Loose;
  // floor without a call into the maths library: the step runs this for every entity.
  float q = v * (1.0f / Grid_CellSize);  // exact: a power of two
  int c = (int)q;
  return (float)c > q ? c - 1 : c;
}

typedef struct Tag_Grid Grid;

// An empty grid. Never null: ends the program with a message if memory runs out.
Grid* Grid_New();

// Refills g with the given slots (ascending), slot s lying in cell
// (cx[s * stride], cy[s * stride]).
void Grid_Build(Grid* g, const std::vector<int>& slots, const int* cx, const int* cy, int stride);

// The slots given to the last build, ascending.
const std::vector<int>& Grid_Slots(const Grid* g);

// Appends to out every slot whose cell meets the rectangle [x0, x1] by [y0, y1]
// (world pixels), and every loose slot; in no particular order. Bounds that are
// not numbers make it give every slot.
void Grid_Query(const Grid* g, float x0, float y0, float x1, float y1, std::vector<int>* out);

#endif
