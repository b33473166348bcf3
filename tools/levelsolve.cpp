// levelcheck's solver: the cell model read from a level file, a best-first
// search over (player, barrels, filled pits) for the fewest pushes and then
// moves, a breadth-first sweep of every reachable state for the pushes that
// lose a segment, and the plain plan a new player would follow.
// Depends on game/MapSymbols (what each symbol is) and nothing else of the
// game: it reads the file as the loader does.
#include "tools/levelsolve.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <queue>
#include <set>

#include "game/GameEnts.h"
#include "game/MapSymbols.h"

constexpr int kMaxCells = 512;   // the loader reads at most 512 by 512 cells
constexpr int kArrowCells = 15;  // an arrow flies 120 steps at 4 pixels: 480 pixels
constexpr uint32_t kNone = ~0u;  // a removed barrel's slot
constexpr int kFar = 1 << 29;    // no way there
// A search stores at most this many words of states (48 MB), whatever its budget.
constexpr size_t kMaxWords = 12u << 20;

static const char kDirLetter[4] = {'u', 'd', 'l', 'r'};

const char* LevelSolve_DirName(int dir) {
  static const char* names[4] = {"up", "down", "left", "right"};
  return dir >= 0 && dir < 4 ? names[dir] : "?";
}

void LevelSolve_CellXY(const LevelSolve_Model& m, int cell, int* i, int* j) {
  *i = cell % (m.w + 2) - 1;
  *j = cell / (m.w + 2) - 1;
}

std::string LevelSolve_Where(const LevelSolve_Model& m, int cell) {
  int i = 0, j = 0;
  LevelSolve_CellXY(m, cell, &i, &j);
  char buf[32];
  snprintf(buf, sizeof(buf), "%d:%d", j + 2, 2 * i + 1);
  return buf;
}

// ---------------------------------------------------------------- reading

// The cell model's kind of a map symbol, from the kind of thing it places.
static int LevelSolve_KindOf(char c) {
  const MapSymbol* s = MapSymbol_Of(c);
  if (!s) return LevelSolve_Blank;
  switch (s->kind) {
    case Ent_Column: return LevelSolve_Wall;
    case Ent_ArrowShooter: return LevelSolve_Shooter;
    case Ent_Hole_Spiked: return LevelSolve_Pit;
    case Ent_Hole_Lava: return LevelSolve_Lava;
    case Ent_ExitPoint: return LevelSolve_Exit;
    default: return LevelSolve_Floor;  // floor, barrels and save points
  }
}

// The lane index (0 up, 1 down, 2 left, 3 right) of a shooter symbol; -1 for the rest.
static int LevelSolve_ShooterDir(char c) {
  const MapSymbol* s = MapSymbol_Of(c);
  if (!s || (!s->aim[0] && !s->aim[1])) return -1;
  return s->aim[1] < 0 ? 0 : s->aim[1] > 0 ? 1 : s->aim[0] < 0 ? 2 : 3;
}

int LevelSolve_Load(const char* fname, int point, LevelSolve_Model* m, std::string* why) {
  *m = LevelSolve_Model();
  std::string dummy;
  if (!why) why = &dummy;
  FILE* f = fopen(fname, "rb");
  if (!f) {
    *why = "cannot be opened";
    return 0;
  }
  std::vector<std::string> lines;
  std::string cur;
  int c;
  // Lines as the loader reads them: carriage returns dropped; cells past
  // the 512th are not read.
  while ((c = fgetc(f)) != EOF) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else if (cur.size() < 2 * kMaxCells) {
      cur += (char)c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  fclose(f);
  int w = 0, h = 0;
  if (lines.empty() || sscanf(lines[0].c_str(), "%d %d", &w, &h) != 2 || w <= 0 || h <= 0) {
    *why = "the first line does not give a size";
    return 0;
  }
  if (w > kMaxCells) w = kMaxCells;
  if (h > kMaxCells) h = kMaxCells;
  m->w = w;
  m->h = h;
  m->point = point;
  m->kind.assign((size_t)(w + 2) * (h + 2), LevelSolve_Blank);
  m->point_cells.assign(10, -1);
  std::vector<char> sym(m->kind.size(), ' ');
  for (int j = 0; j < h; j++) {
    const std::string row = j + 1 < (int)lines.size() ? lines[j + 1] : "";
    for (int i = 0; i < w && 2 * i < (int)row.size(); i++) {
      int cell = (j + 1) * (w + 2) + i + 1;
      char s = row[2 * i];
      sym[cell] = s;
      m->kind[cell] = (unsigned char)LevelSolve_KindOf(s);
      if (s == 'B') m->barrels.push_back(cell);
      if (s == '|') m->pits.push_back(cell);
      if (s == 'S' && 2 * i + 1 < (int)row.size()) {
        int n = row[2 * i + 1] - '0';
        if (n >= 0 && n <= 9 && m->point_cells[n] < 0) m->point_cells[n] = cell;
      }
    }
  }
  static const int dx[4] = {0, 0, -1, 1}, dy[4] = {-1, 1, 0, 0};
  for (size_t cell = 0; cell < sym.size(); cell++) {
    int dir = LevelSolve_ShooterDir(sym[cell]);
    if (dir < 0) continue;
    LevelSolve_Lane lane = {(int)cell, dir, {}};
    int i = 0, j = 0;
    LevelSolve_CellXY(*m, (int)cell, &i, &j);
    for (int k = 1; k <= kArrowCells; k++) {
      int x = i + k * dx[dir], y = j + k * dy[dir];
      if (x < 0 || y < 0 || x >= w || y >= h) break;
      int at = (y + 1) * (w + 2) + x + 1;
      if (m->kind[at] == LevelSolve_Wall) break;
      lane.cells.push_back(at);
    }
    m->lanes.push_back(lane);
  }
  if (point < 0 || point > 9 || m->point_cells[point] < 0) {
    *why = "no save point S" + std::to_string(point);
    return -1;
  }
  m->start = m->point_cells[point];
  return 1;
}

// ---------------------------------------------------------------- the searches' common parts

static double LevelSolve_Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// States as rows of 32-bit words: the player's cell, the barrels' cells in
// ascending order (kNone for those gone, at the end), then the filled pits as
// bits. A hash table of row indices finds a row again.
struct LevelSolve_Store {
  int stride = 0;
  std::vector<uint32_t> rows;
  std::vector<int32_t> table;
  size_t count = 0;

  void Init(int words) {
    stride = words;
    rows.clear();
    table.assign(1 << 12, -1);
    count = 0;
  }
  const uint32_t* Row(size_t k) const { return &rows[k * stride]; }
  static uint64_t Hash(const uint32_t* w, int n) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int k = 0; k < n; k++) {
      h ^= w[k];
      h *= 0xff51afd7ed558ccdull;
      h ^= h >> 32;
    }
    return h;
  }
  void Grow() {
    std::vector<int32_t> old;
    old.swap(table);
    table.assign(old.size() * 2, -1);
    size_t mask = table.size() - 1;
    for (int32_t k : old) {
      if (k < 0) continue;
      size_t at = Hash(Row(k), stride) & mask;
      while (table[at] >= 0) at = (at + 1) & mask;
      table[at] = k;
    }
  }
  // The row's index, and whether it is new.
  int32_t Insert(const uint32_t* w, int* added) {
    if (2 * (count + 1) > table.size()) Grow();
    size_t mask = table.size() - 1;
    size_t at = Hash(w, stride) & mask;
    while (table[at] >= 0) {
      if (memcmp(Row(table[at]), w, stride * sizeof(uint32_t)) == 0) {
        *added = 0;
        return table[at];
      }
      at = (at + 1) & mask;
    }
    table[at] = (int32_t)count;
    rows.insert(rows.end(), w, w + stride);
    *added = 1;
    return (int32_t)count++;
  }
};

