// The world's walks over the whole list, or through a grid of cells keyed by
// a handle per listed entity. Handles stay with their entity while it is
// listed, so neither the drawing sort nor a compaction renumbers what the grid
// holds: they only update the handle's slot. What may act in a step (a
// behaviour, a velocity, an animation, a fresh move) is an explicit set, so a
// trusted step never walks every slot.
// Depends on: Entity (records, flags), Sys (memory).
#include "engine/WorldIndex.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "platform/Sys.h"

static const WorldIndex_List* _list = nullptr;
static float _slack = 0.0f;  // pixels added to every pair reach (tests narrow it)

// Listed: the registry's slot state for an entity in the world.
enum { Slot_Listed = 1 };

// ---- Shared by both ----

// Who starts a pair: an entity with the pass's flag and a mass of 0 or more;
// static obstacles are only ever the second of a pair.
static int StartsPair(const Entity* a, int flag) {
  return (a->flags & flag) && !(a->mass < 0.0f);
}

// Whom slot i meets at slot j: another listed entity with the flag. What a
// callback removed has left the world: it meets nothing more in this pass (an
// arrow hits once, a dead player pushes nothing, one barrel fills one pit).
static int MeetsPair(int i, int j, int flag) {
  return _list->state[j] == Slot_Listed && (_list->entity[j]->flags & flag) && j != i;
}

// Drawing order: prev goes after cur.
static int DrawsAfter(const Entity* prev, const Entity* cur) {
  return prev->zorder > cur->zorder || (prev->zorder == cur->zorder && prev->pos[1] > cur->pos[1]);
}

// ---- The whole list: the reference every walk of the grid must agree with ----

static int Whole_Find(const Entity* e) {
  for (int i = 0; i < _list->n; i++) {
    if (_list->entity[i] == e) return i;
  }
  return -1;
}

static int Whole_Next(int i) {
  return i + 1;
}

// Every ordered pair in list order. Both bounds are re-read: a callback may
// append entities, met in their turn.
static int Whole_PairPass(int flag, WorldIndex_Visit visit) {
  int any = 0;
  for (int i = 0; i < _list->n; i++) {
    Entity* a = _list->entity[i];
    if (!StartsPair(a, flag)) continue;
    for (int j = 0; j < _list->n; j++) {
      if (_list->state[i] != Slot_Listed) break;
      if (MeetsPair(i, j, flag)) any |= visit(a, _list->entity[j]);
    }
  }
  return any;
}

// Each sweep stops at the previous sweep's last swap, so a sorted list costs one sweep.
static void BubbleSort(Entity** ent, int* hand, int n) {
  while (n > 0) {
    int last = 0;
    for (int i = 1; i < n; i++) {
      if (DrawsAfter(ent[i - 1], ent[i])) {
        std::swap(ent[i - 1], ent[i]);
        if (hand) std::swap(hand[i - 1], hand[i]);
        last = i;
      }
    }
    n = last;
  }
}

static void Whole_Sort() {
  BubbleSort(_list->entity, nullptr, _list->n);
}

static int Whole_Near(int flag, float x0, float y0, float x1, float y1, Entity*** out) {
  (void)flag, (void)x0, (void)y0, (void)x1, (void)y1;
  *out = _list->entity;
  return _list->n;
}

// ---- The grid ----

// Side of a cell in world pixels.
constexpr float kCell = 64.0f;
// Cell of a position not finite or too far out to index: such entities are
// kept aside and given to every query.
constexpr int kLoose = -2147483647 - 1;
// Cell of an entity not yet placed.
constexpr int kNowhere = kLoose + 1;

// Cell coordinate of a world coordinate: floor(v / kCell), kLoose when v is
// not finite or beyond a billion pixels.
static inline int CellOf(float v) {
  if (!(fabsf(v) <= 1e9f)) return kLoose;
  // floor without a call into the maths library: the step runs this often.
  float q = v * (1.0f / kCell);  // exact: a power of two
  int c = (int)q;
  return (float)c > q ? c - 1 : c;
}

// Handle bits: the flags the passes select by, and whether it may start a pair.
enum { Bit_Moving = 64, Bit_Starts = 128 };
// The moving grid holds colliding bodies with a velocity: a body at rest meets
// only those, as two bodies at rest never collide.
enum { Grid_All, Grid_Col, Grid_Over, Grid_Light, Grid_Moving, Grid_Count };

// One grid: chains of handles by the bucket of their cell (cells hashed into a
// table of buckets, the last bucket for loose handles).
struct Cells {
  int mask = 0;                 // bits that put a handle in (all of them); 0: every handle
  int bmask = 0;                // buckets - 1; the loose bucket follows the last
  std::vector<int> next, prev;  // chain links per handle, -1 at the ends
  std::vector<unsigned char> in;
  std::vector<int> head;        // per bucket
  std::vector<int> starters;    // handles that may start a pair (pair grids)
  std::vector<int> starter_at;  // per handle: index in starters, or -1
};

