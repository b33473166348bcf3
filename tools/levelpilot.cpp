// levelcheck's pilot: holds the keys that take the player along a cell route
// in the real world step, closing the loop on the player's and the barrels'
// positions every step, and keeps what it held as a recording.
// Depends on: tools/levelcheck (stepping the world), tools/levelsolve (the
// route), engine/GameLib (the world's list), game/GameEnts (kinds),
// game/main_progress, platform/Input (key bits).
#include "tools/levelpilot.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "engine/GameLib.h"
#include "game/GameEnts.h"
#include "game/main.h"
#include "game/main_progress.h"
#include "platform/Input.h"

constexpr float kCell = 32.0f;
constexpr float kLineUp = 1.0f;            // how far off a cell's centre line a push may start, px
constexpr float kOffRow = 6.0f;            // a barrel further off its row than this has slid
constexpr int kStepBudget = 60 * 60 * 10;  // ten minutes of play at most

static const int kKey[4] = {1 << InputKey_Up, 1 << InputKey_Down, 1 << InputKey_Left,
                            1 << InputKey_Right};

struct LevelPilot {
  const LevelSolve_Model* m;
  LevelCheck_Result r;
  std::vector<LevelCheck_Run>* runs;
  std::string why;
  int steps = 0;

  // One world step holding `keys`; 0 when play has stopped (or ran too long).
  int Step(int keys) {
    if (!runs->empty() && runs->back().keys == keys) {
      runs->back().steps++;
    } else {
      runs->push_back({keys, 1});
    }
    LevelCheck_Step(keys, &r);
    if (++steps > kStepBudget) {
      why = "the pilot ran out of time";
      return 0;
    }
    return game_level_reset == GameLevelReset_Playing;
  }
  static float Centre(int c) { return c * kCell + kCell / 2; }
  void CellCentre(int cell, float* x, float* y) const {
    int i = 0, j = 0;
    LevelSolve_CellXY(*m, cell, &i, &j);
    *x = Centre(i);
    *y = Centre(j);
  }
};

// The distance a body still slides with velocity v along its way and no key
// held: it moves by v, then loses 0.5 px per step, stopping below 0.5.
static float LevelPilot_Slide(float v) {
  float d = 0.0f;
  while (v > 0.0f) {
    d += v;
    v = 0.5f > v ? 0.0f : v - 0.5f;
  }
  return d;
}

// Brings the player to rest with its coordinate `axis` (0 x, 1 y) at
// `target`, give or take `tol`, holding one key at a time. 0 when play stopped.
static int LevelPilot_MoveAxis(LevelPilot* p, int axis, float target, float tol) {
  for (;;) {
    Entity* e = LevelCheck_Player();
    if (!e) return 0;
    float r = target - e->pos[axis], v = e->vel[axis];
    if (fabsf(r) <= tol && fabsf(v) < 0.01f) return 1;
    int toward = r > 0 ? 1 : -1;
    float vt = v * toward;
    int key = axis == 0 ? (toward > 0 ? kKey[3] : kKey[2]) : (toward > 0 ? kKey[1] : kKey[0]);
    int hold = 0;
    if (fabsf(r) > tol) {
      if (vt < 0) {
        hold = 1;
      } else {
        float v1 = fminf(vt + 1.0f, 3.0f);
        hold = v1 + LevelPilot_Slide(v1 - 0.5f) <= fabsf(r) + tol;
      }
    }
    if (!p->Step(hold ? key : 0)) return 0;
  }
}

// The barrel nearest (x, y) within `within` px, or null.
static Entity* LevelPilot_BarrelNear(float x, float y, float within) {
  Entity* best = nullptr;
  float best_d = within;
  for (int k = 0; k < GameLib_NumEntities(); k++) {
    Entity* e = GameLib_GetEntity(k);
    if (!e || e->type != Ent_Barrel || GameLib_EntityState(k) != EntitySlot_Listed) continue;
    float d = fmaxf(fabsf(e->pos[0] - x), fabsf(e->pos[1] - y));
    if (d < best_d) {
      best_d = d;
      best = e;
    }
  }
  return best;
}

