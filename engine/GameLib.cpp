// The world: the list of live entities, the fixed-rate world step and game
// loop, the drawing pass and camera, light propagation and positional sound.
// Depends on: Entity (records, collisions, tints), the platform's Draw (frame
// loop, clearing), Input, Time (profiling), Audio (positional sound), Sys for memory.
#include "engine/GameLib.h"
#include "engine/GameLib_internal.h"

#include "engine/Grid.h"
#include "platform/Draw.h"
#include "platform/Input.h"
#include "platform/Sys.h"
#include "platform/Time.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

// ---- Entity registry ----

// The list, walked by index by every pass below. Whenever _entities_compactate
// is clear, every slot below _n_entities is listed with a non-null pointer.
// While _entities_lock is set, removals change slot states only; additions append.
static Entity** _entity = nullptr;
static int* _entity_flag = nullptr;
static int _n_entities = 0;
static int _n_entities_res = 0;  // capacity of both arrays; never shrinks
static int _entities_lock = 0;
static int _entities_compactate = 0;

// ---- Spatial index ----
// Every walk below tries exactly the pairs, marks exactly the entities and draws
// exactly the entities the walk over the whole list would, in the same order;
// the index only lets it skip what cannot touch, be marked or be seen.
// For each slot it keeps the cell and the flags it last saw, moved along with
// the slot. A step looks at every slot when it starts (inside the game loop,
// where nothing else runs between steps, only at those with a behaviour or that
// moved, and at every slot each 60th step), then at every entity after its
// behaviour and its movement, and at both bodies after each pair's callbacks;
// what a callback does to a third entity is not watched.
// Velocity and radius bounds cover every body in the index, so the reach of a
// query covers every pair the swept test's box could let through.

// Slot bits kept with each slot's cell: its flags, and whether it may start a pair.
enum { SlotBit_Starts = 128 };

struct GameLib_Index {
  Grid* grid = nullptr;
  int mask = 0;               // slot bits that put a slot in; 0: every slot with an entity
  int built = 0;              // the grid holds the slots below n_built as they were
  int n_built = 0;            // slots from here on are visited by every query
  std::vector<int> starters;  // slots of the grid that may start a pair, ascending
  std::vector<int> extras;    // slots below n_built whose cell or bits changed since, ascending
};

static int _index_on = 1;          // 0: every walk goes over the whole list
static float _index_slack = 0.0f;  // pixels added to every pair reach (tests shrink it)
static int _index_current = 0;     // the slots' cells are known to be where their entities are
// What the index last saw of each slot, moved along with the slot.
struct GameLib_SlotView {
  int cx, cy;  // cell of the position, or Grid_Loose
  int zorder;  // drawing order key: zorder, then y
  float y;
  unsigned char bits;   // EntityFlag_Collision, _Overlap, _Light, SlotBit_Starts
  unsigned char still;  // 1: looked at this step, and its post-process would change nothing
  unsigned char moved;  // 1: its drawing key may have changed since the last sort
  unsigned char idle;   // 1: looked at, no behaviour, not moved: its process does nothing
};
static_assert(sizeof(GameLib_SlotView) == 5 * sizeof(int), "grid builds read cells by stride");
static std::vector<GameLib_SlotView> _view;
// Bounds over the entities seen since the last full look: speed (largest
// component) and radius of colliding bodies, radius of overlap squares, reach of lights.
static float _bound_vel = 0.0f, _bound_rad = 0.0f, _bound_over = 0.0f, _bound_light = 0.0f;
static GameLib_Index _index_all, _index_col, _index_over, _index_light;
// Squares marked during the process walk (min x, min y, max x, max y), for the
// slots the walk has not reached: one moved by hand since the last step is
// only then seen where it is, and gets the marks it would have had.
static std::vector<float> _walk_marks;
static int _in_process_walk = 0;
// Inside the game loop nothing runs between a step and the drawing pass but
// the game's own callbacks, so the pass takes the cells the step left; called
// from anywhere else it looks at every slot first.
static int _in_game_loop = 0;
static int _stepped_in_game_loop = 0;
// Likewise from one step to the next inside the game loop: a step then looks
// only at what has a behaviour or moved, and every 60th step at everything
// (which also lets the bounds shrink again). _trust_steps: the same for steps
// called on their own, for comparing that path.
static int _trust_steps = 0;
static int _view_kept = 0;    // the last step went through the index and kept the view
static int _trusted_run = 0;  // steps since the last one that looked at everything
static GameLib_Index* const _indexes[] = {&_index_all, &_index_col, &_index_over, &_index_light};

// Asks for slot i's entity ahead of a walk that reads every entity: in a large
// level the records lie far apart, and waiting for each one in turn costs most.
static inline void GameLib_Prefetch(int i) {
#if defined(__GNUC__)
  if (i >= _n_entities || !_entity[i]) return;
  // The record spans several cache lines: the flags and body, then the callbacks.
  const char* p = (const char*)_entity[i];
  for (size_t at = 0; at < sizeof(Entity); at += 64) __builtin_prefetch(p + at);
#else
  (void)i;
#endif
}