// The map's fixed facts and scratch arrays shared by every search of one model.
struct LevelSolve_Ctx {
  const LevelSolve_Model* m;
  int nb = 0, np = 0, pw = 0, stride = 0;
  int step[4];
  std::vector<int> pit_of;          // index into m->pits by cell, -1 elsewhere
  std::vector<char> dead;           // no pit or lava can ever be reached from here by pushing
  std::vector<unsigned char> base;  // 1 floor, 2 spiked pit, 3 exit, 0 nothing to walk on
  std::vector<int> occ, fill, seen, dist, region;  // stamped by epoch
  int occ_epoch = 0, seen_epoch = 0, region_epoch = 0;
  size_t flooded = 0;  // cells the last flood reached, first in todo
  std::vector<int> todo;
  // Pits that must be crossed to reach an exit, by cell, for one set of filled pits.
  std::vector<std::pair<std::vector<uint32_t>, std::vector<int>>> bound_cache;

  void Init(const LevelSolve_Model& model) {
    m = &model;
    nb = (int)model.barrels.size();
    np = (int)model.pits.size();
    pw = (np + 31) / 32;
    stride = 1 + nb + pw;
    int W = model.w + 2;
    step[0] = -W;
    step[1] = W;
    step[2] = -1;
    step[3] = 1;
    size_t n = model.kind.size();
    pit_of.assign(n, -1);
    for (int k = 0; k < np; k++) pit_of[model.pits[k]] = k;
    occ.assign(n, 0);
    fill.assign(n, 0);
    seen.assign(n, 0);
    dist.assign(n, 0);
    todo.assign(n, 0);
    region.assign(n, 0);
    base.assign(n, 0);
    for (size_t c = 0; c < n; c++) {
      int k = model.kind[c];
      base[c] = k == LevelSolve_Floor ? 1 : k == LevelSolve_Pit ? 2 : k == LevelSolve_Exit ? 3 : 0;
    }
    FindDead();
  }

  int Kind(int cell) const { return m->kind[cell]; }
  static int Filled(const uint32_t* row, int nb, int pit) {
    return (row[1 + nb + pit / 32] >> (pit % 32)) & 1;
  }

  // Where the player may ever stand, every pit filled.
  int StandableEver(int cell) const {
    int k = Kind(cell);
    return k == LevelSolve_Floor || k == LevelSolve_Pit;
  }

  // Cells a barrel standing there can never be pushed from into a pit or
  // lava, even on an empty map with every pit it crosses already filled.
  void FindDead() {
    size_t n = m->kind.size();
    std::vector<char> live(n, 0);
    std::vector<int> q;
    for (size_t c = 0; c < n; c++) {
      if (Kind((int)c) == LevelSolve_Pit || Kind((int)c) == LevelSolve_Lava) {
        live[c] = 1;
        q.push_back((int)c);
      }
    }
    // A barrel at x reaches y = x + d when the player can stand at x - d.
    while (!q.empty()) {
      int y = q.back();
      q.pop_back();
      for (int d = 0; d < 4; d++) {
        int x = y - step[d], behind = x - step[d];
        if (x < 0 || behind < 0 || x >= (int)n || behind >= (int)n || live[x]) continue;
        int kx = Kind(x);
        if (kx != LevelSolve_Floor && kx != LevelSolve_Exit && kx != LevelSolve_Pit) continue;
        if (!StandableEver(behind)) continue;
        live[x] = 1;
        q.push_back(x);
      }
    }
    dead.assign(n, 0);
    for (size_t c = 0; c < n; c++) dead[c] = !live[c];
  }

  // Marks the barrels of a row as occupied cells and its filled pits as floor.
  void Occupy(const uint32_t* row) {
    occ_epoch++;
    for (int k = 0; k < nb && row[1 + k] != kNone; k++) occ[row[1 + k]] = occ_epoch;
    for (int k = 0; k < np; k++)
      if (Filled(row, nb, k)) fill[m->pits[k]] = occ_epoch;
  }
  int Barrel(int cell) const { return occ[cell] == occ_epoch; }

  // Where the player walks: floor and filled pits without a barrel (Occupy
  // first). Exits are reached but not walked through.
  int Walkable(int cell) const {
    if (occ[cell] == occ_epoch) return 0;
    int b = base[cell];
    return b == 1 || (b == 2 && fill[cell] == occ_epoch);
  }

