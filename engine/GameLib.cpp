// The world: the list of live entities, the fixed-rate world step and game
// loop, the drawing pass and camera, light propagation and positional sound.
// Depends on: Entity (records, collisions, tints), the platform's Draw (frame
// loop, clearing), Input, Time (profiling), Audio (positional sound), Sys for memory.
#include "engine/GameLib.h"
#include "engine/GameLib_internal.h"

#include "platform/Draw.h"
#include "platform/Input.h"
#include "platform/Sys.h"
#include "platform/Time.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

void GameLib_AddEntity(Entity* e) {
  if (_n_entities >= _n_entities_res) {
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
  }
  _entity[_n_entities] = e;
  _entity_flag[_n_entities] = EntitySlot_Listed;
  _n_entities++;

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
    }
    j++;
  }
  _n_entities = j;
  _entities_compactate = 0;
  _entities_lock = 0;
}

void GameLib_DelEnts() {
  for (int i = 0; i < _n_entities; i++) {
    if (_entity[i]) {
      Entity_Destroy(_entity[i]);
    }
  }
  _n_entities = 0;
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
  for (int i = 0; i < _n_entities; i++) {
    Entity* o = _entity[i];
    if (!o) {
      continue;
    }
    if (min[0] <= o->pos[0] && o->pos[0] <= max[0] && min[1] <= o->pos[1] && o->pos[1] <= max[1]) {
      o->flags |= EntityFlag_UpdateLight;
    }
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
static int _ft = 0;  // step length handed to behaviours, whole ms (16 at 60 fps)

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

// Average of an accumulated span; 0 for a loop that ended before its first count.
static long long GameLib_Average(long long total, int count) {
  return count > 0 ? total / count : 0;
}

void GameLib_Loop(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)()) {
  _running = 1;
  _gameproc = gameproc;
  _gamepostproc = gamepostproc;
  _gamedraw = gamedraw;
  t_proc = t_col = t_over = t_postproc = t_draw = 0;
  fproc_count = fdraw_count = 0;

  Draw_Loop(GameLib_ProcLoop, GameLib_DrawLoop);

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

// One walk over all ordered pairs of colliding entities. settle: stop both bodies
// of every pair that still collides. Returns 1 if any pair collided.
static int GameLib_CollisionPass(int settle) {
  int repeat = 0;
  // Both bounds are re-read: a collision callback may append entities.
  for (int i = 0; i < _n_entities; i++) {
    Entity* a = _entity[i];
    if (!(a->flags & EntityFlag_Collision)) continue;
    if (a->mass < 0.0f) continue;  // static obstacles are only ever the second of a pair
    for (int j = 0; j < _n_entities; j++) {
      // What a callback removed has left the world: it meets nothing more
      // in this pass (an arrow hits once, a dead player pushes nothing).
      if (_entity_flag[i] != EntitySlot_Listed) break;
      Entity* b = _entity[j];
      if (_entity_flag[j] != EntitySlot_Listed) continue;
      if (!(b->flags & EntityFlag_Collision)) continue;
      if (j == i) continue;
      if (Entity_Collide(a, b)) {
        repeat = 1;
        if (settle) {
          vec2_set(a->vel, 0.0f, 0.0f);
          vec2_set(b->vel, 0.0f, 0.0f);
        }
      }
    }
  }
  return repeat;
}

// Back to front: ascending zorder, then ascending y; equal keys keep their order.
// Each sweep stops at the previous sweep's last swap, so a sorted list costs one sweep.
static void GameLib_SortEntities() {
  int n = _n_entities;
  while (n > 0) {
    int last = 0;
    for (int i = 1; i < n; i++) {
      Entity* prev = _entity[i - 1];
      Entity* cur = _entity[i];
      if (prev->zorder > cur->zorder ||
          (prev->zorder == cur->zorder && prev->pos[1] > cur->pos[1])) {
        _entity[i - 1] = cur;
        _entity[i] = prev;
        last = i;
      }
    }
    n = last;
  }
}

int GameLib_ProcLoop() {
  long long time;

  // Behaviours. Entities added here are processed later in the same walk.
  time = Time_GetTime();
  GameLib_BeginEntityWalk();
  if (_gameproc) _gameproc();
  for (int i = 0; i < _n_entities; i++) {
    if (_entity[i]) Entity_Process(_entity[i], _ft);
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
    repeat = GameLib_CollisionPass(0);
    count++;
  } while (repeat && count <= 9);
  if (count == 10) GameLib_CollisionPass(1);
  GameLib_Compactate();
  t_col += Time_GetTime() - time;

  // Overlap triggers, one pass.
  time = Time_GetTime();
  GameLib_BeginEntityWalk();
  for (int i = 0; i < _n_entities; i++) {
    Entity* a = _entity[i];
    if (!(a->flags & EntityFlag_Overlap)) continue;
    if (a->mass < 0.0f) continue;
    for (int j = 0; j < _n_entities; j++) {
      // Likewise removed entities trigger nothing more: one barrel fills one
      // pit, a player dies once.
      if (_entity_flag[i] != EntitySlot_Listed) break;
      Entity* b = _entity[j];
      if (_entity_flag[j] != EntitySlot_Listed) continue;
      if (!(b->flags & EntityFlag_Overlap)) continue;
      if (j == i) continue;
      Entity_Overlaps(a, b);
    }
  }
  GameLib_Compactate();
  t_over += Time_GetTime() - time;

  // The list has just been compacted, so every slot is listed: only pointers move.
  GameLib_SortEntities();

  // Movement, friction and the light marks of whatever moved; then the game,
  // which may rebuild the whole level from here.
  time = Time_GetTime();
  GameLib_BeginEntityWalk();
  for (int i = 0; i < _n_entities; i++) {
    Entity_PostProcess(_entity[i], _ft);
    // A postproc that empties the list leaves slot i beyond the end.
    if (i < _n_entities && (_entity[i]->flags & EntityFlag_Moved)) {
      GameLib_EntityUpdateLight(_entity[i]);
    }
  }
  if (_gamepostproc) _gamepostproc();
  GameLib_Compactate();
  t_postproc += Time_GetTime() - time;

  fproc_count++;
  return _running;
}

// ---- Drawing and camera ----

// View: top-left corner in world pixels (y down) and size in pixels.
static int _game_pos[2] = {0, 0};
static int _game_size[2] = {0, 0};

void GameLib_DrawLoop() {
  long long time = Time_GetTime();

  Draw_Clean(0, 0, 0);
  GameLib_BeginEntityWalk();
  for (int i = 0; i < _n_entities; i++) {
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
      Entity_Iluminate(e, _entity, _n_entities);
      e->flags &= ~EntityFlag_UpdateLight;
    }
    Entity_Draw(e, -gx, -gy);
  }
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
void GameLib_PlaySound(AudioSnd snd, int x, int y) {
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