// Raises *bound to v; a value that is not a number raises it to infinity. 1 if raised.
static int GameLib_Raise(float* bound, float v) {
  if (v <= *bound) return 0;
  *bound = v == v ? v : INFINITY;
  return 1;
}

// What GameLib_Seen found changed.
enum { Seen_Bounds = 1, Seen_Cell = 2, Seen_Bits = 4 };

// Whether the post-process would leave e as it is: no behaviour, no motion, no animation.
static int GameLib_StaysStill(const Entity* e) {
  float qlen = e->vel[0] * e->vel[0] + e->vel[1] * e->vel[1];
  return !e->postproc && !(qlen > 0.0f) && !e->anim.anim && !(e->flags & EntityFlag_Moved);
}

// Looks at slot s again: its cell, bits, drawing key and the bounds; says what changed.
// A slot it may skip in the post-process stays so only while it still could.
static int GameLib_Seen(int s) {
  Entity* e = _entity[s];
  if (!e) return 0;  // an emptied slot is skipped by every walk
  GameLib_SlotView& v = _view[s];
  if (v.still) v.still = (unsigned char)GameLib_StaysStill(e);
  if (v.idle) v.idle = !e->proc && !(e->flags & EntityFlag_Moved);
  if (e->zorder != v.zorder || !(e->pos[1] == v.y)) {
    v.zorder = e->zorder;
    v.y = e->pos[1];
    v.moved = 1;
  }
  int cx = Grid_CellOf(e->pos[0]), cy = Grid_CellOf(e->pos[1]);
  if (cx == Grid_Loose || cy == Grid_Loose) cx = cy = Grid_Loose;
  int bits = (e->flags & (EntityFlag_Collision | EntityFlag_Overlap | EntityFlag_Light)) |
             (e->mass < 0.0f ? 0 : SlotBit_Starts);
  int changed = 0;
  if (bits & EntityFlag_Collision) {
    changed |= GameLib_Raise(&_bound_vel, fabsf(e->vel[0]));
    changed |= GameLib_Raise(&_bound_vel, fabsf(e->vel[1]));
    changed |= GameLib_Raise(&_bound_rad, fabsf(e->radius));
  }
  if (bits & EntityFlag_Overlap) changed |= GameLib_Raise(&_bound_over, fabsf(e->radius));
  if (bits & EntityFlag_Light) changed |= GameLib_Raise(&_bound_light, fabsf(e->light[3]));
  changed = changed ? Seen_Bounds : 0;
  if (cx != v.cx || cy != v.cy) changed |= Seen_Cell;
  if (bits != v.bits) changed |= Seen_Bits;
  if (!(changed & (Seen_Cell | Seen_Bits))) return changed;
  v.cx = cx;
  v.cy = cy;
  v.bits = (unsigned char)bits;
  for (GameLib_Index* ix : _indexes) {
    if (!ix->built || s >= ix->n_built) continue;
    auto at = std::lower_bound(ix->extras.begin(), ix->extras.end(), s);
    if (at == ix->extras.end() || *at != s) ix->extras.insert(at, s);
  }
  return changed;
}

// Looks at every slot afresh, bounds included.
static void GameLib_SeeAll() {
  _bound_vel = _bound_rad = _bound_over = _bound_light = 0.0f;
  for (int s = 0; s < _n_entities; s++) {
    GameLib_Prefetch(s + 16);
    GameLib_Seen(s);
  }
  _index_current = 1;
}

// Slots have moved: every grid is rebuilt before its next use.
static void GameLib_IndexesMoved() {
  for (GameLib_Index* ix : _indexes) ix->built = 0;
}

// Makes ix's grid cover the slots as they are, rebuilding it when slots have
// moved or when too much has been appended or changed since its build.
static void GameLib_IndexEnsure(GameLib_Index* ix) {
  if (!ix->grid) {
    ix->grid = Grid_New();
    ix->mask = ix == &_index_col     ? EntityFlag_Collision
               : ix == &_index_over  ? EntityFlag_Overlap
               : ix == &_index_light ? EntityFlag_Light
                                     : 0;
  }
  int fresh = _n_entities - ix->n_built;
  if (ix->built && fresh <= 64 + ix->n_built / 16 &&
      (int)ix->extras.size() <= 64 + ix->n_built / 16) {
    return;
  }
  static std::vector<int> slots;
  slots.clear();
  ix->starters.clear();
  for (int s = 0; s < _n_entities; s++) {
    if (!_entity[s] || (ix->mask && !(_view[s].bits & ix->mask))) continue;
    slots.push_back(s);
    if (_view[s].bits & SlotBit_Starts) ix->starters.push_back(s);
  }
  static const int none[2] = {0, 0};  // no slot ever added: nothing is read
  const int* cx = _view.empty() ? &none[0] : &_view[0].cx;
  const int* cy = _view.empty() ? &none[1] : &_view[0].cy;
  Grid_Build(ix->grid, slots, cx, cy, 5);
  ix->extras.clear();
  ix->n_built = _n_entities;
  ix->built = 1;
}

// Slots below ix's n_built that may lie in [x0, x1] by [y0, y1], ascending and
// once each; later slots are left to the caller.
static void GameLib_IndexQuery(GameLib_Index* ix, float x0, float y0, float x1, float y1,
                               std::vector<int>* out) {
  out->clear();
  Grid_Query(ix->grid, x0, y0, x1, y1, out);
  out->insert(out->end(), ix->extras.begin(), ix->extras.end());
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
}