  // Walks from `from` (Occupy first): dist of every cell reached, stamped by
  // seen_epoch. Returns the distance to the nearest exit (kFar: none); rep
  // gets the lowest cell of the region, nearest_exit the exit's cell.
  int Flood(const uint32_t* row, int from, int* rep, int* nearest_exit) {
    (void)row;
    const int e = ++seen_epoch, oe = occ_epoch;
    int* sn = seen.data();
    int* ds = dist.data();
    const int* oc = occ.data();
    const int* fl = fill.data();
    const unsigned char* bs = base.data();
    int* q = todo.data();
    size_t head = 0, tail = 0;
    q[tail++] = from;
    sn[from] = e;
    ds[from] = 0;
    int best_exit = kFar, lowest = from;
    while (head < tail) {
      int c = q[head++];
      if (c < lowest) lowest = c;
      int dc = ds[c] + 1;
      for (int d = 0; d < 4; d++) {
        int x = c + step[d];
        if (sn[x] == e || oc[x] == oe) continue;
        int b = bs[x];
        if (b == 3) {
          if (dc < best_exit) {
            best_exit = dc;
            if (nearest_exit) *nearest_exit = x;
          }
          continue;
        }
        if (b != 1 && !(b == 2 && fl[x] == oe)) continue;
        sn[x] = e;
        ds[x] = dc;
        q[tail++] = x;
      }
    }
    if (rep) *rep = lowest;
    flooded = tail;
    return best_exit;
  }

  // Keeps the cells of the last flood as the region of the state being
  // expanded, while its successors are flooded in turn.
  void MarkRegion() {
    region_epoch++;
    for (size_t k = 0; k < flooded; k++) region[todo[k]] = region_epoch;
  }
  int InRegion(int cell) const { return region[cell] == region_epoch; }

  // The lowest cell of the player's region after pushing the barrel at b one
  // cell in dir, worked out from the region before it (MarkRegion, and Occupy
  // the new row) when the push changes it only where it can be seen at once:
  // b joins it and opens onto nothing new, and the barrel's new cell t was
  // not in it or can be taken out without cutting it (the cells round t that
  // stay in it are one run round the ring). 0 when a flood must decide.
  int QuickRep(int b, int dir, int outcome, int rep, int* out) const {
    if (outcome == 1) return 0;  // a filled pit may open a new room
    for (int d = 0; d < 4; d++) {
      if (d / 2 == dir / 2) continue;
      int p = b + step[d];
      if (!InRegion(p) && Walkable(p)) return 0;
    }
    int t = b + step[dir];
    if (outcome == 0 && InRegion(t)) {
      if (t == rep) return 0;
      const int W = step[1];
      const int ring[8] = {-W, -W + 1, 1, W + 1, W, W - 1, -1, -W - 1};
      int in[8], first_out = -1;
      for (int k = 0; k < 8; k++) {
        int c = t + ring[k];
        in[k] = c == b || InRegion(c);
        if (!in[k] && first_out < 0) first_out = k;
      }
      if (first_out >= 0) {
        // Runs of cells in the region round t, each counted once if it holds
        // a side neighbour (even index) of t.
        int runs = 0, in_run = 0, has_side = 0;
        for (int n = 1; n <= 8; n++) {
          int k = (first_out + n) % 8;
          if (in[k]) {
            in_run = 1;
            has_side |= k % 2 == 0;
          } else if (in_run) {
            runs += has_side;
            in_run = has_side = 0;
          }
        }
        if (runs > 1) return 0;
      }
    }
    *out = rep < b ? rep : b;
    return 1;
  }
  int Reached(int cell) const { return seen[cell] == seen_epoch; }

  // The fewest unfilled pits on any way from `cell` to an exit, barrels taken
  // as gone: every one of them needs a barrel. kFar when no way exists.
  int PitsToCross(const uint32_t* row, int cell) {
    std::vector<uint32_t> key(row + 1 + nb, row + 1 + nb + pw);
    for (auto& entry : bound_cache) {
      if (entry.first == key) return entry.second[cell];
    }
    // At most about 16 MB of them, however large the map.
    if (bound_cache.size() * m->kind.size() > (4u << 20) || bound_cache.size() >= 64)
      bound_cache.clear();
    std::vector<int> d(m->kind.size(), kFar);
    std::vector<int> dq;  // two lists, for a breadth-first walk with 0 and 1 costs
    std::vector<int> next;
    for (size_t c = 0; c < m->kind.size(); c++) {
      if (Kind((int)c) == LevelSolve_Exit) {
        d[c] = 0;
        dq.push_back((int)c);
      }
    }
    int level = 0;
    while (!dq.empty()) {
      for (size_t k = 0; k < dq.size(); k++) {
        int c = dq[k];
        if (d[c] != level) continue;
        for (int s = 0; s < 4; s++) {
          int x = c + step[s];
          int kx = Kind(x);
          int cost;
          if (kx == LevelSolve_Floor) {
            cost = 0;
          } else if (kx == LevelSolve_Pit) {
            cost = Filled(row, nb, pit_of[x]) ? 0 : 1;
          } else {
            continue;
          }
          if (d[x] <= level + cost) continue;
          d[x] = level + cost;
          if (cost == 0) {
            dq.push_back(x);
          } else {
            next.push_back(x);
          }
        }
      }
      dq.swap(next);
      next.clear();
      level++;
    }
    bound_cache.push_back({key, d});
    return bound_cache.back().second[cell];
  }

  // A barrel that can never move again: on each axis a side it cannot be
  // pushed from and a side it cannot be pushed to, walls or barrels that are
  // themselves stuck. `busy` holds the barrels being asked about (taken as walls).
  int Frozen(int cell, std::vector<int>* busy, int depth) {
    if (depth > 8) return 0;
    busy->push_back(cell);
    int stuck = 1;
    for (int axis = 0; axis < 2 && stuck; axis++) {
      int a = cell + step[2 * axis], b = cell + step[2 * axis + 1];
      auto blocker = [&](int x) {
        if (std::find(busy->begin(), busy->end(), x) != busy->end()) return 1;
        if (Barrel(x)) return Frozen(x, busy, depth + 1);
        return 0;
      };
      auto no_stand = [&](int x) { return !StandableEver(x) || blocker(x); };
      auto no_enter = [&](int x) {
        int k = Kind(x);
        return k == LevelSolve_Wall || k == LevelSolve_Shooter || k == LevelSolve_Blank ||
               k == LevelSolve_Sealed || blocker(x);
      };
      // Pushed toward b the player stands on a; toward a, on b.
      int to_b = !no_stand(a) && !no_enter(b);
      int to_a = !no_stand(b) && !no_enter(a);
      stuck = !to_b && !to_a;
    }
    busy->pop_back();
    return stuck;
  }