int LevelPilot_Drive(int level, int point, const LevelSolve_Model& m,
                     const LevelSolve_Result& route, std::vector<LevelCheck_Run>* runs,
                     std::string* why) {
  LevelPilot p;
  p.m = &m;
  p.runs = runs;
  runs->clear();
  if (!LevelCheck_Start(level, point, LevelCheck_DefaultSeed, &p.r)) {
    *why = "the level or its save point cannot be built";
    return 0;
  }
  const int W = m.w + 2;
  const int step[4] = {-W, W, -1, 1};
  int cell = m.start;
  const std::string& path = route.path;
  size_t k = 0;
  int playing = 1;
  while (playing && k < path.size()) {
    // One leg: the same letter over and over.
    char c = path[k];
    size_t n = 1;
    while (k + n < path.size() && path[k + n] == c) n++;
    int push = c >= 'A' && c <= 'Z';
    int dir = (int)(strchr("udlr", push ? c - 'A' + 'a' : c) - "udlr");
    int axis = dir >= 2 ? 0 : 1, other = 1 - axis;
    float cx = 0, cy = 0;
    p.CellCentre(cell, &cx, &cy);
    float here[2] = {cx, cy};
    // Line up on the cell's centre across the way, and along it too before a push.
    playing = LevelPilot_MoveAxis(&p, other, here[other], kLineUp);
    if (playing && push) playing = LevelPilot_MoveAxis(&p, axis, here[axis], kLineUp);
    if (!playing) break;
    int end = cell + (int)n * step[dir];
    float ex = 0, ey = 0;
    p.CellCentre(end, &ex, &ey);
    float goal[2] = {ex, ey};
    if (!push) {
      playing = LevelPilot_MoveAxis(&p, axis, goal[axis], 2.0f);
    } else {
      float bx = 0, by = 0;
      p.CellCentre(cell + step[dir], &bx, &by);
      Entity* b = LevelPilot_BarrelNear(bx, by, kCell / 2);
      if (!b) {
        p.why = "no barrel at " + LevelSolve_Where(m, cell + step[dir]) + " to push " +
                LevelSolve_DirName(dir);
        playing = 0;
        break;
      }
      // The barrel ends one cell past where the player stops, unless it
      // falls into a pit or burns on the way.
      float bgoal = goal[axis] + (dir == 1 || dir == 3 ? kCell : -kCell);
      float sign = dir == 1 || dir == 3 ? 1.0f : -1.0f;
      float last[2] = {b->pos[0], b->pos[1]};
      for (;;) {
        b = LevelPilot_BarrelNear(last[0], last[1], 4.0f);
        if (!b) break;  // filled a pit or burnt
        last[0] = b->pos[0];
        last[1] = b->pos[1];
        if (fabsf(b->pos[other] - here[other]) > kOffRow) {
          char buf[160];
          snprintf(buf, sizeof(buf),
                   "the barrel pushed %s from %s slid off its %s: it is %.1f px off at (%.0f, "
                   "%.0f)",
                   LevelSolve_DirName(dir), LevelSolve_Where(m, cell + step[dir]).c_str(),
                   axis == 0 ? "row" : "column", b->pos[other] - here[other], b->pos[0], b->pos[1]);
          p.why = buf;
          playing = 0;
          break;
        }
        float left = (bgoal - b->pos[axis]) * sign;
        if (left <= fabsf(b->vel[axis])) break;
        if (!p.Step(kKey[dir])) {
          playing = 0;
          break;
        }
      }
      // Let everything come to rest.
      for (int s = 0; s < 30 && playing; s++) {
        Entity* e = LevelCheck_Player();
        if (e && fabsf(e->vel[0]) < 0.01f && fabsf(e->vel[1]) < 0.01f) break;
        playing = p.Step(0);
      }
    }
    cell = end;
    k += n;
  }
  // A last walk onto the exit may need a step more to be counted.
  for (int s = 0; s < 30 && game_level_reset == GameLevelReset_Playing && p.why.empty(); s++) {
    p.Step(0);
  }
  LevelCheck_Finish(&p.r);
  if (p.r.completed) return 1;
  if (p.why.empty()) p.why = LevelCheck_Describe("the pilot", p.r);
  *why = p.why;
  return 0;
}