// A margin for the rounding of the tests the queries stand in for.
static float GameLib_Margin(float x, float y, float reach) {
  return 1.0f + 1e-5f * (fabsf(x) + fabsf(y) + fabsf(reach));
}

void GameLib_SetSpatialIndex(int on) {
  _index_on = on ? 1 : 0;
  _index_current = 0;
  _view_kept = 0;
  GameLib_IndexesMoved();
  // Nothing seen while it was off is trusted.
  for (int s = 0; s < _n_entities; s++) _view[s] = {Grid_Loose, Grid_Loose, 0, 0.0f, 0, 0, 1, 0};
}

void GameLib_SetTrustSteps(int on) {
  _trust_steps = on ? 1 : 0;
}

void GameLib_SetIndexSlack(float px) {
  _index_slack = px;
}

// Room for n slots: the capacity doubles from 32 until it holds them.
static void GameLib_Grow(int n) {
  while (n > _n_entities_res) {
    int res = _n_entities_res ? _n_entities_res * 2 : 32;
    Entity** ents = (Entity**)Sys_Alloc("GameLib_AddEntity", sizeof(Entity*) * res);
    int* flags = (int*)Sys_Alloc("GameLib_AddEntity", sizeof(int) * res);
    if (_n_entities > 0) {
      memcpy(ents, _entity, sizeof(Entity*) * _n_entities);
      memcpy(flags, _entity_flag, sizeof(int) * _n_entities);
    }
    free(_entity);
    free(_entity_flag);
    _entity = ents;
    _entity_flag = flags;
    _n_entities_res = res;
    _view.resize(res);
  }
}

void GameLib_AddEntity(Entity* e) {
  GameLib_Grow(_n_entities + 1);
  _entity[_n_entities] = e;
  _entity_flag[_n_entities] = EntitySlot_Listed;
  // Nothing is trusted of a newcomer: its fields may still be set after this.
  _view[_n_entities] = {Grid_Loose, Grid_Loose, 0, 0.0f, 0, 0, 1, 0};
  _n_entities++;
  if (_index_on) GameLib_Seen(_n_entities - 1);

  GameLib_EntityUpdateLight(e);
}

int GameLib_UnrefEntity(Entity* e) {
  int i;
  for (i = 0; i < _n_entities; i++) {
    if (_entity[i] == e) {
      break;
    }
  }
  if (i >= _n_entities) {
    return -1;
  }
  if (_entities_lock) {
    _entity_flag[i] = EntitySlot_Unref;
  } else {
    _entity[i] = nullptr;
    _entity_flag[i] = EntitySlot_Emptied;
  }
  _entities_compactate = 1;

  // A light leaving the world takes its tint off what it lit.
  GameLib_EntityUpdateLight(e);
  return i;
}

int GameLib_DelEntity(Entity* e) {
  int i = GameLib_UnrefEntity(e);
  if (i == -1) {
    return 0;
  }
  if (_entities_lock) {
    _entity_flag[i] = EntitySlot_Removed;
  } else {
    Entity_Destroy(e);
  }
  return 1;
}

void GameLib_Compactate() {
  if (!_entities_compactate) {
    return;
  }
  int j = 0;
  for (int i = 0; i < _n_entities; i++) {
    if (!_entity[i] || _entity_flag[i] == EntitySlot_Unref) {
      continue;
    }
    if (_entity_flag[i] == EntitySlot_Removed) {
      Entity_Destroy(_entity[i]);
      continue;
    }
    if (i > j) {
      _entity[j] = _entity[i];
      _entity_flag[j] = _entity_flag[i];
      _view[j] = _view[i];
    }
    j++;
  }
  if (j < _n_entities) GameLib_IndexesMoved();
  _n_entities = j;
  _entities_compactate = 0;
  _entities_lock = 0;
}

static int _builds = 0;  // times the list was emptied by GameLib_DelEnts

void GameLib_DelEnts() {
  for (int i = 0; i < _n_entities; i++) {
    if (_entity[i]) {
      Entity_Destroy(_entity[i]);
    }
  }
  _n_entities = 0;
  _builds++;
  GameLib_IndexesMoved();
}

int GameLib_Builds() {
  return _builds;
}

void GameLib_GetListState(int* locked, int* pending) {
  *locked = _entities_lock;
  *pending = _entities_compactate;
}

void GameLib_ReplaceList(Entity* const* ents, const int* states, int n, int locked, int pending) {
  GameLib_Grow(n);
  memcpy(_entity, ents, sizeof(Entity*) * n);
  memcpy(_entity_flag, states, sizeof(int) * n);
  _n_entities = n;
  _entities_lock = locked;
  _entities_compactate = pending;
  // Nothing the index knew holds: it looks at every slot afresh.
  GameLib_SetSpatialIndex(_index_on);
  _stepped_in_game_loop = 0;
}

void GameLib_ForEachEnt(int (*func)(Entity* e)) {
  // _n_entities is re-read: entities that func adds are visited in their turn.
  for (int i = 0; i < _n_entities; i++) {
    if (!_entity[i]) {
      continue;
    }
    if (!func(_entity[i])) {
      break;
    }
  }
}