  // Barrels that may still fill a pit: not on a dead cell and not frozen (Occupy first).
  int LiveBarrels(const uint32_t* row) {
    int live = 0;
    std::vector<int> busy;
    for (int k = 0; k < nb && row[1 + k] != kNone; k++) {
      int c = (int)row[1 + k];
      if (dead[c]) continue;
      busy.clear();
      if (nb <= 32 && Frozen(c, &busy, 0)) continue;
      live++;
    }
    return live;
  }

  // The row after pushing barrel slot `slot` one cell in `dir` with the
  // player standing behind it, or 0 when the barrel cannot go there.
  // outcome: 0 moved, 1 filled a pit, 2 burnt.
  int Push(const uint32_t* row, int slot, int dir, uint32_t* out, int* outcome) {
    int from = (int)row[1 + slot], to = from + step[dir];
    if (Barrel(to)) return 0;
    int k = Kind(to);
    *outcome = 0;
    if (k == LevelSolve_Pit) {
      *outcome = Filled(row, nb, pit_of[to]) ? 0 : 1;
    } else if (k == LevelSolve_Lava) {
      *outcome = 2;
    } else if (k != LevelSolve_Floor && k != LevelSolve_Exit) {
      return 0;
    }
    memcpy(out, row, stride * sizeof(uint32_t));
    out[0] = (uint32_t)from;
    if (*outcome == 0) {
      out[1 + slot] = (uint32_t)to;
    } else {
      out[1 + slot] = kNone;
      if (*outcome == 1) out[1 + nb + pit_of[to] / 32] |= 1u << (pit_of[to] % 32);
    }
    std::sort(out + 1, out + 1 + nb);  // kNone sorts last
    return 1;
  }

  // A row that cannot reach an exit whatever is done: fewer barrels that can
  // still fill a pit than pits that every way out crosses (Occupy the new row first).
  int Hopeless(const uint32_t* row, int player, int* bound) {
    int need = PitsToCross(row, player);
    if (bound) *bound = need;
    if (need >= kFar) return 1;
    if (need == 0) return 0;
    return LiveBarrels(row) < need;
  }

  void StartRow(std::vector<uint32_t>* row) const {
    row->assign(stride, 0);
    (*row)[0] = (uint32_t)m->start;
    std::vector<uint32_t> b(m->barrels.begin(), m->barrels.end());
    std::sort(b.begin(), b.end());
    for (int k = 0; k < nb; k++) (*row)[1 + k] = b[k];
  }
};

static int LevelSolve_OutOfTime(double t0, const LevelSolve_Limits& lim) {
  return LevelSolve_Now() - t0 > lim.seconds;
}

// ---------------------------------------------------------------- the route

// Plays the pushes found from the start, walking a shortest way to each, and
// fills in the path, the moves, what was filled, used, crossed and passed.
static void LevelSolve_Replay(LevelSolve_Ctx* ctx, const std::vector<std::pair<int, int>>& pushes,
                              LevelSolve_Result* r) {
  const LevelSolve_Model& m = *ctx->m;
  std::vector<int> where = m.barrels;  // by barrel, -1 when gone
  std::vector<uint32_t> row;
  ctx->StartRow(&row);
  int player = m.start;
  std::vector<char> used(m.barrels.size(), 0), filled(m.pits.size(), 0), crossed(m.lanes.size(), 0);
  // Lanes through each cell, and where along them.
  auto step_on = [&](int cell) {
    for (size_t k = 0; k < m.lanes.size(); k++) {
      const LevelSolve_Lane& lane = m.lanes[k];
      for (size_t at = 0; at < lane.cells.size(); at++) {
        int c = lane.cells[at];
        if (ctx->Barrel(c)) break;  // shielded from here on
        if (c == cell) {
          if (!crossed[k]) r->lanes_crossed.push_back((int)k);
          crossed[k] = 1;
          break;
        }
      }
    }
    for (int n = 0; n < 10; n++) {
      if (m.point_cells[n] == cell && n != m.point &&
          std::find(r->points_passed.begin(), r->points_passed.end(), n) ==
              r->points_passed.end()) {
        r->points_passed.push_back(n);
      }
    }
  };
  auto walk_to = [&](int target, int exit) -> int {
    // A shortest walk, found backwards from the target so that it can be read forwards.
    int nearest = -1;
    ctx->Flood(row.data(), player, nullptr, &nearest);
    if (exit) target = nearest;
    if (target < 0 || (!exit && !ctx->Reached(target))) return -1;
    int n = exit ? 0 : ctx->dist[target];
    std::vector<int> cells;
    int c = target;
    if (exit) {
      // The exit is not in the flood; step back to the reached cell beside it.
      int best = -1;
      for (int d = 0; d < 4; d++) {
        int x = c - ctx->step[d];
        if (ctx->Reached(x) && (best < 0 || ctx->dist[x] < ctx->dist[best])) best = x;
      }
      cells.push_back(c);
      c = best;
      n = ctx->dist[c] + 1;
    }
    while (c != player) {
      cells.push_back(c);
      for (int d = 0; d < 4; d++) {
        int x = c - ctx->step[d];
        if (ctx->Reached(x) && ctx->dist[x] == ctx->dist[c] - 1) {
          c = x;
          break;
        }
      }
    }
    std::reverse(cells.begin(), cells.end());
    int prev = player;
    for (int x : cells) {
      for (int d = 0; d < 4; d++) {
        if (prev + ctx->step[d] == x) r->path += kDirLetter[d];
      }
      step_on(x);
      prev = x;
    }
    player = prev;
    return n;
  };
  ctx->Occupy(row.data());
  for (auto [from, dir] : pushes) {
    int behind = from - ctx->step[dir];
    int walked = walk_to(behind, 0);
    int b = (int)(std::find(where.begin(), where.end(), from) - where.begin());
    int slot = 0;
    while (slot < ctx->nb && (int)row[1 + slot] != from) slot++;
    std::vector<uint32_t> next(ctx->stride);
    int outcome = 0;
    ctx->Push(row.data(), slot, dir, next.data(), &outcome);
    int to = from + ctx->step[dir];
    if (b < (int)where.size()) {
      used[b] = 1;
      where[b] = outcome ? -1 : to;
    }
    if (outcome == 1) filled[ctx->pit_of[to]] = 1;
    r->route.push_back({from, dir, b < (int)where.size() ? b : -1, walked});
    r->path += (char)(kDirLetter[dir] - 'a' + 'A');
    row = next;
    ctx->Occupy(row.data());
    player = from;
    step_on(from);
    r->moves += walked + 1;
  }
  r->moves += walk_to(-1, 1);
  r->pushes = (int)pushes.size();
  for (size_t k = 0; k < used.size(); k++)
    if (used[k]) r->barrels_used.push_back((int)k);
  for (size_t k = 0; k < filled.size(); k++)
    if (filled[k]) r->pits_filled.push_back((int)k);
}

