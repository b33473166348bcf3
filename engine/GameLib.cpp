// The world: the list of live entities, the fixed-rate world step and game
// loop, the drawing pass and camera, light propagation and positional sound.
// Which entities each walk visits, and the drawing sort, are WorldIndex's.
// Depends on: Entity (records, collisions, tints), WorldIndex, the platform's
// Draw (frame loop, clearing), Input, Time (profiling), Audio (positional
// sound), Sys for memory.
#include "engine/GameLib.h"
#include "engine/GameLib_internal.h"

#include "engine/WorldIndex.h"
#include "platform/Draw.h"
#include "platform/Input.h"
#include "platform/Sys.h"
#include "platform/Time.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The world: everything of this module but the debug flag and the profile.
static struct {
  // The list, walked by index by every pass below. Whenever compactate is
  // clear, every slot below list.n is listed with a non-null pointer. While
  // lock is set, removals change slot states only; additions append.
  WorldIndex_List list;
  int capacity;    // of both arrays; never shrinks
  int lock;        // set while a pass walks the list
  int compactate;  // set when a removal has left a slot for the next compaction
  int first_gap;   // lowest slot a removal has left since the last compaction
  int builds;      // times the list was emptied by GameLib_DelEnts

  // The game loop.
  int running;  // what the step returns: 1 while the game loop goes on
  void (*gameproc)();
  void (*gamepostproc)();
  void (*gamedraw)();
  int ft;                // step length handed to behaviours, whole ms (16 at 60 fps)
  int (*framestep)();    // what the game loop runs for a step; null: GameLib_ProcLoop
  long long step_clock;  // world clock at the start of the running (or last) step, us
  long long next_clock;  // the clock the next step takes, when next_clock_set
  int next_clock_set;
  long long clock_offset;  // the platform's clock less the world's
  int silent;              // no positional sound while the world is replayed
  // Inside the game loop nothing runs between steps and drawing passes but the
  // game's own callbacks, so each may trust what the one before saw.
  int in_game_loop;
  int stepped_in_game_loop;
  int trust_steps;  // the same for steps called on their own

  // The view: top-left corner in world pixels (y down) and size in pixels.
  int pos[2];
  int size[2];
} _world;

[[maybe_unused]] static const int _attached = (WorldIndex_Attach(&_world.list), 1);

// ---- Entity registry ----

// Both arrays grown, doubling from 32, until they hold n slots.
static void GameLib_Grow(int n) {
  if (n <= _world.capacity) return;
  int res = _world.capacity ? _world.capacity : 32;
  while (res < n) res *= 2;
  Entity** ents = (Entity**)Sys_Alloc("GameLib_AddEntity", sizeof(Entity*) * res);
  int* states = (int*)Sys_Alloc("GameLib_AddEntity", sizeof(int) * res);
  if (_world.list.n > 0) {
    memcpy(ents, _world.list.entity, sizeof(Entity*) * _world.list.n);
    memcpy(states, _world.list.state, sizeof(int) * _world.list.n);
  }
  free(_world.list.entity);
  free(_world.list.state);
  _world.list.entity = ents;
  _world.list.state = states;
  _world.capacity = res;
  WorldIndex_Reserve(res);
}

void GameLib_AddEntity(Entity* e) {
  GameLib_Grow(_world.list.n + 1);
  _world.list.entity[_world.list.n] = e;
  _world.list.state[_world.list.n] = EntitySlot_Listed;
  _world.list.n++;
  WorldIndex_Added(_world.list.n - 1);

  GameLib_EntityUpdateLight(e);
}

// Room for what a step may add without allocating: list, index and records.
// Topped up only once a quarter of the margin is left, so that steps after the
// first allocate nothing unless the world keeps growing.
static void GameLib_Reserve() {
  int n = _world.list.n, margin = n / 8 + 64;
  if (_world.capacity < n + margin / 4) GameLib_Grow(n + margin);
  WorldIndex_Reserve(_world.capacity);
  if (Entity_Stock() < margin / 4) Entity_Reserve(margin);
}

int GameLib_UnrefEntity(Entity* e) {
  int i = WorldIndex_Find(e);
  if (i < 0) {
    return -1;
  }
  if (_world.lock) {
    _world.list.state[i] = EntitySlot_Unref;
  } else {
    WorldIndex_Left(i);
    _world.list.entity[i] = nullptr;
    _world.list.state[i] = EntitySlot_Emptied;
  }
  if (!_world.compactate || i < _world.first_gap) _world.first_gap = i;
  _world.compactate = 1;

  // A light leaving the world takes its tint off what it lit.
  GameLib_EntityUpdateLight(e);
  return i;
}