void GameLib_BeginEntityWalk() {
  GameLib_Compactate();
  _entities_lock = 1;
}

int GameLib_NumEntities() {
  return _n_entities;
}
int GameLib_EntityCapacity() {
  return _n_entities_res;
}
Entity* GameLib_GetEntity(int i) {
  return (i >= 0 && i < _n_entities) ? _entity[i] : nullptr;
}
int GameLib_EntityState(int i) {
  return (i >= 0 && i < _n_entities) ? _entity_flag[i] : EntitySlot_Emptied;
}
int GameLib_EntitiesLocked() {
  return _entities_lock;
}
int GameLib_EntitiesPending() {
  return _entities_compactate;
}

// ---- Light propagation ----

void GameLib_EntityUpdateLight(Entity* e) {
  if (!(e->flags & EntityFlag_Light)) {
    e->flags |= EntityFlag_UpdateLight;
    return;
  }
  // The square holds the circle the light tints, so everything it reaches is marked.
  // A negative radius gives an empty square and marks nothing.
  float rad = e->light[3];
  vec2 max, min;
  vec2_set(max, e->pos[0] + rad, e->pos[1] + rad);
  vec2_set(min, e->pos[0] - rad, e->pos[1] - rad);
  auto mark = [&min, &max](Entity* o) {
    if (min[0] <= o->pos[0] && o->pos[0] <= max[0] && min[1] <= o->pos[1] && o->pos[1] <= max[1]) {
      o->flags |= EntityFlag_UpdateLight;
    }
  };
  if (!_index_on || !_index_current) {
    for (int i = 0; i < _n_entities; i++) {
      if (_entity[i]) mark(_entity[i]);
    }
    return;
  }
  // Marks are bits: the order in which the square's entities get them does not matter.
  if (_in_process_walk) _walk_marks.insert(_walk_marks.end(), {min[0], min[1], max[0], max[1]});
  static std::vector<int> near;
  GameLib_IndexEnsure(&_index_all);
  GameLib_IndexQuery(&_index_all, min[0], min[1], max[0], max[1], &near);
  for (int s : near) {
    if (_entity[s]) mark(_entity[s]);
  }
  for (int s = _index_all.n_built; s < _n_entities; s++) {
    if (_entity[s]) mark(_entity[s]);
  }
}

void GameLib_EntitySetLight(Entity* e, float r, float g, float b, float rad) {
  if (e->flags & EntityFlag_Light) {
    // Mark with the old reach and the new, so a shrinking light untints what it leaves.
    GameLib_EntityUpdateLight(e);
    Entity_SetLight(e, r, g, b, rad);
    GameLib_EntityUpdateLight(e);
  } else {
    Entity_SetLight(e, r, g, b, rad);
    e->flags |= EntityFlag_UpdateLight;
  }
}

void GameLib_Iluminate() {
  for (int i = 0; i < _n_entities; i++) {
    if (_entity[i]) {
      Entity_Iluminate(_entity[i], _entity, _n_entities);
    }
  }
}

void GameLib_UpdateIlumination() {
  for (int i = 0; i < _n_entities; i++) {
    Entity* e = _entity[i];
    if (e && (e->flags & EntityFlag_UpdateLight)) {
      Entity_Iluminate(e, _entity, _n_entities);
      e->flags &= ~EntityFlag_UpdateLight;
    }
  }
}

// ---- World step and game loop ----

int gamelib_debug = 0;

long long t_proc = 0, t_col = 0, t_over = 0, t_postproc = 0, t_draw = 0;
int fproc_count = 0, fdraw_count = 0;

static int _running = 0;  // what the step returns: 1 while the game loop goes on
static void (*_gameproc)() = nullptr;
static void (*_gamepostproc)() = nullptr;
static void (*_gamedraw)() = nullptr;
static int _ft = 0;                // step length handed to behaviours, whole ms (16 at 60 fps)
static long long _step_clock = 0;  // clock at the start of the running (or last) step, us
static long long _next_clock = 0;
static int _next_clock_set = 0;
static long long _clock_offset = 0;  // the real clock less the world's
static int (*_framestep)() = nullptr;

int GameLib_Init(int w, int h, const char* title, int fps) {
  if (!Draw_Init(w, h, title, fps)) return 0;
  if (!Input_Init()) return 0;
  Audio_Init();  // without audio the game runs silent
  int size[2] = {w, h};
  int pos[2] = {0, 0};
  GameLib_SetSize(size);
  GameLib_SetPos(pos);
  // Truncated: entity time runs 16 ms per step while the frame loop's step is 16666 us.
  _ft = 1000 / fps;
  return 1;
}

void GameLib_SetFrameStep(int (*step)()) {
  _framestep = step;
}

// Average of an accumulated span; 0 for a loop that ended before its first count.
static long long GameLib_Average(long long total, int count) {
  return count > 0 ? total / count : 0;
}

// One step of the game loop: Escape, just pressed, ends it before the world
// steps, as a window close does.
static int GameLib_LoopStep() {
  if (Input_GetKey(InputKey_Escape) == InputKey_Pressed) return 0;
  return _framestep ? _framestep() : GameLib_ProcLoop();
}