// ---------------------------------------------------------------- fewest pushes, then moves

LevelSolve_Result LevelSolve_Solve(const LevelSolve_Model& m, const LevelSolve_Limits& lim) {
  LevelSolve_Result r;
  double t0 = LevelSolve_Now();
  if (m.start < 0) return r;
  LevelSolve_Ctx ctx;
  ctx.Init(m);
  LevelSolve_Store store;
  store.Init(ctx.stride);
  // Per state: pushes and moves so far, the state before and the push that led here.
  std::vector<int32_t> gp, gm, parent;
  std::vector<uint32_t> via;
  std::vector<uint16_t> bound;
  struct Entry {
    uint64_t key;  // (pushes + bound) << 32 | moves: fewest pushes first, then moves
    int32_t state;
    int32_t goal;  // 1: the walk to an exit from this state
    bool operator<(const Entry& o) const { return key > o.key; }
  };
  std::priority_queue<Entry> open;
  std::vector<uint32_t> row, next(ctx.stride);
  ctx.StartRow(&row);
  int added = 0;
  int start = store.Insert(row.data(), &added);
  ctx.Occupy(row.data());
  int b0 = 0;
  if (ctx.Hopeless(row.data(), m.start, &b0)) {
    r.states = 1;
    r.seconds = LevelSolve_Now() - t0;
    return r;
  }
  gp.push_back(0);
  gm.push_back(0);
  parent.push_back(-1);
  via.push_back(0);
  bound.push_back((uint16_t)std::min(b0, 65535));
  open.push({(uint64_t)b0 << 32, start, 0});
  std::vector<char> closed(1, 0);
  long expanded = 0;
  int goal_state = -1;
  while (!open.empty()) {
    Entry e = open.top();
    open.pop();
    if (e.goal) {
      goal_state = e.state;
      break;
    }
    if (closed[e.state]) continue;
    if (((uint64_t)(gp[e.state] + bound[e.state]) << 32 | (uint32_t)gm[e.state]) != e.key) {
      continue;  // a stale entry
    }
    closed[e.state] = 1;
    if ((++expanded & 1023) == 1 && LevelSolve_OutOfTime(t0, lim)) {
      r.status = LevelSolve_TimeLimit;
      break;
    }
    memcpy(row.data(), store.Row(e.state), ctx.stride * sizeof(uint32_t));
    ctx.Occupy(row.data());
    int exit_dist = ctx.Flood(row.data(), (int)row[0], nullptr, nullptr);
    int p = gp[e.state], mv = gm[e.state];
    if (exit_dist < kFar) {
      // Every push from here costs one more push than walking out does.
      open.push({(uint64_t)p << 32 | (uint32_t)(mv + exit_dist), e.state, 1});
      continue;
    }
    // Flood's distances hold until the next flood; copy what the pushes need.
    std::vector<std::pair<int, int>> pushes;  // slot, dir
    std::vector<int> walk;
    for (int slot = 0; slot < ctx.nb && row[1 + slot] != kNone; slot++) {
      int b = (int)row[1 + slot];
      for (int d = 0; d < 4; d++) {
        int behind = b - ctx.step[d];
        if (!ctx.Reached(behind)) continue;
        pushes.push_back({slot, d});
        walk.push_back(ctx.dist[behind]);
      }
    }
    for (size_t k = 0; k < pushes.size(); k++) {
      auto [slot, d] = pushes[k];
      ctx.Occupy(row.data());
      int outcome = 0;
      if (!ctx.Push(row.data(), slot, d, next.data(), &outcome)) continue;
      int np = p + 1, nm = mv + walk[k] + 1;
      int32_t s = store.Insert(next.data(), &added);
      if (added) {
        if (store.count > (size_t)lim.states || store.rows.size() > kMaxWords) {
          r.status = LevelSolve_StateBudget;
          break;
        }
        ctx.Occupy(next.data());
        int h = 0;
        int lost = ctx.Hopeless(next.data(), (int)next[0], &h);
        gp.push_back(lost ? -1 : np);
        gm.push_back(nm);
        parent.push_back(e.state);
        via.push_back(row[1 + slot] * 4 + d);
        bound.push_back((uint16_t)std::min(h, 65535));
        closed.push_back(lost);  // never opened
        if (lost) continue;
      } else if (closed[s] || gp[s] < np || (gp[s] == np && gm[s] <= nm)) {
        continue;
      } else {
        gp[s] = np;
        gm[s] = nm;
        parent[s] = e.state;
        via[s] = row[1 + slot] * 4 + d;
      }
      open.push({(uint64_t)(np + bound[s]) << 32 | (uint32_t)nm, s, 0});
    }
    if (r.status != LevelSolve_NoSolution) break;
  }
  r.states = (long)store.count;
  if (goal_state >= 0) {
    r.status = LevelSolve_Solved;
    std::vector<std::pair<int, int>> pushes;
    for (int s = goal_state; parent[s] >= 0; s = parent[s]) {
      pushes.push_back({(int)(via[s] / 4), (int)(via[s] % 4)});
    }
    std::reverse(pushes.begin(), pushes.end());
    LevelSolve_Replay(&ctx, pushes, &r);
  }
  r.seconds = LevelSolve_Now() - t0;
  return r;
}

// ---------------------------------------------------------------- traps