int GameLib_DelEntity(Entity* e) {
  int i = GameLib_UnrefEntity(e);
  if (i == -1) {
    return 0;
  }
  if (_world.lock) {
    _world.list.state[i] = EntitySlot_Removed;
  } else {
    Entity_Destroy(e);
  }
  return 1;
}

void GameLib_Compactate() {
  if (!_world.compactate) {
    return;
  }
  // Every slot below the first gap stays where it is.
  Entity** ent = _world.list.entity;
  int* state = _world.list.state;
  int j = _world.first_gap;
  for (int i = j; i < _world.list.n; i++) {
    if (!ent[i]) continue;
    if (state[i] == EntitySlot_Unref || state[i] == EntitySlot_Removed) {
      WorldIndex_Left(i);
      if (state[i] == EntitySlot_Removed) Entity_Destroy(ent[i]);
      continue;
    }
    if (i > j) {
      ent[j] = ent[i];
      state[j] = state[i];
      WorldIndex_Moved(i, j);
    }
    j++;
  }
  _world.list.n = j;
  _world.compactate = 0;
  _world.lock = 0;
}

void GameLib_DelEnts() {
  for (int i = 0; i < _world.list.n; i++) {
    if (_world.list.entity[i]) {
      Entity_Destroy(_world.list.entity[i]);
    }
  }
  _world.list.n = 0;
  _world.first_gap = 0;
  _world.builds++;
  WorldIndex_Cleared();
}

int GameLib_Builds() {
  return _world.builds;
}

void GameLib_GetListState(int* locked, int* pending) {
  *locked = _world.lock;
  *pending = _world.compactate;
}

void GameLib_ReplaceList(Entity* const* ents, const int* states, int n, int locked, int pending) {
  GameLib_Grow(n);
  memcpy(_world.list.entity, ents, sizeof(Entity*) * n);
  memcpy(_world.list.state, states, sizeof(int) * n);
  _world.list.n = n;
  _world.lock = locked;
  _world.compactate = pending;
  _world.first_gap = 0;
  // Nothing the index knew holds: it is made again from the list as it is now.
  WorldIndex_Rebuild();
  _world.stepped_in_game_loop = 0;
}

void GameLib_ForEachEnt(int (*func)(Entity* e)) {
  WorldIndex_HandedOut();
  // list.n is re-read: entities that func adds are visited in their turn.
  for (int i = 0; i < _world.list.n; i++) {
    if (!_world.list.entity[i]) {
      continue;
    }
    if (!func(_world.list.entity[i])) {
      break;
    }
  }
}

void GameLib_BeginEntityWalk() {
  GameLib_Compactate();
  _world.lock = 1;
}

void GameLib_EntityChanged(Entity* e) {
  WorldIndex_Changed(e);
}

int GameLib_NumEntities() {
  return _world.list.n;
}
int GameLib_EntityCapacity() {
  return _world.capacity;
}
Entity* GameLib_GetEntity(int i) {
  if (i < 0 || i >= _world.list.n) return nullptr;
  WorldIndex_HandedOut();
  return _world.list.entity[i];
}
void GameLib_ReadList(Entity* const** ents, const int** states, int* n) {
  *ents = _world.list.entity;
  *states = _world.list.state;
  *n = _world.list.n;
}
int GameLib_EntityState(int i) {
  return (i >= 0 && i < _world.list.n) ? _world.list.state[i] : EntitySlot_Emptied;
}
int GameLib_EntitiesLocked() {
  return _world.lock;
}
int GameLib_EntitiesPending() {
  return _world.compactate;
}

void GameLib_SetSpatialIndex(int on) {
  WorldIndex_UseGrid(on);
}

void GameLib_SetTrustSteps(int on) {
  _world.trust_steps = on ? 1 : 0;
}

void GameLib_SetIndexSlack(float px) {
  WorldIndex_SetSlack(px);
}

void GameLib_RebuildIndex() {
  WorldIndex_Rebuild();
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
  Entity** near;
  int n = WorldIndex_Near(0, min[0], min[1], max[0], max[1], &near);
  for (int i = 0; i < n; i++) {
    Entity* o = near[i];
    if (o && min[0] <= o->pos[0] && o->pos[0] <= max[0] && min[1] <= o->pos[1] &&
        o->pos[1] <= max[1]) {
      o->flags |= EntityFlag_UpdateLight;
    }
  }
}