void GameLib_Loop(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)()) {
  _running = 1;
  _gameproc = gameproc;
  _gamepostproc = gamepostproc;
  _gamedraw = gamedraw;
  t_proc = t_col = t_over = t_postproc = t_draw = 0;
  fproc_count = fdraw_count = 0;

  _in_game_loop = 1;
  _stepped_in_game_loop = 0;
  Draw_Loop(GameLib_LoopStep, GameLib_DrawLoop);
  _in_game_loop = _stepped_in_game_loop = 0;

  if (gamelib_debug) {
    printf("Profiling:::::::::\n");
    printf("t_proc.....:%6lld\n", GameLib_Average(t_proc, fproc_count));
    printf("t_col......:%6lld\n", GameLib_Average(t_col, fproc_count));
    printf("t_over.....:%6lld\n", GameLib_Average(t_over, fproc_count));
    printf("t_postproc.:%6lld\n", GameLib_Average(t_postproc, fproc_count));
    printf("t_draw.....:%6lld\n", GameLib_Average(t_draw, fdraw_count));
    fflush(stdout);
  }
}

void GameLib_BreakLoop() {
  _running = 0;
}

long long GameLib_StepClock() {
  return _step_clock;
}

long long GameLib_WorldClock() {
  return Time_GetTime() - _clock_offset;
}

void GameLib_SetWorldClock(long long us) {
  _clock_offset = Time_GetTime() - us;
}

void GameLib_SetStepClock(long long us) {
  _next_clock = us;
  _next_clock_set = 1;
}

// One visit of a pair (a, b); nonzero when they collided.
typedef int (*GameLib_PairVisit)(Entity* a, Entity* b);

static int GameLib_VisitCollide(Entity* a, Entity* b) {
  return Entity_Collide(a, b);
}

// The settling pass: what still collides after the tenth pass is stopped outright.
static int GameLib_VisitSettle(Entity* a, Entity* b) {
  if (!Entity_Collide(a, b)) return 0;
  vec2_set(a->vel, 0.0f, 0.0f);
  vec2_set(b->vel, 0.0f, 0.0f);
  return 1;
}

static int GameLib_VisitOverlap(Entity* a, Entity* b) {
  Entity_Overlaps(a, b);
  return 0;
}

// Who starts a pair: an entity with the pass's flag and a mass of 0 or more;
// static obstacles are only ever the second of a pair.
static int GameLib_StartsPair(const Entity* a, int flag) {
  return (a->flags & flag) && !(a->mass < 0.0f);
}

// Whom slot i meets at slot j: another listed entity with the flag. What a
// callback removed has left the world: it meets nothing more in this pass (an
// arrow hits once, a dead player pushes nothing, one barrel fills one pit).
static int GameLib_MeetsPair(int i, int j, int flag) {
  return _entity_flag[j] == EntitySlot_Listed && (_entity[j]->flags & flag) && j != i;
}

// Every ordered pair in list order, the reference the index must agree with.
static int GameLib_PairWalkAll(int flag, GameLib_PairVisit visit) {
  int any = 0;
  // Both bounds are re-read: a callback may append entities, met in their turn.
  for (int i = 0; i < _n_entities; i++) {
    Entity* a = _entity[i];
    if (!GameLib_StartsPair(a, flag)) continue;
    for (int j = 0; j < _n_entities; j++) {
      if (_entity_flag[i] != EntitySlot_Listed) break;
      if (GameLib_MeetsPair(i, j, flag)) any |= visit(a, _entity[j]);
    }
  }
  return any;
}

// How far from a, on each axis, the second of a pair can be and still be tried:
// for collisions the box of the swept test (both radii and both speeds), for
// overlaps the larger of the two squares.
static void GameLib_PairReach(const Entity* a, int flag, float* rx, float* ry) {
  if (flag == EntityFlag_Collision) {
    float r = fabsf(a->radius) + _bound_rad + _bound_vel + _index_slack;
    *rx = r + fabsf(a->vel[0]);
    *ry = r + fabsf(a->vel[1]);
  } else {
    *rx = *ry = std::max(fabsf(a->radius), _bound_over) + _index_slack;
  }
  *rx += GameLib_Margin(a->pos[0], a->pos[1], *rx);
  *ry += GameLib_Margin(a->pos[0], a->pos[1], *ry);
}

// The slots of ix that a may meet, ascending (appended slots come after them).
static void GameLib_PairGather(GameLib_Index* ix, const Entity* a, int flag, float* rx, float* ry,
                               std::vector<int>* out) {
  GameLib_PairReach(a, flag, rx, ry);
  GameLib_IndexQuery(ix, a->pos[0] - *rx, a->pos[1] - *ry, a->pos[0] + *rx, a->pos[1] + *ry, out);
}

// The next slot after i that may start a pair: from the grid's starters and the
// changed slots, then every slot appended since the build.
static int GameLib_NextStarter(const GameLib_Index* ix, int i) {
  int next = -1;
  auto a = std::upper_bound(ix->starters.begin(), ix->starters.end(), i);
  if (a != ix->starters.end()) next = *a;
  auto b = std::upper_bound(ix->extras.begin(), ix->extras.end(), i);
  if (b != ix->extras.end() && (next < 0 || *b < next)) next = *b;
  if (next >= 0) return next;
  return i + 1 > ix->n_built ? i + 1 : ix->n_built;
}