// Every state reachable from the start, the player's cell taken as the
// lowest cell of its region, breadth first by pushes. A state is live when an
// exit can be reached from it; a push from a live state to one that is not
// (and whose every continuation was searched) is a trap.
static void LevelSolve_Traps(const LevelSolve_Model& m, const LevelSolve_Limits& lim,
                             LevelSolve_Findings* f) {
  double t0 = LevelSolve_Now();
  LevelSolve_Ctx ctx;
  ctx.Init(m);
  LevelSolve_Store store;
  store.Init(ctx.stride);
  constexpr int32_t kLost = -1;  // a push into a state known hopeless at once
  std::vector<int32_t> edge_to, first_edge;
  std::vector<uint32_t> edge_via;
  std::vector<int32_t> depth;
  std::vector<char> goal;
  std::vector<uint32_t> row, next(ctx.stride);
  ctx.StartRow(&row);
  ctx.Occupy(row.data());
  int rep = 0;
  ctx.Flood(row.data(), m.start, &rep, nullptr);
  row[0] = (uint32_t)rep;
  int added = 0;
  store.Insert(row.data(), &added);
  depth.push_back(0);
  int complete = 1;
  size_t k = 0;
  for (; k < store.count; k++) {
    if ((k & 255) == 0 && LevelSolve_OutOfTime(t0, lim)) {
      complete = 0;
      break;
    }
    memcpy(row.data(), store.Row(k), ctx.stride * sizeof(uint32_t));
    ctx.Occupy(row.data());
    first_edge.push_back((int32_t)edge_to.size());
    int exit_dist = ctx.Flood(row.data(), (int)row[0], nullptr, nullptr);
    goal.push_back(exit_dist < kFar);
    if (exit_dist < kFar) continue;
    ctx.MarkRegion();
    int here = (int)row[0];
    std::vector<std::pair<int, int>> pushes;
    for (int slot = 0; slot < ctx.nb && row[1 + slot] != kNone; slot++) {
      for (int d = 0; d < 4; d++) {
        if (ctx.Reached((int)row[1 + slot] - ctx.step[d])) pushes.push_back({slot, d});
      }
    }
    for (auto [slot, d] : pushes) {
      ctx.Occupy(row.data());
      int outcome = 0;
      if (!ctx.Push(row.data(), slot, d, next.data(), &outcome)) continue;
      ctx.Occupy(next.data());
      int32_t to = kLost;
      if (!ctx.Hopeless(next.data(), (int)next[0], nullptr)) {
        int b = (int)row[1 + slot];
        if (!ctx.QuickRep(b, d, outcome, here, &rep)) ctx.Flood(next.data(), b, &rep, nullptr);
        next[0] = (uint32_t)rep;
        to = store.Insert(next.data(), &added);
        if (added) depth.push_back(depth[k] + 1);
      }
      edge_to.push_back(to);
      edge_via.push_back(row[1 + slot] * 4 + d);
    }
    if (store.count > (size_t)lim.states || store.rows.size() > kMaxWords) {
      complete = 0;
      k++;
      break;
    }
  }
  f->states += (long)store.count;
  f->seconds += LevelSolve_Now() - t0;
  size_t done = k;  // states 0 .. done-1 were expanded
  first_edge.push_back((int32_t)edge_to.size());
  size_t n = store.count;
  // Backwards over the edges: live from the exits, open from what was not searched.
  std::vector<int32_t> rfirst(n + 1, 0), rlist(edge_to.size());
  for (size_t s = 0; s < done; s++) {
    for (int32_t e = first_edge[s]; e < first_edge[s + 1]; e++) {
      if (edge_to[e] >= 0) rfirst[edge_to[e] + 1]++;
    }
  }
  for (size_t s = 0; s < n; s++) rfirst[s + 1] += rfirst[s];
  std::vector<int32_t> fill(rfirst.begin(), rfirst.end() - 1);
  for (size_t s = 0; s < done; s++) {
    for (int32_t e = first_edge[s]; e < first_edge[s + 1]; e++) {
      if (edge_to[e] >= 0) rlist[fill[edge_to[e]]++] = (int32_t)s;
    }
  }
  auto spread = [&](std::vector<char>* mark) {
    std::vector<int32_t> q;
    for (size_t s = 0; s < n; s++)
      if ((*mark)[s]) q.push_back((int32_t)s);
    while (!q.empty()) {
      int32_t s = q.back();
      q.pop_back();
      for (int32_t e = rfirst[s]; e < rfirst[s + 1]; e++) {
        if (!(*mark)[rlist[e]]) {
          (*mark)[rlist[e]] = 1;
          q.push_back(rlist[e]);
        }
      }
    }
  };
  std::vector<char> live(n, 0), open(n, 0);
  for (size_t s = 0; s < done; s++) live[s] = goal[s];
  for (size_t s = done; s < n; s++) open[s] = 1;
  spread(&live);
  spread(&open);
  long traps = 0;
  std::vector<uint32_t> kinds;
  for (size_t s = 0; s < done; s++) {
    if (!live[s]) continue;
    for (int32_t e = first_edge[s]; e < first_edge[s + 1]; e++) {
      int32_t t = edge_to[e];
      if (t >= 0 && (live[t] || open[t])) continue;
      traps++;
      if (std::find(kinds.begin(), kinds.end(), edge_via[e]) != kinds.end()) continue;
      kinds.push_back(edge_via[e]);
      if (f->trap_first.size() < 3) {
        f->trap_first.push_back({(int)(edge_via[e] / 4), (int)(edge_via[e] % 4), -1, 0});
        f->trap_depth.push_back(depth[s]);
      }
    }
  }
  f->traps = traps;
  f->trap_pushes = (long)kinds.size();
  f->traps_complete = complete;
}

// ---------------------------------------------------------------- the plain plan