static struct {
  int on = 1;     // the grid is in use
  int known = 0;  // handles match the list; 0: rebuilt before the next use
  // What was last seen of each handle's entity, in one record per handle so
  // that a look costs one cache line besides the entity's.
  struct View {
    Entity* ent;
    int zorder;  // drawing key last seen: zorder, then y
    float y;
    int active_at[2];  // index in active[0] (behaviours) and [1] (movement), or -1
    float x, radius;   // position x and radius last seen, for the overlap squares
    unsigned char bits, live, keymoved, fresh;
    // quiet_now: an overlap starter that overlapped nothing when last asked,
    // and nothing near has changed since.
    unsigned quiet;
  };
  std::vector<View> v;
  // Per handle, apart from the views: the slot and the cell, which the
  // compaction, the sort and every query read or write for many handles at a
  // time, are kept in arrays of their own so that those walks touch few lines.
  std::vector<int> slot;
  struct Cell {
    int cx, cy;  // kLoose, or kNowhere before its first look
  };
  std::vector<Cell> cell;
  // A starter's candidates of its last gather in this step, kept for the next
  // collision pass: nothing moves between passes, so they hold while no look
  // has found a change and its own velocity is the same.
  struct Kept {
    int off, len;
    unsigned changes, epoch;
    float vx, vy;
    int grid;
  };
  std::vector<Kept> kept;
  std::vector<int> kept_pool;
  // The starters of each pair grid by slot, kept while no starter comes or
  // goes and no slot moves: the passes of a step start from them.
  unsigned order_version = 0;  // bumped whenever either changes
  std::vector<int> ordered[2];
  unsigned ordered_version[2] = {~0u, ~0u};
  // The starters a collision pass did not pass over, for the next pass of the
  // step while no look has found a change: the same ones pass the same tests.
  std::vector<int> survivors, survivors_next;
  unsigned survivors_changes = 0, survivors_epoch = 0;
  unsigned epoch = 0;  // bumped by every step
  int used = 0;        // handles ever given out since the last clearing
  std::vector<int> free_handles;
  std::vector<int> hand;  // per slot: its handle, -1 when emptied
  // Entity to handle: open addressing, linear probing.
  std::vector<const Entity*> hkey;
  std::vector<int> hval;
  int dups = 0;  // entities listed twice (a caller's slip): found by search then
  Cells cells[Grid_Count];
  // Moving bodies near each cell, counted by a hash of the cell: a count of 0
  // says no moving body lies within near_k cells (two cells may share a
  // count, which only makes a body at rest look further). -1: not made.
  std::vector<int> near_count;
  int near_k = -1;
  // Handles whose behaviour walk (0) or post-process (1) may act.
  std::vector<int> active[2];
  unsigned quiet_clears = 0;     // bumped whenever an overlap body changes
  unsigned quiet_now = 1;        // what View.quiet holds while quiet; bumped to ask everyone again
  std::vector<int> fresh_list;   // handles added since their last look
  int seeing_all = 0;            // a look at everything is under way
  std::vector<int> quiet_later;  // overlap bodies it found changed
  std::vector<int> keyed;        // handles whose drawing key changed since the sort
  int loose = 0;                 // handles in no cell
  // Bounds over the entities seen since the last full look: speed (largest
  // component) and radius of colliding bodies, radius of overlap squares,
  // reach of lights.
  float bound_vel = 0, bound_rad = 0, bound_over = 0, bound_light = 0;
  // The same over what the running sweep has seen: a trusted step looks at a
  // sixtieth of the handles in turn, and when the sweep has gone round, these
  // become the bounds, which may then shrink.
  float cycle_vel = 0, cycle_rad = 0, cycle_over = 0, cycle_light = 0;
  int sweep = 0;    // next handle the sweep looks at
  int current = 0;  // every cell is where its entity is
  int in_step = 0, in_view = 0;
  unsigned changes = 0;     // bumped whenever a look finds a bound or a place changed
  unsigned generation = 0;  // bumped whenever the list is emptied
  // The open walk (behaviours or movement): slots ascending, then every slot from nb.
  std::vector<int> walk;
  size_t walk_at = 0;
  int walk_nb = 0, walk_i = -1, walk_open = 0, walk_kind = 0;
  // The open pair pass: starter slots ascending, then every slot from nb.
  std::vector<int> pass;
  size_t pass_at = 0;
  int pass_nb = 0, pass_i = -1, pass_open = 0, pass_grid = 0;
  // The open drawing pass.
  std::vector<int> view;
  size_t view_at = 0;
  int view_nb = 0;
  // Scratch, kept between uses.
  std::vector<int> found, cand, near_slots;
  std::vector<Entity*> near;
  struct Key {
    int zorder;
    float y;
    int slot;
  };
  std::vector<Key> keys, keys_tmp;
  std::vector<Entity*> ent_tmp;
  std::vector<int> hand_tmp;
} G;

static size_t PtrHash(const Entity* e) {
  uint64_t x = (uint64_t)(uintptr_t)e;
  x ^= x >> 29;
  x *= 0x9E3779B97F4A7C15ull;
  return (size_t)(x >> 24);
}

static int Hash_Get(const Entity* e) {
  size_t m = G.hkey.size() - 1;
  for (size_t k = PtrHash(e) & m;; k = (k + 1) & m) {
    if (G.hkey[k] == e) return G.hval[k];
    if (!G.hkey[k]) return -1;
  }
}

// 0 when e was there already.
static int Hash_Put(const Entity* e, int h) {
  size_t m = G.hkey.size() - 1;
  size_t k = PtrHash(e) & m;
  for (; G.hkey[k]; k = (k + 1) & m) {
    if (G.hkey[k] == e) return 0;
  }
  G.hkey[k] = e;
  G.hval[k] = h;
  return 1;
}

// Removes e, shifting back what followed it so that no probe chain breaks.
static void Hash_Erase(const Entity* e) {
  size_t m = G.hkey.size() - 1;
  size_t k = PtrHash(e) & m;
  for (; G.hkey[k] != e; k = (k + 1) & m) {
    if (!G.hkey[k]) return;
  }
  size_t hole = k;
  for (k = (k + 1) & m; G.hkey[k]; k = (k + 1) & m) {
    size_t home = PtrHash(G.hkey[k]) & m;
    // Moves back unless its home lies cyclically in (hole, k].
    if ((k > hole && (home <= hole || home > k)) || (k < hole && home <= hole && home > k)) {
      G.hkey[hole] = G.hkey[k];
      G.hval[hole] = G.hval[k];
      hole = k;
    }
  }
  G.hkey[hole] = nullptr;
}

static inline int Bucket(const Cells& c, int cx, int cy) {
  if (cx == kLoose) return c.bmask + 1;
  uint32_t h = (uint32_t)cx * 0x9E3779B1u + (uint32_t)cy * 0x85EBCA77u;
  h ^= h >> 15;
  return (int)(h & (uint32_t)c.bmask);
}

static void Cells_Link(Cells& c, int h, int b) {
  c.prev[h] = -1;
  c.next[h] = c.head[b];
  if (c.head[b] >= 0) c.prev[c.head[b]] = h;
  c.head[b] = h;
  c.in[h] = 1;
}

static void Cells_Unlink(Cells& c, int h, int b) {
  if (c.prev[h] >= 0) {
    c.next[c.prev[h]] = c.next[h];
  } else {
    c.head[b] = c.next[h];
  }
  if (c.next[h] >= 0) c.prev[c.next[h]] = c.prev[h];
  c.in[h] = 0;
}

// Sorted insert of slot s into v from position `from` on, once.
static void InsertSorted(std::vector<int>& v, size_t from, int s) {
  auto at = std::lower_bound(v.begin() + from, v.end(), s);
  if (at == v.end() || *at != s) v.insert(at, s);
}

static void Starter_Set(Cells& c, int gi, int h, int on) {
  int was = c.starter_at[h] >= 0;
  if (on == was) return;
  G.order_version++;
  if (on) {
    c.starter_at[h] = (int)c.starters.size();
    c.starters.push_back(h);
    // A body that may start pairs from now on, not yet reached by the open pass.
    int s = G.slot[h];
    if (G.pass_open && G.pass_grid == gi && s > G.pass_i && s < G.pass_nb) {
      InsertSorted(G.pass, G.pass_at, s);
    }
  } else {
    int at = c.starter_at[h], last = c.starters.back();
    c.starters[at] = last;
    c.starter_at[last] = at;
    c.starters.pop_back();
    c.starter_at[h] = -1;
  }
}