// The same pairs as GameLib_PairWalkAll, in the same order, without those the
// grid shows cannot touch. After every visit both bodies are looked at again;
// when one of them moved, changed or outgrew the bounds, a's candidates are
// gathered afresh with the new reach before the walk goes on.
static int GameLib_PairWalkIndexed(GameLib_Index* ix, int flag, GameLib_PairVisit visit) {
  GameLib_IndexEnsure(ix);
  static std::vector<int> cand;
  int any = 0;
  const int nb = ix->n_built;
  for (int i = GameLib_NextStarter(ix, -1); i < _n_entities; i = GameLib_NextStarter(ix, i)) {
    Entity* a = _entity[i];
    if (!GameLib_StartsPair(a, flag)) continue;
    float rx, ry;
    GameLib_PairGather(ix, a, flag, &rx, &ry, &cand);
    size_t k = 0;
    int j = -1;
    for (;;) {
      if (k < cand.size()) {
        j = cand[k++];
        if (j >= _n_entities) break;  // the list was emptied under the walk
      } else {
        j = j < nb ? nb : j + 1;
        if (j >= _n_entities) break;
      }
      if (_entity_flag[i] != EntitySlot_Listed) break;
      if (!GameLib_MeetsPair(i, j, flag)) continue;
      any |= visit(a, _entity[j]);
      int changed = GameLib_Seen(i);
      changed |= GameLib_Seen(j);
      if (changed) {
        GameLib_PairGather(ix, a, flag, &rx, &ry, &cand);
        k = std::upper_bound(cand.begin(), cand.end(), j) - cand.begin();
      }
    }
  }
  return any;
}

// One pass over the pairs of entities with `flag`. Returns 1 if any visit did.
static int GameLib_PairPass(int flag, GameLib_PairVisit visit) {
  if (!_index_on) return GameLib_PairWalkAll(flag, visit);
  return GameLib_PairWalkIndexed(flag == EntityFlag_Collision ? &_index_col : &_index_over, flag,
                                 visit);
}

// Drawing order: prev goes after cur.
static int GameLib_DrawsAfter(const Entity* prev, const Entity* cur) {
  return prev->zorder > cur->zorder || (prev->zorder == cur->zorder && prev->pos[1] > cur->pos[1]);
}

// Back to front: ascending zorder, then ascending y; equal keys keep their order.
// Each sweep stops at the previous sweep's last swap, so a sorted list costs one sweep.
static void GameLib_BubbleSortEntities() {
  int n = _n_entities;
  while (n > 0) {
    int last = 0;
    for (int i = 1; i < n; i++) {
      Entity* prev = _entity[i - 1];
      Entity* cur = _entity[i];
      if (GameLib_DrawsAfter(prev, cur)) {
        _entity[i - 1] = cur;
        _entity[i] = prev;
        last = i;
      }
    }
    n = last;
  }
}

// Moves slot `from` down to slot `to` (to < from), the slots between up by one.
static void GameLib_MoveSlotDown(int from, int to) {
  Entity* e = _entity[from];
  GameLib_SlotView v = _view[from];
  memmove(_entity + to + 1, _entity + to, sizeof(Entity*) * (from - to));
  memmove(&_view[to + 1], &_view[to], sizeof(GameLib_SlotView) * (from - to));
  _entity[to] = e;
  _view[to] = v;
}

// A stable sort of the whole list by (zorder, y), keys read once into an array
// so that the merge sort does not go back to the records; the views follow.
static void GameLib_MergeSortEntities() {
  struct Key {
    int zorder;
    float y;
    int slot;
  };
  static std::vector<Key> keys;
  keys.resize(_n_entities);
  for (int i = 0; i < _n_entities; i++) {
    GameLib_Prefetch(i + 16);
    keys[i] = {_entity[i]->zorder, _entity[i]->pos[1], i};
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return a.zorder < b.zorder || (a.zorder == b.zorder && a.y < b.y);
  });
  static std::vector<Entity*> ents;
  static std::vector<GameLib_SlotView> views;
  ents.assign(_entity, _entity + _n_entities);
  views.assign(_view.begin(), _view.begin() + _n_entities);
  for (int i = 0; i < _n_entities; i++) {
    _entity[i] = ents[keys[i].slot];
    _view[i] = views[keys[i].slot];
  }
}