void GameLib_EntitySetLight(Entity* e, float r, float g, float b, float rad) {
  if (e->flags & EntityFlag_Light) {
    // Mark with the old reach and the new, so a shrinking light untints what it leaves.
    GameLib_EntityUpdateLight(e);
    Entity_SetLight(e, r, g, b, rad);
    WorldIndex_Changed(e);
    GameLib_EntityUpdateLight(e);
  } else {
    Entity_SetLight(e, r, g, b, rad);
    e->flags |= EntityFlag_UpdateLight;
  }
}

void GameLib_Iluminate() {
  for (int i = 0; i < _world.list.n; i++) {
    if (_world.list.entity[i]) {
      Entity_Iluminate(_world.list.entity[i], _world.list.entity, _world.list.n);
    }
  }
}

void GameLib_UpdateIlumination() {
  for (int i = 0; i < _world.list.n; i++) {
    Entity* e = _world.list.entity[i];
    if (e && (e->flags & EntityFlag_UpdateLight)) {
      Entity_Iluminate(e, _world.list.entity, _world.list.n);
      e->flags &= ~EntityFlag_UpdateLight;
    }
  }
}

// ---- World step and game loop ----

int gamelib_debug = 0;

long long t_proc = 0, t_col = 0, t_over = 0, t_postproc = 0, t_draw = 0;
int fproc_count = 0, fdraw_count = 0;

int GameLib_Init(int w, int h, const char* title, int fps) {
  if (!Draw_Init(w, h, title, fps)) return 0;
  if (!Input_Init()) return 0;
  Audio_Init();  // without audio the game runs silent
  int size[2] = {w, h};
  int pos[2] = {0, 0};
  GameLib_SetSize(size);
  GameLib_SetPos(pos);
  // Truncated: entity time runs 16 ms per step while the frame loop's step is 16666 us.
  _world.ft = 1000 / fps;
  return 1;
}

void GameLib_SetFrameStep(int (*step)()) {
  _world.framestep = step;
}

// Average of an accumulated span; 0 for a loop that ended before its first count.
static long long GameLib_Average(long long total, int count) {
  return count > 0 ? total / count : 0;
}

// One step of the game loop: Escape, just pressed, ends it before the world
// steps, as a window close does.
static int GameLib_LoopStep() {
  if (Input_GetKey(InputKey_Escape) == InputKey_Pressed) return 0;
  return _world.framestep ? _world.framestep() : GameLib_ProcLoop();
}

void GameLib_Loop(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)()) {
  _world.running = 1;
  _world.gameproc = gameproc;
  _world.gamepostproc = gamepostproc;
  _world.gamedraw = gamedraw;
  t_proc = t_col = t_over = t_postproc = t_draw = 0;
  fproc_count = fdraw_count = 0;

  _world.in_game_loop = 1;
  _world.stepped_in_game_loop = 0;
  Draw_Loop(GameLib_LoopStep, GameLib_DrawLoop);
  _world.in_game_loop = _world.stepped_in_game_loop = 0;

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
  _world.running = 0;
}

long long GameLib_StepClock() {
  return _world.step_clock;
}

long long GameLib_WorldClock() {
  return Time_GetTime() - _world.clock_offset;
}

void GameLib_SetWorldClock(long long us) {
  _world.clock_offset = Time_GetTime() - us;
}

void GameLib_SetStepClock(long long us) {
  _world.next_clock = us;
  _world.next_clock_set = 1;
}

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