static void Active_Set(int k, int h, int on) {
  int was = G.v[h].active_at[k] >= 0;
  if (on == was) return;
  std::vector<int>& a = G.active[k];
  if (on) {
    G.v[h].active_at[k] = (int)a.size();
    a.push_back(h);
    // One that may act from now on, not yet reached by the open walk.
    int s = G.slot[h];
    if (G.walk_open && G.walk_kind == k && s > G.walk_i && s < G.walk_nb) {
      InsertSorted(G.walk, G.walk_at, s);
    }
  } else {
    int at = G.v[h].active_at[k], last = a.back();
    a[at] = last;
    G.v[last].active_at[k] = at;
    a.pop_back();
    G.v[h].active_at[k] = -1;
  }
}

constexpr int kNearBuckets = 1 << 15;

static inline int NearBucket(int cx, int cy) {
  uint32_t h = (uint32_t)cx * 0x9E3779B1u + (uint32_t)cy * 0x85EBCA77u;
  h ^= h >> 15;
  return (int)(h & (uint32_t)(kNearBuckets - 1));
}

// A moving body comes to (d = 1) or leaves (d = -1) cell (cx, cy): the counts
// of the cells within near_k of it follow. Loose ones are looked for apart.
static void NearMark(int cx, int cy, int d) {
  if (G.near_k < 0 || cx == kLoose || cx == kNowhere) return;
  for (int y = cy - G.near_k; y <= cy + G.near_k; y++) {
    for (int x = cx - G.near_k; x <= cx + G.near_k; x++) G.near_count[NearBucket(x, y)] += d;
  }
}

// The counts made afresh for a reach of k cells.
static void NearBuild(int k) {
  std::fill(G.near_count.begin(), G.near_count.end(), 0);
  G.near_k = k;
  const Cells& c = G.cells[Grid_Moving];
  for (int b = 0; b <= c.bmask; b++) {
    for (int h = c.head[b]; h >= 0; h = c.next[h]) NearMark(G.cell[h].cx, G.cell[h].cy, 1);
  }
}

// Moves handle h to cell (cx, cy) with bits `bits`, in and out of each grid.
static void Place(int h, int cx, int cy, int bits) {
  int was_loose = G.cell[h].cx == kLoose;
  for (int gi = 0; gi < Grid_Count; gi++) {
    Cells& c = G.cells[gi];
    int now = (bits & c.mask) == c.mask;
    if (c.in[h]) {
      Cells_Unlink(c, h, Bucket(c, G.cell[h].cx, G.cell[h].cy));
      if (gi == Grid_Moving) NearMark(G.cell[h].cx, G.cell[h].cy, -1);
    }
    if (now) {
      Cells_Link(c, h, Bucket(c, cx, cy));
      if (gi == Grid_Moving) NearMark(cx, cy, 1);
    }
    if (gi == Grid_Col || gi == Grid_Over) Starter_Set(c, gi, h, now && (bits & Bit_Starts));
  }
  G.loose += (cx == kLoose) - was_loose;
  G.cell[h].cx = cx;
  G.cell[h].cy = cy;
  G.v[h].bits = (unsigned char)bits;
}

// Takes h out of every grid and set.
static void Unplace(int h) {
  if (G.cell[h].cx != kNowhere) {
    for (int gi = 0; gi < Grid_Count; gi++) {
      Cells& c = G.cells[gi];
      if (c.in[h]) {
        Cells_Unlink(c, h, Bucket(c, G.cell[h].cx, G.cell[h].cy));
        if (gi == Grid_Moving) NearMark(G.cell[h].cx, G.cell[h].cy, -1);
      }
      if (gi == Grid_Col || gi == Grid_Over) Starter_Set(c, gi, h, 0);
    }
    if (G.cell[h].cx == kLoose) G.loose--;
  }
  G.cell[h].cx = G.cell[h].cy = kNowhere;
  Active_Set(0, h, 0);
  Active_Set(1, h, 0);
}

// Raises *bound to v; a value that is not a number raises it to infinity. 1 if raised.
static int Raise(float* bound, float v) {
  if (v <= *bound) return 0;
  *bound = v == v ? v : INFINITY;
  return 1;
}

// Whether e's behaviour walk may change anything: run a behaviour, or clear
// the moved flag. Without branches, as kinds come mixed in a full look.
static int MayBehave(const Entity* e) {
  return (e->proc != nullptr) | ((e->flags & EntityFlag_Moved) != 0);
}

// Whether e's post-process may change anything, or leave it marked as moved.
static int MayMove(const Entity* e) {
  float qlen = e->vel[0] * e->vel[0] + e->vel[1] * e->vel[1];
  return (e->postproc != nullptr) | (e->anim.anim != nullptr) | (qlen > 0.0f) |
         ((e->flags & EntityFlag_Moved) != 0);
}

static void QuietAround(int h);

// Looks at handle h again: cell, bits, bounds, drawing key and whether it may act.
static void Seen(int h) {
  decltype(G)::View& v = G.v[h];
  const Entity* e = v.ent;
  // Everything read once, up front: as far as the compiler knows, each store
  // below could change the record, and a full look runs this for every entity.
  const float x = e->pos[0], y = e->pos[1], vx = e->vel[0], vy = e->vel[1];
  const float rad = fabsf(e->radius), light = fabsf(e->light[3]);
  const float radius = e->radius;
  const int zorder = e->zorder, behave = MayBehave(e), move = MayMove(e);
  int bits = (e->flags & (EntityFlag_Collision | EntityFlag_Overlap | EntityFlag_Light)) |
             (e->mass < 0.0f ? 0 : Bit_Starts) | (vx == 0.0f && vy == 0.0f ? 0 : Bit_Moving);
  int raised = 0;
  if (bits & EntityFlag_Collision) {
    raised |= Raise(&G.bound_vel, fabsf(vx));
    raised |= Raise(&G.bound_vel, fabsf(vy));
    raised |= Raise(&G.bound_rad, rad);
    Raise(&G.cycle_vel, fabsf(vx));
    Raise(&G.cycle_vel, fabsf(vy));
    Raise(&G.cycle_rad, rad);
  }
  if (bits & EntityFlag_Overlap) {
    raised |= Raise(&G.bound_over, rad);
    Raise(&G.cycle_over, rad);
  }
  if (bits & EntityFlag_Light) {
    raised |= Raise(&G.bound_light, light);
    Raise(&G.cycle_light, light);
  }
  // Most looks find what the last one found: then the cell is the same too,
  // as it follows from the position, and only the bounds may have risen.
  if (x == v.x && y == v.y && radius == v.radius && bits == v.bits && zorder == v.zorder &&
      behave == (v.active_at[0] >= 0) && move == (v.active_at[1] >= 0)) {
    if (raised) G.changes++;
    return;
  }
  int changed = raised;
  // An overlap body that moved, grew or changed its flags: the quiet ones near are asked again.
  int square = !(x == v.x) || !(y == v.y) || !(radius == v.radius) || bits != v.bits;
  v.x = x;
  v.radius = radius;
  if (zorder != v.zorder || !(y == v.y)) {
    v.zorder = zorder;
    v.y = y;
    if (!v.keymoved) {
      v.keymoved = 1;
      G.keyed.push_back(h);
    }
  }
  if ((v.active_at[0] >= 0) != behave) Active_Set(0, h, behave);
  if ((v.active_at[1] >= 0) != move) Active_Set(1, h, move);
  int cx = CellOf(x), cy = CellOf(y);
  if (cx == kLoose || cy == kLoose) cx = cy = kLoose;
  int was_over = v.bits & EntityFlag_Overlap;
  if (cx != G.cell[h].cx || cy != G.cell[h].cy || bits != v.bits) {
    Place(h, cx, cy, bits);
    changed = 1;
  }
  if (square && (was_over || (bits & EntityFlag_Overlap))) {
    if (G.seeing_all) {
      G.quiet_later.push_back(h);
    } else {
      QuietAround(h);
    }
  }
  if (changed) G.changes++;
}