// A new player's plan: find the way to the exit, taking pits as crossable;
// push the barrel nearest the player that can get there into the first pit
// on that way, by the fewest pushes; again until the exit can be walked to.
static void LevelSolve_Greedy(const LevelSolve_Model& m, const LevelSolve_Limits& lim,
                              LevelSolve_Findings* f) {
  double t0 = LevelSolve_Now();
  LevelSolve_Ctx ctx;
  ctx.Init(m);
  std::vector<uint32_t> row;
  ctx.StartRow(&row);
  int player = m.start;
  for (int round = 0; round <= ctx.nb + 1; round++) {
    ctx.Occupy(row.data());
    if (ctx.Flood(row.data(), player, nullptr, nullptr) < kFar) {
      f->greedy = 1;
      return;
    }
    std::vector<int> walk_dist(m.kind.size(), -1);
    for (size_t c = 0; c < m.kind.size(); c++)
      if (ctx.Reached((int)c)) walk_dist[c] = ctx.dist[c];
    // The way on: through barrels and unfilled pits, round lava and walls.
    std::vector<int> from(m.kind.size(), -2);
    std::vector<int> q = {player};
    from[player] = -1;
    int exit = -1;
    for (size_t k = 0; k < q.size() && exit < 0; k++) {
      for (int d = 0; d < 4; d++) {
        int x = q[k] + ctx.step[d];
        int kx = m.kind[x];
        if (from[x] != -2 ||
            (kx != LevelSolve_Floor && kx != LevelSolve_Pit && kx != LevelSolve_Exit))
          continue;
        from[x] = q[k];
        if (kx == LevelSolve_Exit) {
          exit = x;
          break;
        }
        q.push_back(x);
      }
    }
    if (exit < 0) {
      f->greedy_why = "no way to an exit, even over the pits";
      return;
    }
    int pit = -1;
    for (int c = exit; c != player; c = from[c]) {
      if (m.kind[c] == LevelSolve_Pit && !LevelSolve_Ctx::Filled(row.data(), ctx.nb, ctx.pit_of[c]))
        pit = c;  // the last seen walking back is the first on the way
    }
    if (pit < 0) {
      f->greedy_why = "barrels block the way and no pit is on it";
      return;
    }
    // Barrels by the player's walk to a cell beside them.
    std::vector<std::pair<int, int>> order;  // distance, slot
    for (int slot = 0; slot < ctx.nb && row[1 + slot] != kNone; slot++) {
      int best = kFar;
      for (int d = 0; d < 4; d++) {
        int x = (int)row[1 + slot] - ctx.step[d];
        if (walk_dist[x] >= 0) best = std::min(best, walk_dist[x]);
      }
      if (best < kFar) order.push_back({best, slot});
    }
    std::sort(order.begin(), order.end());
    int done = 0;
    for (auto [dist, slot] : order) {
      (void)dist;
      // Fewest pushes of this barrel alone into the pit, the others standing.
      struct Node {
        uint32_t barrel, player;
        int prev;
      };
      std::vector<Node> nodes = {{row[1 + slot], (uint32_t)player, -1}};
      std::set<uint64_t> seen_keys = {(uint64_t)row[1 + slot] << 32 | (uint32_t)player};
      int found = -1;
      std::vector<uint32_t> trial = row;
      for (size_t k = 0; k < nodes.size() && found < 0 && nodes.size() < 20000; k++) {
        if ((k & 63) == 63 && LevelSolve_OutOfTime(t0, lim)) {
          f->greedy_why = "the plan took longer than the time limit";
          return;
        }
        trial[1 + slot] = nodes[k].barrel;
        ctx.Occupy(trial.data());
        ctx.Flood(trial.data(), (int)nodes[k].player, nullptr, nullptr);
        for (int d = 0; d < 4 && found < 0; d++) {
          int b = (int)nodes[k].barrel, to = b + ctx.step[d];
          if (!ctx.Reached(b - ctx.step[d]) || ctx.Barrel(to)) continue;
          int kt = m.kind[to];
          int floor = kt == LevelSolve_Floor || kt == LevelSolve_Exit ||
                      (kt == LevelSolve_Pit &&
                       LevelSolve_Ctx::Filled(trial.data(), ctx.nb, ctx.pit_of[to]));
          if (to != pit && !floor) continue;
          // Each push seen once per barrel cell and player cell behind.
          if (!seen_keys.insert((uint64_t)to << 32 | (uint32_t)b).second) continue;
          nodes.push_back({(uint32_t)to, (uint32_t)b, (int)k});
          if (to == pit) found = (int)nodes.size() - 1;
        }
      }
      if (found < 0) continue;
      player = (int)nodes[found].player;
      row[1 + slot] = kNone;
      std::sort(row.begin() + 1, row.begin() + 1 + ctx.nb);
      row[1 + ctx.nb + ctx.pit_of[pit] / 32] |= 1u << (ctx.pit_of[pit] % 32);
      done = 1;
      break;
    }
    if (!done) {
      f->greedy_why = "no barrel can be pushed into the spiked pit at " + LevelSolve_Where(m, pit);
      return;
    }
  }
  f->greedy_why = "it keeps filling pits and never reaches an exit";
}

// ---------------------------------------------------------------- findings

LevelSolve_Findings LevelSolve_Analyse(const LevelSolve_Model& m, const LevelSolve_Limits& lim,
                                       int ask) {
  LevelSolve_Findings f;
  f.best = LevelSolve_Solve(m, lim);
  f.states = f.best.states;
  f.seconds = f.best.seconds;
  if (f.best.status != LevelSolve_Solved) return f;
  const LevelSolve_Result& best = f.best;
  // Everything after the solve shares one time limit, the sweep taking what is left.
  LevelSolve_Limits what_if = lim;
  auto fills = [](const LevelSolve_Result& r, int pit) {
    return std::find(r.pits_filled.begin(), r.pits_filled.end(), pit) != r.pits_filled.end();
  };
  if (ask & LevelSolve_AskSpare) {
    // The best route with each pit sealed in turn; a pit the best route leaves
    // unfilled is spare already, and that route is its best without it.
    std::vector<LevelSolve_Result> without(m.pits.size());
    for (size_t p = 0; p < m.pits.size(); p++) {
      if (!fills(best, (int)p)) {
        without[p] = best;
        continue;
      }
      LevelSolve_Model sealed = m;
      sealed.kind[m.pits[p]] = LevelSolve_Sealed;
      without[p] = LevelSolve_Solve(sealed, what_if);
      f.states += without[p].states;
      f.seconds += without[p].seconds;
      what_if.seconds -= without[p].seconds;
      if (without[p].status == LevelSolve_StateBudget || without[p].status == LevelSolve_TimeLimit)
        f.spare_known = 0;
    }
    for (size_t p = 0; p < m.pits.size(); p++) {
      const LevelSolve_Result& w = without[p];
      if (w.status != LevelSolve_Solved || w.pushes != best.pushes) continue;
      f.spare_pits.push_back((int)p);
      // Does some route found that fills it avoid a lane this one crosses?
      for (int lane : w.lanes_crossed) {
        int skipped = 0;
        for (size_t q = 0; q <= m.pits.size() && !skipped; q++) {
          const LevelSolve_Result& other = q < m.pits.size() ? without[q] : best;
          if (other.status != LevelSolve_Solved || !fills(other, (int)p)) continue;
          skipped = std::find(other.lanes_crossed.begin(), other.lanes_crossed.end(), lane) ==
                    other.lanes_crossed.end();
        }
        if (skipped) {
          f.skip_pits.push_back((int)p);
          f.skip_lanes.push_back(lane);
          break;
        }
      }
    }
  }
  if (ask & LevelSolve_AskIdle) {
    for (size_t b = 0; b < m.barrels.size(); b++) {
      if (std::find(best.barrels_used.begin(), best.barrels_used.end(), (int)b) ==
          best.barrels_used.end()) {
        f.idle_barrels.push_back((int)b);
        continue;
      }
      // Left where it stands, as a wall.
      LevelSolve_Model frozen = m;
      frozen.kind[m.barrels[b]] = LevelSolve_Wall;
      frozen.barrels.erase(frozen.barrels.begin() + b);
      LevelSolve_Result r = LevelSolve_Solve(frozen, what_if);
      f.states += r.states;
      f.seconds += r.seconds;
      what_if.seconds -= r.seconds;
      if (r.status == LevelSolve_Solved) f.idle_barrels.push_back((int)b);
      if (r.status == LevelSolve_StateBudget || r.status == LevelSolve_TimeLimit) f.idle_known = 0;
    }
  }
  if (ask & LevelSolve_AskGreedy) LevelSolve_Greedy(m, what_if, &f);
  if (ask & LevelSolve_AskTraps) LevelSolve_Traps(m, what_if, &f);
  return f;
}