int GameLib_ProcLoop() {
  long long time;

  // Behaviours. Entities added here are processed later in the same walk.
  time = Time_GetTime();
  _world.step_clock = _world.next_clock_set ? _world.next_clock : time - _world.clock_offset;
  _world.next_clock_set = 0;
  GameLib_BeginEntityWalk();
  GameLib_Reserve();
  WorldIndex_BeginStep(_world.stepped_in_game_loop || _world.trust_steps);
  if (_world.gameproc) _world.gameproc();
  for (int i = WorldIndex_NextToProcess(-1); i < _world.list.n; i = WorldIndex_NextToProcess(i)) {
    if (!_world.list.entity[i]) continue;
    Entity_Process(_world.list.entity[i], _world.ft);
    WorldIndex_AfterBehaviour(i);
  }
  GameLib_Compactate();
  t_proc += Time_GetTime() - time;

  // Collisions: repeat while anything collided, ten passes at most; bodies still
  // colliding after the tenth are stopped outright.
  time = Time_GetTime();
  GameLib_BeginEntityWalk();
  int count = 0;
  int repeat;
  do {
    repeat = WorldIndex_PairPass(EntityFlag_Collision, GameLib_VisitCollide);
    count++;
  } while (repeat && count <= 9);
  if (count == 10) WorldIndex_PairPass(EntityFlag_Collision, GameLib_VisitSettle);
  GameLib_Compactate();
  t_col += Time_GetTime() - time;

  // Overlap triggers, one pass.
  time = Time_GetTime();
  GameLib_BeginEntityWalk();
  WorldIndex_PairPass(EntityFlag_Overlap, GameLib_VisitOverlap);
  GameLib_Compactate();
  t_over += Time_GetTime() - time;

  // The drawing order. The list has just been compacted, so every slot is
  // listed: only pointers move.
  WorldIndex_Sort();

  // Movement, friction and the light marks of whatever moved; then the game,
  // which may rebuild the whole level from here.
  time = Time_GetTime();
  GameLib_BeginEntityWalk();
  for (int i = WorldIndex_NextToMove(-1); i < _world.list.n; i = WorldIndex_NextToMove(i)) {
    if (!_world.list.entity[i]) continue;
    Entity_PostProcess(_world.list.entity[i], _world.ft);
    // A postproc that empties the list leaves slot i beyond the end.
    if (i >= _world.list.n) continue;
    WorldIndex_AfterMove(i);
    Entity* e = _world.list.entity[i];
    if (e->flags & EntityFlag_Moved) GameLib_EntityUpdateLight(e);
  }
  if (_world.gamepostproc) _world.gamepostproc();
  GameLib_Compactate();
  WorldIndex_EndStep();
  _world.stepped_in_game_loop = _world.in_game_loop;
  t_postproc += Time_GetTime() - time;

  fproc_count++;
  return _world.running;
}

// ---- Drawing and camera ----

// Recomputes e's tint from the light sources in list order: only those whose
// reach may take in e, as the others add nothing.
static void GameLib_Relight(Entity* e) {
  float r = WorldIndex_LightReach();
  r += 1.0f + 1e-5f * (fabsf(e->pos[0]) + fabsf(e->pos[1]) + fabsf(r));  // rounding
  Entity** lights;
  int n = WorldIndex_Near(EntityFlag_Light, e->pos[0] - r, e->pos[1] - r, e->pos[0] + r,
                          e->pos[1] + r, &lights);
  Entity_Iluminate(e, lights, n);
}

void GameLib_DrawLoop() {
  long long time = Time_GetTime();

  Draw_Clean(0, 0, 0);
  GameLib_BeginEntityWalk();
  int gx = _world.pos[0], gy = _world.pos[1];
  int w = _world.size[0], h = _world.size[1];
  WorldIndex_BeginView((float)(gx - 128), (float)(gy - 128), (float)(gx + w + 128),
                       (float)(gy + h + 128), _world.stepped_in_game_loop);
  for (int i = WorldIndex_NextInView(-1); i < _world.list.n; i = WorldIndex_NextInView(i)) {
    Entity* e = _world.list.entity[i];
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
  WorldIndex_EndView();
  if (_world.gamedraw) _world.gamedraw();
  GameLib_Compactate();

  t_draw += Time_GetTime() - time;
  fdraw_count++;
}

void GameLib_GetPos(int* pos) {
  pos[0] = _world.pos[0];
  pos[1] = _world.pos[1];
}

void GameLib_SetPos(int* pos) {
  _world.pos[0] = pos[0];
  _world.pos[1] = pos[1];
}

void GameLib_GetSize(int* size) {
  size[0] = _world.size[0];
  size[1] = _world.size[1];
}

void GameLib_SetSize(int* size) {
  _world.size[0] = size[0];
  _world.size[1] = size[1];
}

// ---- Positional sound ----

// The listener stands at the centre of the view with an ear a tenth of the
// hearing radius to each side; each ear's gain falls linearly to 0 at the
// radius, 1.2 times half the longer side of the view.
void GameLib_SetSilent(int on) {
  _world.silent = on ? 1 : 0;
}

void GameLib_PlaySound(AudioSnd snd, int x, int y) {
  if (_world.silent) return;
  int cx = _world.pos[0] + _world.size[0] / 2;
  int cy = _world.pos[1] + _world.size[1] / 2;
  int r = _world.size[0] > _world.size[1] ? _world.size[0] / 2 : _world.size[1] / 2;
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