static void SeeSlot(int s) {
  if (s < _list->n && _list->entity[s] && G.hand[s] >= 0) Seen(G.hand[s]);
}

// Looks again at everything added since its last look.
static void SeeFresh() {
  for (size_t k = 0; k < G.fresh_list.size(); k++) {
    int h = G.fresh_list[k];
    if (!G.v[h].live || !G.v[h].fresh) continue;
    G.v[h].fresh = 0;
    Seen(h);
  }
  G.fresh_list.clear();
}

// Asks for an entity's record ahead of a walk that reads every entity: in a
// large level the records lie far apart, and waiting for each one in turn
// costs most.
static inline void PrefetchEntity(const Entity* e) {
#if defined(__GNUC__)
  const char* p = (const char*)e;
  for (size_t at = 0; at < sizeof(Entity); at += 64) __builtin_prefetch(p + at);
#else
  (void)e;
#endif
}

static inline void Prefetch(int i) {
  if (i < _list->n && _list->entity[i]) PrefetchEntity(_list->entity[i]);
}

// Looks at every listed entity afresh, bounds included.
static void SeeAll() {
  G.bound_vel = G.bound_rad = G.bound_over = G.bound_light = 0.0f;
  G.cycle_vel = G.cycle_rad = G.cycle_over = G.cycle_light = 0.0f;
  G.sweep = 0;
  // In handle order, which is mostly the order the records were made in, so
  // that the reads run through memory ahead of the prefetcher rather than
  // jumping about as the drawing order does. What each look finds does not
  // depend on the order, but the overlap squares that changed are told to
  // the quiet ones near only once every bound is known again.
  G.seeing_all = 1;
  for (int h = 0; h < G.used; h++) {
    if (h + 32 < G.used && G.v[h + 32].live) PrefetchEntity(G.v[h + 32].ent);
    if (G.v[h].live) Seen(h);
  }
  G.seeing_all = 0;
  for (int h : G.quiet_later) {
    if (G.v[h].live) QuietAround(h);
  }
  G.quiet_later.clear();
  for (int h : G.fresh_list) G.v[h].fresh = 0;
  G.fresh_list.clear();
  G.current = 1;
}

static int NextPow2(int n) {
  int p = 64;
  while (p < n) p *= 2;
  return p;
}

// Room for n handles and slots; the grids rechained when their table grows.
static void Grid_Reserve(int n) {
  if ((int)G.v.size() < n) {
    int cap = NextPow2(n);
    G.kept.resize(cap, {0, 0, 0, 0, 0.0f, 0.0f, -1});
    G.kept_pool.reserve((size_t)cap * 2);
    G.survivors.reserve(cap);
    G.survivors_next.reserve(cap);
    G.v.resize(cap, {nullptr, 0, NAN, {-1, -1}, NAN, NAN, 0, 0, 0, 0, 0});
    G.slot.resize(cap, -1);
    G.cell.resize(cap, {kNowhere, kNowhere});
    G.hand.resize(cap, -1);
    G.free_handles.reserve(cap);
    G.active[0].reserve(cap);
    G.active[1].reserve(cap);
    G.fresh_list.reserve(cap);
    G.quiet_later.reserve(cap);
    G.keyed.reserve(cap);
    G.walk.reserve(cap);
    G.pass.reserve(cap);
    G.ordered[0].reserve(cap);
    G.ordered[1].reserve(cap);
    G.view.reserve(cap);
    G.found.reserve(cap);
    G.cand.reserve(cap);
    G.near_slots.reserve(cap);
    G.near.reserve(cap);
    G.keys.reserve(cap);
    G.keys_tmp.reserve(cap);
    G.ent_tmp.reserve(cap);
    G.hand_tmp.reserve(cap);
    for (Cells& c : G.cells) {
      c.next.resize(cap, -1);
      c.prev.resize(cap, -1);
      c.in.resize(cap, 0);
      c.starter_at.resize(cap, -1);
      c.starters.reserve(cap);
    }
  }
  if ((int)G.hkey.size() < 2 * n) {
    std::vector<const Entity*> keys = G.hkey;
    std::vector<int> vals = G.hval;
    G.hkey.assign(NextPow2(2 * n), nullptr);
    G.hval.assign(G.hkey.size(), -1);
    for (size_t k = 0; k < keys.size(); k++) {
      if (keys[k]) Hash_Put(keys[k], vals[k]);
    }
  }
  if (G.near_count.empty()) G.near_count.assign(kNearBuckets, 0);
  G.cells[Grid_Col].mask = EntityFlag_Collision;
  G.cells[Grid_Over].mask = EntityFlag_Overlap;
  G.cells[Grid_Light].mask = EntityFlag_Light;
  G.cells[Grid_Moving].mask = EntityFlag_Collision | Bit_Moving;
  for (int gi = 0; gi < Grid_Count; gi++) {
    Cells& c = G.cells[gi];
    // The moving bodies are few: a small table stays in the nearest cache.
    int buckets = gi == Grid_Moving ? 4096 : NextPow2(n);
    if (c.bmask + 1 >= buckets && !c.head.empty()) continue;
    c.bmask = buckets - 1;
    c.head.assign(buckets + 1, -1);
    // Every placed handle goes into the bucket of its cell in the new table.
    for (int h = 0; h < G.used; h++) {
      if (G.v[h].live && G.cell[h].cx != kNowhere && c.in[h]) {
        Cells_Link(c, h, Bucket(c, G.cell[h].cx, G.cell[h].cy));
      }
    }
  }
}