// ---------------------------------------------------------------- report

static std::string LevelSolve_List(const LevelSolve_Model& m, const std::vector<int>& which,
                                   const std::vector<int>& cells) {
  if (which.empty()) return "none";
  std::string s;
  for (int k : which) s += (s.empty() ? "" : ", ") + LevelSolve_Where(m, cells[k]);
  return s;
}

std::string LevelSolve_Report(const char* name, const LevelSolve_Model& m,
                              const LevelSolve_Findings& f) {
  std::string out;
  char buf[512];
  const LevelSolve_Result& r = f.best;
  double rate = f.seconds > 0 ? f.states / f.seconds : 0.0;
  if (r.status != LevelSolve_Solved) {
    const char* why = r.status == LevelSolve_StateBudget ? "stopped at the state budget"
                      : r.status == LevelSolve_TimeLimit ? "stopped at the time limit"
                                                         : nullptr;
    if (why) {
      snprintf(buf, sizeof(buf), "%s: %s after %ld states (%.2f s, %.0f states/s): unknown\n", name,
               why, r.states, r.seconds, rate);
    } else {
      snprintf(buf, sizeof(buf), "%s: no solution from S%d (%ld states, %.2f s)\n", name, m.point,
               r.states, r.seconds);
    }
    return buf;
  }
  snprintf(buf, sizeof(buf),
           "%s: solved: %d push%s, %d move%s, %ld states (%.2f s, %.0f states/s)\n", name, r.pushes,
           r.pushes == 1 ? "" : "es", r.moves, r.moves == 1 ? "" : "s", f.states, f.seconds, rate);
  out += buf;
  for (size_t k = 0; k < r.route.size(); k++) {
    const LevelSolve_Push& p = r.route[k];
    int to = p.from + (p.dir == 0 ? -(m.w + 2) : p.dir == 1 ? m.w + 2 : p.dir == 2 ? -1 : 1);
    std::string end;
    if (m.kind[to] == LevelSolve_Lava) {
      end = " into the lava";
    } else {
      for (int pit : r.pits_filled) {
        if (m.pits[pit] == to) {
          // Filled by this push only if no barrel went there before.
          int before = 0;
          for (size_t q = 0; q < k; q++) {
            const LevelSolve_Push& o = r.route[q];
            int oto = o.from + (o.dir == 0   ? -(m.w + 2)
                                : o.dir == 1 ? m.w + 2
                                : o.dir == 2 ? -1
                                             : 1);
            before |= oto == to;
          }
          if (!before) end = " into the pit";
        }
      }
    }
    snprintf(buf, sizeof(buf), "  %2zu. %s %s%s (after %d move%s)\n", k + 1,
             LevelSolve_Where(m, p.from).c_str(), LevelSolve_DirName(p.dir), end.c_str(), p.walk,
             p.walk == 1 ? "" : "s");
    out += buf;
  }
  std::vector<int> shooters;
  for (const LevelSolve_Lane& l : m.lanes) shooters.push_back(l.shooter);
  out += "  lanes crossed: " + LevelSolve_List(m, r.lanes_crossed, shooters) + "\n";
  if (!r.points_passed.empty()) {
    out += "  save points passed:";
    for (int n : r.points_passed) out += " S" + std::to_string(n);
    out += "\n";
  }
  out += "  spare pits: " + LevelSolve_List(m, f.spare_pits, m.pits) +
         (f.spare_known ? "" : " (a search stopped on a limit: maybe more)") + "\n";
  for (size_t k = 0; k < f.skip_pits.size(); k++) {
    out += "    " + LevelSolve_Where(m, m.pits[f.skip_pits[k]]) +
           " lets the route skip the lane of the shooter at " +
           LevelSolve_Where(m, m.lanes[f.skip_lanes[k]].shooter) + "\n";
  }
  out += "  idle barrels: " + LevelSolve_List(m, f.idle_barrels, m.barrels) +
         (f.idle_known ? "" : " (a search stopped on a limit: maybe more)") + "\n";
  if (f.traps >= 0) {
    snprintf(buf, sizeof(buf), "  traps: %s%ld (%ld different push%s)",
             f.traps_complete ? "" : "at least ", f.traps, f.trap_pushes,
             f.trap_pushes == 1 ? "" : "es");
    out += buf;
    for (size_t k = 0; k < f.trap_first.size(); k++) {
      snprintf(buf, sizeof(buf), "%s %s %s after %d push%s", k ? "," : ":",
               LevelSolve_Where(m, f.trap_first[k].from).c_str(),
               LevelSolve_DirName(f.trap_first[k].dir), f.trap_depth[k],
               f.trap_depth[k] == 1 ? "" : "es");
      out += buf;
    }
    out += "\n";
  }
  out += std::string("  greedy: ") + (f.greedy ? "finishes" : "fails: " + f.greedy_why) + "\n";
  return out;
}