// The same order as the bubble sort: it is the stable order by (zorder, y), so
// any stable sort gives it while every y is a number. The list was in order
// after the last sort, and only entities whose key changed since (or that came
// since) can be out of place: an insertion sort looks at those alone. A list
// far from sorted, as a freshly built level is, goes to a merge sort instead.
static void GameLib_SortEntities() {
  int loose = 0;
  for (int i = 0; _index_on && i < _n_entities && !loose; i++) loose = _view[i].cx == Grid_Loose;
  if (!_index_on || loose) {
    GameLib_BubbleSortEntities();
    if (_index_on) {
      GameLib_IndexesMoved();
      GameLib_SeeAll();  // what each slot holds now
    }
  } else {
    long long budget = 8LL * _n_entities + 1024;
    int moved = 0;
    for (int i = 1; i < _n_entities; i++) {
      if (!_view[i].moved && !_view[i - 1].moved) continue;
      Entity* cur = _entity[i];
      if (!GameLib_DrawsAfter(_entity[i - 1], cur)) continue;
      // The slots before i are in order: find the first that draws after cur.
      int lo = 0, hi = i - 1;
      while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (GameLib_DrawsAfter(_entity[mid], cur)) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      budget -= i - lo;
      moved = 1;
      if (budget < 0) {
        GameLib_MergeSortEntities();
        GameLib_IndexesMoved();
        GameLib_SeeAll();  // what each slot holds now
        break;
      }
      GameLib_MoveSlotDown(i, lo);
    }
    if (moved) GameLib_IndexesMoved();
  }
  for (int i = 0; _index_on && i < _n_entities; i++) _view[i].moved = 0;
}

static void GameLib_MarkFromWalk(Entity* o) {
  for (size_t k = 0; k < _walk_marks.size(); k += 4) {
    const float* m = &_walk_marks[k];
    if (m[0] <= o->pos[0] && o->pos[0] <= m[2] && m[1] <= o->pos[1] && o->pos[1] <= m[3]) {
      o->flags |= EntityFlag_UpdateLight;
      return;
    }
  }
}

int GameLib_ProcLoop() {
  long long time;

  // Behaviours. Entities added here are processed later in the same walk.
  time = Time_GetTime();
  _step_clock = _next_clock_set ? _next_clock : time - _clock_offset;
  _next_clock_set = 0;
  GameLib_BeginEntityWalk();
  // The walk looks at every slot before and after its behaviour: whatever was
  // moved by hand since the last step is seen where it is, and the bounds are
  // made afresh.
  int trusted =
      _index_on && _view_kept && (_stepped_in_game_loop || _trust_steps) && _trusted_run < 59;
  _trusted_run = trusted ? _trusted_run + 1 : 0;
  if (_index_on) {
    if (!trusted) _bound_vel = _bound_rad = _bound_over = _bound_light = 0.0f;
    _index_current = 1;
    _in_process_walk = 1;
    _walk_marks.clear();
  }
  if (_gameproc) _gameproc();
  for (int i = 0; i < _n_entities; i++) {
    // An idle slot's process would only clear a moved flag it does not have.
    if (trusted && _view[i].idle) continue;
    GameLib_Prefetch(i + 16);
    if (!_entity[i]) continue;
    if (_index_on && !trusted && (GameLib_Seen(i) & Seen_Cell) && !_walk_marks.empty()) {
      GameLib_MarkFromWalk(_entity[i]);
    }
    Entity* e = _entity[i];
    int behaves = e->proc != nullptr;
    Entity_Process(e, _ft);
    if (_index_on && i < _n_entities && _entity[i]) {
      // Without a behaviour only the moved flag changed, which Seen need not look at.
      if (behaves) GameLib_Seen(i);
      e = _entity[i];
      _view[i].still = (unsigned char)GameLib_StaysStill(e);
      _view[i].idle = !e->proc && !(e->flags & EntityFlag_Moved);
    }
  }
  _in_process_walk = 0;
  GameLib_Compactate();
  t_proc += Time_GetTime() - time;

  // Collisions: repeat while anything collided, ten passes at most; bodies still
  // colliding after the tenth are stopped outright.
  time = Time_GetTime();
  GameLib_BeginEntityWalk();
  int count = 0;
  int repeat;
  do {
    repeat = GameLib_PairPass(EntityFlag_Collision, GameLib_VisitCollide);
    count++;
  } while (repeat && count <= 9);
  if (count == 10) GameLib_PairPass(EntityFlag_Collision, GameLib_VisitSettle);
  GameLib_Compactate();
  t_col += Time_GetTime() - time;

  // Overlap triggers, one pass.
  time = Time_GetTime();
  GameLib_BeginEntityWalk();
  GameLib_PairPass(EntityFlag_Overlap, GameLib_VisitOverlap);
  GameLib_Compactate();
  t_over += Time_GetTime() - time;

  // The list has just been compacted, so every slot is listed: only pointers move.
  GameLib_SortEntities();

  // Movement, friction and the light marks of whatever moved; then the game,
  // which may rebuild the whole level from here.
  time = Time_GetTime();
  GameLib_BeginEntityWalk();
  for (int i = 0; i < _n_entities; i++) {
    // What has no behaviour, motion or animation would come out as it went in.
    if (_index_on && _view[i].still) continue;
    if (i + 16 < _n_entities && !(_index_on && _view[i + 16].still)) GameLib_Prefetch(i + 16);
    Entity_PostProcess(_entity[i], _ft);
    // A postproc that empties the list leaves slot i beyond the end.
    if (i >= _n_entities) continue;
    if (_index_on) GameLib_Seen(i);
    if (_entity[i]->flags & EntityFlag_Moved) GameLib_EntityUpdateLight(_entity[i]);
  }
  if (_gamepostproc) _gamepostproc();
  GameLib_Compactate();
  _index_current = 0;
  _stepped_in_game_loop = _in_game_loop;
  _view_kept = _index_on;
  t_postproc += Time_GetTime() - time;

  fproc_count++;
  return _running;
}