// Forgets every handle.
static void Grid_Clear() {
  for (int h = 0; h < G.used; h++) {
    G.v[h].ent = nullptr;
    G.v[h].live = 0;
    G.cell[h].cx = G.cell[h].cy = kNowhere;
    G.v[h].active_at[0] = G.v[h].active_at[1] = -1;
    G.v[h].keymoved = G.v[h].fresh = G.v[h].quiet = 0;
    for (Cells& c : G.cells) {
      c.in[h] = 0;
      c.starter_at[h] = -1;
    }
  }
  for (int s = 0; s < (int)G.hand.size(); s++) G.hand[s] = -1;
  G.used = 0;
  G.sweep = 0;
  G.free_handles.clear();
  G.active[0].clear();
  G.active[1].clear();
  G.fresh_list.clear();
  G.keyed.clear();
  G.loose = 0;
  G.dups = 0;
  std::fill(G.hkey.begin(), G.hkey.end(), nullptr);
  for (Cells& c : G.cells) {
    std::fill(c.head.begin(), c.head.end(), -1);
    c.starters.clear();
  }
  G.near_k = -1;
  G.order_version++;
  G.generation++;
  // A walk open while the list is emptied goes on over the new list, slot by slot.
  G.walk.clear();
  G.walk_at = 0;
  G.walk_nb = 0;
  G.pass.clear();
  G.pass_at = 0;
  G.pass_nb = 0;
  G.view.clear();
  G.view_at = 0;
  G.view_nb = 0;
}

// Gives slot s's entity a handle, placed where it is now.
static void Grid_Add(int s) {
  if (s + 1 > (int)G.hand.size() || G.used + 1 > (int)G.v.size()) {
    Grid_Reserve(std::max(s + 1, G.used + 1) * 2);
  }
  int h;
  if (!G.free_handles.empty()) {
    h = G.free_handles.back();
    G.free_handles.pop_back();
  } else {
    h = G.used++;
  }
  Entity* e = _list->entity[s];
  G.v[h].ent = e;
  G.slot[h] = s;
  G.hand[s] = h;
  G.v[h].live = 1;
  G.cell[h].cx = G.cell[h].cy = kNowhere;
  G.v[h].bits = 0;
  G.v[h].zorder = e->zorder;
  G.v[h].y = e->pos[1];
  G.v[h].x = G.v[h].radius = NAN;  // its square is new to the quiet ones near
  G.v[h].quiet = 0;
  G.v[h].keymoved = 1;  // its place in the drawing order is still to be found
  G.keyed.push_back(h);
  // Nothing is trusted of a newcomer: its fields may still be set after this.
  G.v[h].fresh = 1;
  G.fresh_list.push_back(h);
  if (!Hash_Put(e, h)) G.dups++;
  Seen(h);
}

static void Grid_Rebuild() {
  Grid_Clear();
  Grid_Reserve(_list->n + 64);
  for (int s = 0; s < _list->n; s++) {
    if (_list->entity[s]) Grid_Add(s);
  }
  SeeAll();
  G.sweep = 0;
  G.known = 1;
}

static void Grid_Known() {
  if (!G.known) Grid_Rebuild();
}

static int Grid_Find(const Entity* e) {
  Grid_Known();
  if (G.dups) return Whole_Find(e);
  int h = Hash_Get(e);
  return h < 0 ? -1 : G.slot[h];
}

static void Grid_Left(int s) {
  Grid_Known();
  int h = G.hand[s];
  if (h < 0) return;
  Unplace(h);
  if (Hash_Get(G.v[h].ent) == h) Hash_Erase(G.v[h].ent);
  G.v[h].live = 0;
  G.v[h].ent = nullptr;
  G.v[h].keymoved = G.v[h].fresh = 0;
  G.free_handles.push_back(h);
  G.hand[s] = -1;
  // A duplicate left behind is found by its slot from now on.
  if (G.dups) {
    for (int k = 0; k < _list->n; k++) {
      if (k != s && _list->entity[k] == _list->entity[s] && G.hand[k] >= 0) {
        Hash_Put(_list->entity[k], G.hand[k]);
        break;
      }
    }
  }
}

static void Grid_Moved(int from, int to) {
  G.order_version++;
  int h = G.hand[from];
  G.hand[to] = h;
  G.hand[from] = -1;
  if (h >= 0) G.slot[h] = to;
}

static void Grid_Changed(Entity* e) {
  Grid_Known();
  int s = Grid_Find(e);
  if (s >= 0) SeeSlot(s);
}

// Appends to G.found every handle of grid gi whose cell meets the rectangle
// [x0, x1] by [y0, y1], and every loose one. Bounds that are not numbers, or
// too far apart to walk cell by cell, give every handle of the grid.
static void Query(int gi, float x0, float y0, float x1, float y1) {
  const Cells& c = G.cells[gi];
  int finite = fabsf(x0) <= 1e9f && fabsf(x1) <= 1e9f && fabsf(y0) <= 1e9f && fabsf(y1) <= 1e9f;
  int64_t cx0 = finite ? CellOf(x0) : 0, cx1 = finite ? CellOf(x1) : 0;
  int64_t cy0 = finite ? CellOf(y0) : 0, cy1 = finite ? CellOf(y1) : 0;
  int empty = x0 > x1 || y0 > y1;
  if (!empty && (!finite || (cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 2 * (int64_t)G.used + 64)) {
    for (int h = 0; h < G.used; h++) {
      if (c.in[h]) G.found.push_back(h);
    }
    return;
  }
  for (int h = c.head[c.bmask + 1]; h >= 0; h = c.next[h]) G.found.push_back(h);
  if (empty) return;
  for (int64_t y = cy0; y <= cy1; y++) {
    for (int64_t x = cx0; x <= cx1; x++) {
      for (int h = c.head[Bucket(c, (int)x, (int)y)]; h >= 0; h = c.next[h]) {
        if (G.cell[h].cx == (int)x && G.cell[h].cy == (int)y) G.found.push_back(h);
      }
    }
  }
}

// G.found as slots below nb, ascending and once each, into out.
static void FoundSlots(int nb, std::vector<int>* out) {
  out->clear();
  for (int h : G.found) {
    if (G.slot[h] < nb) out->push_back(G.slot[h]);
  }
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
}

// A margin for the rounding of the tests the queries stand in for.
static float Margin(float x, float y, float reach) {
  return 1.0f + 1e-5f * (fabsf(x) + fabsf(y) + fabsf(reach));
}

// Looks at the next sixtieth of the handles, so that every entity is looked
// at once every 60 trusted steps without one step paying for all: what was
// changed against the rules is seen within a second, and the bounds shrink
// again when the sweep has gone round.
static void Sweep() {
  int chunk = G.used / 59 + 1, end = std::min(G.sweep + chunk, G.used);
  for (int h = G.sweep; h < end; h++) {
    if (h + 16 < end && G.v[h + 16].live) PrefetchEntity(G.v[h + 16].ent);
    if (G.v[h].live) Seen(h);
  }
  G.sweep = end;
  if (G.sweep < G.used) return;
  G.bound_vel = G.cycle_vel, G.bound_rad = G.cycle_rad;
  G.bound_over = G.cycle_over, G.bound_light = G.cycle_light;
  G.cycle_vel = G.cycle_rad = G.cycle_over = G.cycle_light = 0.0f;
  G.sweep = 0;
}

static void Grid_BeginStep(int trusted) {
  Grid_Known();
  G.in_step = 1;
  G.epoch++;
  G.kept_pool.clear();
  if (trusted) {
    SeeFresh();
    Sweep();
    G.current = 1;
  } else {
    SeeAll();
  }
}

// Opens a walk over the handles that may act in it, in slot order.
static void OpenWalk(int k) {
  G.walk.clear();
  for (int h : G.active[k]) G.walk.push_back(G.slot[h]);
  G.walk_kind = k;
  std::sort(G.walk.begin(), G.walk.end());
  G.walk_at = 0;
  G.walk_nb = _list->n;
  G.walk_open = 1;
}

static int Grid_NextInWalk(int k, int i) {
  if (i < 0) OpenWalk(k);
  while (G.walk_at < G.walk.size() && G.walk[G.walk_at] <= i) G.walk_at++;
  int next = G.walk_at < G.walk.size() ? G.walk[G.walk_at] : std::max(i + 1, G.walk_nb);
  G.walk_i = next;
  if (next >= _list->n) G.walk_open = 0;
  return next;
}

static void Grid_After(int s) {
  SeeSlot(s);
  SeeFresh();
}

// How far from a, on each axis, the second of a pair can be and still be tried:
// for collisions the box of the swept test (both radii and both speeds), for
// overlaps the larger of the two squares.
static void PairReach(const Entity* a, int flag, float* rx, float* ry) {
  if (flag == EntityFlag_Collision) {
    float r = fabsf(a->radius) + G.bound_rad + G.bound_vel + _slack;
    *rx = r + fabsf(a->vel[0]);
    *ry = r + fabsf(a->vel[1]);
  } else {
    *rx = *ry = std::max(fabsf(a->radius), G.bound_over) + _slack;
  }
  *rx += Margin(a->pos[0], a->pos[1], *rx);
  *ry += Margin(a->pos[0], a->pos[1], *ry);
}

// The slots of grid gi below the pass's nb that a may meet, ascending.
static void PairGather(int gi, const Entity* a, int flag, int h) {
  decltype(G)::Kept& kp = G.kept[h];
  if (kp.epoch == G.epoch && kp.changes == G.changes && kp.grid == gi && kp.vx == a->vel[0] &&
      kp.vy == a->vel[1]) {
    G.cand.assign(G.kept_pool.begin() + kp.off, G.kept_pool.begin() + kp.off + kp.len);
    return;
  }
  float rx, ry;
  PairReach(a, flag, &rx, &ry);
  G.found.clear();
  Query(gi, a->pos[0] - rx, a->pos[1] - ry, a->pos[0] + rx, a->pos[1] + ry);
  FoundSlots(G.pass_nb, &G.cand);
  if (G.kept_pool.size() + G.cand.size() <= G.kept_pool.capacity()) {
    kp = {
        (int)G.kept_pool.size(), (int)G.cand.size(), G.changes, G.epoch, a->vel[0], a->vel[1], gi};
    G.kept_pool.insert(G.kept_pool.end(), G.cand.begin(), G.cand.end());
  } else {
    kp.epoch = G.epoch - 1;
  }
}

// Whether a moving body may lie within reach of a colliding body at rest whose
// cell is (cx, cy): the reach of PairReach with the largest radius for its own
// and its position anywhere in the cell.
static int MovingNear(int cx, int cy) {
  const Cells& c = G.cells[Grid_Moving];
  if (cx == kLoose || c.head[c.bmask + 1] >= 0) return 1;
  float r = 2.0f * G.bound_rad + G.bound_vel + _slack;
  float far = (fabsf((float)cx) + fabsf((float)cy) + 2.0f) * kCell;
  r += Margin(far, 0.0f, r);
  if (!(r < 1e7f)) return 1;
  int k = r > 0.0f ? (int)(r / kCell) + 1 : 1;
  // The counts answer for any reach they were made for; a few cells more
  // are worth making them again for, a wider one is walked cell by cell.
  if (k > G.near_k && k <= 3) NearBuild(k);
  if (k <= G.near_k) return G.near_count[NearBucket(cx, cy)] != 0;
  for (int y = cy - k; y <= cy + k; y++) {
    for (int x = cx - k; x <= cx + k; x++) {
      for (int h = c.head[Bucket(c, x, y)]; h >= 0; h = c.next[h]) {
        if (G.cell[h].cx == x && G.cell[h].cy == y) return 1;
      }
    }
  }
  return 0;
}

// Where the second of a's pairs may come from: a colliding body at rest meets
// only moving ones.
static int PairGrid(int gi, int i) {
  int h = G.hand[i];
  if (gi == Grid_Col && h >= 0 && !(G.v[h].bits & Bit_Moving)) return Grid_Moving;
  return gi;
}

// Overlap body h changed (moved, grew, came or changed its flags): every
// overlap starter whose square may hold its centre, or whose centre its square
// may hold, is asked again in the next pass.
static void QuietAround(int h) {
  G.quiet_clears++;
  G.v[h].quiet = 0;
  const Cells& c = G.cells[Grid_Over];
  int cx = G.cell[h].cx, cy = G.cell[h].cy;
  float r = std::max(fabsf(G.v[h].radius), G.bound_over);
  r += Margin(G.v[h].x, (float)cy * kCell, r) + kCell;
  if (cx == kLoose || cx == kNowhere || !(r < 1e7f)) {
    G.quiet_now++;
    return;
  }
  int k = (int)(r / kCell) + 1;
  for (int y = cy - k; y <= cy + k; y++) {
    for (int x = cx - k; x <= cx + k; x++) {
      for (int o = c.head[Bucket(c, x, y)]; o >= 0; o = c.next[o]) {
        if (G.cell[o].cx == x && G.cell[o].cy == y) G.v[o].quiet = 0;
      }
    }
  }
}

// Whether either square holds the other's centre (what Entity_Overlaps asks
// before calling back); a position that is no number counts as holding.
static int Overlapping(const Entity* a, const Entity* b) {
  float dx = fabsf(a->pos[0] - b->pos[0]), dy = fabsf(a->pos[1] - b->pos[1]);
  return !(dx > a->radius || dy > a->radius) || !(dx > b->radius || dy > b->radius);
}

static int NextStarter(int i) {
  while (G.pass_at < G.pass.size() && G.pass[G.pass_at] <= i) G.pass_at++;
#if defined(__GNUC__)
  // The starters lie far apart in the per-handle arrays: what the pass reads
  // of each is asked for a few starters ahead.
  if (G.pass_at + 8 < G.pass.size()) {
    int h = G.hand[G.pass[G.pass_at + 8]];
    if (h >= 0) {
      __builtin_prefetch(&G.v[h]);
      __builtin_prefetch(&G.cell[h]);
    }
  }
#endif
  if (G.pass_at < G.pass.size()) return G.pass[G.pass_at];
  return std::max(i + 1, G.pass_nb);
}

// The same pairs as Whole_PairPass, in the same order, without those the grid
// shows cannot touch. After every visit both bodies and what was added are
// looked at again; when anything moved, changed or outgrew the bounds, a's
// candidates are gathered afresh with the new reach before the walk goes on.
static int Grid_PairPass(int flag, WorldIndex_Visit visit) {
  int gi = flag == EntityFlag_Collision ? Grid_Col : Grid_Over;
  SeeFresh();
  G.pass.clear();
  unsigned changes0 = G.changes;
  int again = gi == Grid_Col && G.survivors_epoch == G.epoch && G.survivors_changes == G.changes;
  if (again) {
    G.pass.assign(G.survivors.begin(), G.survivors.end());
  } else {
    std::vector<int>& ordered = G.ordered[gi == Grid_Col ? 0 : 1];
    unsigned& version = G.ordered_version[gi == Grid_Col ? 0 : 1];
    if (version != G.order_version) {
      ordered.clear();
      for (int h : G.cells[gi].starters) ordered.push_back(G.slot[h]);
      std::sort(ordered.begin(), ordered.end());
      version = G.order_version;
    }
    G.pass.assign(ordered.begin(), ordered.end());
  }
  G.survivors_next.clear();
  G.pass_at = 0;
  G.pass_nb = _list->n;
  G.pass_grid = gi;
  G.pass_open = 1;
  int any = 0;
  for (int i = NextStarter(-1); i < _list->n; i = NextStarter(i)) {
    G.pass_i = i;
    int from = PairGrid(gi, i);
    // At rest with nothing moving near, none of its pairs can collide.
    int h = G.hand[i];
    if (from == Grid_Moving && !MovingNear(G.cell[h].cx, G.cell[h].cy)) continue;
    // Overlapped nothing when last asked, and nothing near has changed since.
    if (gi == Grid_Over && h >= 0 && G.v[h].quiet == G.quiet_now) continue;
    unsigned clears = G.quiet_clears, generation0 = G.generation;
    int touched = 0;
    if (i < G.pass_nb) G.survivors_next.push_back(i);
    Entity* a = _list->entity[i];
    if (!a || !StartsPair(a, flag)) continue;
    PairGather(from, a, flag, h);
    size_t k = 0;
    int j = -1;
    for (;;) {
      if (k < G.cand.size()) {
        j = G.cand[k++];
        if (j >= _list->n) break;  // the list was emptied under the walk
      } else {
        j = j < G.pass_nb ? G.pass_nb : j + 1;
        if (j >= _list->n) break;
      }
      if (_list->state[i] != Slot_Listed) break;
      if (!MeetsPair(i, j, flag)) continue;
      if (gi == Grid_Over && !touched) touched = Overlapping(a, _list->entity[j]);
      unsigned before = G.changes, generation = G.generation;
      any |= visit(a, _list->entity[j]);
      if (generation != G.generation) {
        G.cand.clear();  // slot by slot from here, as the new list stands
        k = 0;
        continue;
      }
      SeeSlot(i);
      SeeSlot(j);
      SeeFresh();
      if (G.changes != before) {
        PairGather(PairGrid(gi, i), a, flag, h);
        k = std::upper_bound(G.cand.begin(), G.cand.end(), j) - G.cand.begin();
      }
    }
    if (gi == Grid_Over && !touched && clears == G.quiet_clears && generation0 == G.generation &&
        _list->state[i] == Slot_Listed) {
      G.v[h].quiet = G.quiet_now;
    }
  }
  G.pass_open = 0;
  if (gi == Grid_Col && G.changes == changes0) {
    G.survivors.swap(G.survivors_next);
    G.survivors_changes = G.changes;
    G.survivors_epoch = G.epoch;
  } else {
    G.survivors_epoch = G.epoch - 1;
  }
  return any;
}

// Moves slot `from` down to slot `to` (to < from), the slots between up by one.
static void MoveSlotDown(int from, int to) {
  Entity** ent = _list->entity;
  Entity* e = ent[from];
  int h = G.hand[from];
  memmove(ent + to + 1, ent + to, sizeof(Entity*) * (from - to));
  memmove(&G.hand[to + 1], &G.hand[to], sizeof(int) * (from - to));
  ent[to] = e;
  G.hand[to] = h;
  for (int s = to; s <= from; s++) G.slot[G.hand[s]] = s;
  G.order_version++;
}

// A stable sort of the whole list by (zorder, y), keys read once into an array
// so that the merge sort does not go back to the records; the handles follow.
static void MergeSortAll() {
  int n = _list->n;
  Entity** ent = _list->entity;
  G.keys.resize(n);
  G.keys_tmp.resize(n);
  for (int i = 0; i < n; i++) {
    Prefetch(i + 16);
    G.keys[i] = {ent[i]->zorder, ent[i]->pos[1], i};
  }
  auto less = [](const decltype(G)::Key& a, const decltype(G)::Key& b) {
    return a.zorder < b.zorder || (a.zorder == b.zorder && a.y < b.y);
  };
  // Bottom-up: runs of width w merged into the other buffer, which is kept.
  auto* src = &G.keys;
  auto* dst = &G.keys_tmp;
  for (int w = 1; w < n; w *= 2) {
    for (int lo = 0; lo < n; lo += 2 * w) {
      int mid = std::min(lo + w, n), hi = std::min(lo + 2 * w, n);
      int a = lo, b = mid, o = lo;
      while (a < mid && b < hi)
        (*dst)[o++] = less((*src)[b], (*src)[a]) ? (*src)[b++] : (*src)[a++];
      while (a < mid) (*dst)[o++] = (*src)[a++];
      while (b < hi) (*dst)[o++] = (*src)[b++];
    }
    std::swap(src, dst);
  }
  G.ent_tmp.assign(ent, ent + n);
  G.hand_tmp.assign(G.hand.begin(), G.hand.begin() + n);
  for (int i = 0; i < n; i++) {
    ent[i] = G.ent_tmp[(*src)[i].slot];
    G.hand[i] = G.hand_tmp[(*src)[i].slot];
    G.slot[G.hand[i]] = i;
  }
  G.order_version++;
}

// The same order as the bubble sort: it is the stable order by (zorder, y), so
// any stable sort gives it while every y is a number. The list was in order
// after the last sort, and only entities whose key changed since (or that came
// since) can be out of place: an insertion sort looks at those and their
// neighbours alone. A list far from sorted, as a freshly built level is, goes
// to a merge sort instead.
static void Grid_Sort() {
  int n = _list->n;
  if (G.loose) {
    BubbleSort(_list->entity, G.hand.data(), n);
    for (int s = 0; s < n; s++) G.slot[G.hand[s]] = s;
    G.order_version++;
  } else {
    std::vector<int>& moved = G.cand;
    moved.clear();
    for (int h : G.keyed) {
      if (G.v[h].live && G.v[h].keymoved) moved.push_back(G.slot[h]);
    }
    std::sort(moved.begin(), moved.end());
    long long budget = 8LL * n + 1024;
    size_t m = 0;
    int i = moved.empty() ? n : moved[0];
    Entity** ent = _list->entity;
    while (i < n) {
      if (i > 0 && DrawsAfter(ent[i - 1], ent[i])) {
        // The slots before i are in order: find the first that draws after ent[i].
        int lo = 0, hi = i - 1;
        while (lo < hi) {
          int mid = lo + (hi - lo) / 2;
          if (DrawsAfter(ent[mid], ent[i])) {
            hi = mid;
          } else {
            lo = mid + 1;
          }
        }
        budget -= i - lo;
        if (budget < 0) {
          MergeSortAll();
          break;
        }
        MoveSlotDown(i, lo);
      }
      // Next: the slot after one whose key changed, or the next such slot.
      if (G.v[G.hand[i]].keymoved) {
        i++;
      } else {
        while (m < moved.size() && moved[m] <= i) m++;
        i = m < moved.size() ? moved[m] : n;
      }
    }
  }
  for (int h : G.keyed) G.v[h].keymoved = 0;
  G.keyed.clear();
}

static void Grid_EndStep() {
  G.in_step = 0;
  G.walk_open = 0;
  G.current = 0;
}

static void Grid_BeginView(float x0, float y0, float x1, float y1, int trusted) {
  Grid_Known();
  G.in_view = 1;
  if (trusted) {
    SeeFresh();
    G.current = 1;
  } else {
    SeeAll();
  }
  G.found.clear();
  Query(Grid_All, x0, y0, x1, y1);
  G.view_nb = _list->n;
  FoundSlots(G.view_nb, &G.view);
  G.view_at = 0;
}

static int Grid_NextInView(int i) {
  while (G.view_at < G.view.size() && G.view[G.view_at] <= i) G.view_at++;
  if (G.view_at < G.view.size()) return G.view[G.view_at];
  return std::max(i + 1, G.view_nb);
}

static void Grid_EndView() {
  G.in_view = 0;
  G.current = 0;
}

static int Grid_Near(int flag, float x0, float y0, float x1, float y1, Entity*** out) {
  Grid_Known();
  if (!G.current) return Whole_Near(flag, x0, y0, x1, y1, out);
  SeeFresh();
  int gi = flag == EntityFlag_Light       ? Grid_Light
           : flag == EntityFlag_Collision ? Grid_Col
           : flag == EntityFlag_Overlap   ? Grid_Over
                                          : Grid_All;
  G.found.clear();
  Query(gi, x0, y0, x1, y1);
  G.near.clear();
  if (flag == EntityFlag_Light) {
    FoundSlots(_list->n, &G.near_slots);
    for (int s : G.near_slots) G.near.push_back(_list->entity[s]);
  } else {
    for (int h : G.found) G.near.push_back(G.v[h].ent);
  }
  *out = G.near.data();
  return (int)G.near.size();
}

static void Grid_HandedOut() {
  if (!G.in_step && !G.in_view) G.current = 0;
}

// ---- Chosen at run time ----

void WorldIndex_Attach(const WorldIndex_List* list) {
  _list = list;
  G.known = 0;
}

void WorldIndex_UseGrid(int grid) {
  G.on = grid ? 1 : 0;
  G.known = 0;
  G.current = 0;
  if (!G.on) Grid_Clear();
}

int WorldIndex_UsesGrid() {
  return G.on;
}

void WorldIndex_Rebuild() {
  G.known = 0;
  if (G.on) Grid_Rebuild();
}

void WorldIndex_Reserve(int n) {
  if (G.on) Grid_Reserve(n);
}

void WorldIndex_Added(int slot) {
  if (!G.on) return;
  if (!G.known) {
    Grid_Rebuild();  // takes in the new slot too
  } else {
    Grid_Add(slot);
  }
}

int WorldIndex_Find(const Entity* e) {
  return G.on ? Grid_Find(e) : Whole_Find(e);
}

void WorldIndex_Left(int slot) {
  if (G.on) Grid_Left(slot);
}

void WorldIndex_Moved(int from, int to) {
  if (G.on && G.known) Grid_Moved(from, to);
}

void WorldIndex_Cleared() {
  if (!G.on) return;
  Grid_Clear();
  G.known = 1;
  G.current = 1;  // nothing listed, nothing stale
}

void WorldIndex_Changed(Entity* e) {
  if (G.on) Grid_Changed(e);
}

void WorldIndex_SetSlack(float px) {
  _slack = px;
}

void WorldIndex_BeginStep(int trusted) {
  if (G.on) Grid_BeginStep(trusted);
}

int WorldIndex_NextToProcess(int i) {
  return G.on ? Grid_NextInWalk(0, i) : Whole_Next(i);
}

void WorldIndex_AfterBehaviour(int slot) {
  if (G.on) Grid_After(slot);
}

int WorldIndex_PairPass(int flag, WorldIndex_Visit visit) {
  return G.on ? Grid_PairPass(flag, visit) : Whole_PairPass(flag, visit);
}

void WorldIndex_Sort() {
  if (G.on) {
    Grid_Sort();
  } else {
    Whole_Sort();
  }
}

int WorldIndex_NextToMove(int i) {
  return G.on ? Grid_NextInWalk(1, i) : Whole_Next(i);
}

void WorldIndex_AfterMove(int slot) {
  if (G.on) Grid_After(slot);
}

void WorldIndex_EndStep() {
  if (G.on) Grid_EndStep();
}

void WorldIndex_BeginView(float x0, float y0, float x1, float y1, int trusted) {
  if (G.on) Grid_BeginView(x0, y0, x1, y1, trusted);
}

int WorldIndex_NextInView(int i) {
  return G.on ? Grid_NextInView(i) : Whole_Next(i);
}

void WorldIndex_EndView() {
  if (G.on) Grid_EndView();
}

int WorldIndex_Near(int flag, float x0, float y0, float x1, float y1, Entity*** out) {
  return G.on ? Grid_Near(flag, x0, y0, x1, y1, out) : Whole_Near(flag, x0, y0, x1, y1, out);
}

void WorldIndex_HandedOut() {
  if (G.on) Grid_HandedOut();
}

float WorldIndex_LightReach() {
  return G.on ? G.bound_light : INFINITY;
}