// ---- Drawing and camera ----

// View: top-left corner in world pixels (y down) and size in pixels.
static int _game_pos[2] = {0, 0};
static int _game_size[2] = {0, 0};

// Recomputes e's tint from the light sources in list order: with the index,
// only those whose reach may take in e, as the others add nothing.
static void GameLib_Relight(Entity* e) {
  if (!_index_on || (e->flags & EntityFlag_Light)) {
    Entity_Iluminate(e, _entity, _n_entities);
    return;
  }
  static std::vector<int> near;
  static std::vector<Entity*> lights;
  float r = _bound_light;
  r += GameLib_Margin(e->pos[0], e->pos[1], r);
  GameLib_IndexQuery(&_index_light, e->pos[0] - r, e->pos[1] - r, e->pos[0] + r, e->pos[1] + r,
                     &near);
  for (int s = _index_light.n_built; s < _n_entities; s++) near.push_back(s);
  lights.clear();
  for (int s : near) {
    if (_entity[s]) lights.push_back(_entity[s]);
  }
  Entity_Iluminate(e, lights.data(), (int)lights.size());
}

void GameLib_DrawLoop() {
  long long time = Time_GetTime();

  Draw_Clean(0, 0, 0);
  GameLib_BeginEntityWalk();
  static std::vector<int> seen;
  int nb = 0;
  if (_index_on) {
    // Whatever was moved by hand since the step is seen where it is now.
    if (_stepped_in_game_loop) {
      _index_current = 1;
    } else {
      GameLib_SeeAll();
    }
    GameLib_IndexEnsure(&_index_all);
    GameLib_IndexEnsure(&_index_light);
    nb = _index_all.n_built;
    int gx = _game_pos[0], gy = _game_pos[1];
    GameLib_IndexQuery(&_index_all, (float)(gx - 128), (float)(gy - 128),
                       (float)(gx + _game_size[0] + 128), (float)(gy + _game_size[1] + 128), &seen);
  }
  size_t k = 0;
  for (int i = 0; i < _n_entities; i++) {
    if (_index_on) {
      // The index's slots near the view, then every slot appended since its build.
      if (k < seen.size()) {
        i = seen[k++];
      } else if (i < nb) {
        i = nb;
        if (i >= _n_entities) break;
      }
    }
    Entity* e = _entity[i];
    int gx = _game_pos[0], gy = _game_pos[1];
    int w = _game_size[0], h = _game_size[1];

    // By position only: the margin lets images reaching 128 px from their anchor in.
    if (e->pos[0] < gx - 128 || e->pos[0] > gx + w + 128 || e->pos[1] < gy - 128 ||
        e->pos[1] > gy + h + 128) {
      continue;
    }
    // Lazy lighting: only what is about to be drawn is relit; the rest keeps its mark.
    if (e->flags & EntityFlag_UpdateLight) {
      GameLib_Relight(e);
      e->flags &= ~EntityFlag_UpdateLight;
    }
    Entity_Draw(e, -gx, -gy);
  }
  _index_current = 0;
  if (_gamedraw) _gamedraw();
  GameLib_Compactate();

  t_draw += Time_GetTime() - time;
  fdraw_count++;
}

void GameLib_GetPos(int* pos) {
  pos[0] = _game_pos[0];
  pos[1] = _game_pos[1];
}

void GameLib_SetPos(int* pos) {
  _game_pos[0] = pos[0];
  _game_pos[1] = pos[1];
}

void GameLib_GetSize(int* size) {
  size[0] = _game_size[0];
  size[1] = _game_size[1];
}

void GameLib_SetSize(int* size) {
  _game_size[0] = size[0];
  _game_size[1] = size[1];
}

// ---- Positional sound ----

// The listener stands at the centre of the view with an ear a tenth of the
// hearing radius to each side; each ear's gain falls linearly to 0 at the
// radius, 1.2 times half the longer side of the view.
static int _silent = 0;

void GameLib_SetSilent(int on) {
  _silent = on ? 1 : 0;
}

void GameLib_PlaySound(AudioSnd snd, int x, int y) {
  if (_silent) return;
  int cx = _game_pos[0] + _game_size[0] / 2;
  int cy = _game_pos[1] + _game_size[1] / 2;
  int r = _game_size[0] > _game_size[1] ? _game_size[0] / 2 : _game_size[1] / 2;
  r = (int)(r * 1.2f);  // 1.2f is a little above 1.2: 320 gives 384
  int off = r / 10;

  float dx = (float)(x - (cx + off));
  float dy = (float)(y - cy);
  float vright = 1.0f - sqrtf(dx * dx + dy * dy) / r;
  dx = (float)(x - (cx - off));
  float vleft = 1.0f - sqrtf(dx * dx + dy * dy) / r;

  if (vleft < 0) vleft = 0;
  if (vright < 0) vright = 0;
  if (vleft <= 0 && vright <= 0) return;
  Audio_PlaySound(snd, vleft, vright);
}
