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

#include <algorithm>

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

// ---------------------------------------------------------------- arrows

// A leg of the route: `n` moves the same way from `from`, walking or pushing.
struct LevelPilot_Leg {
  int from, dir, n, push;
};

static std::vector<LevelPilot_Leg> LevelPilot_Legs(const LevelSolve_Model& m,
                                                   const std::string& path) {
  std::vector<LevelPilot_Leg> legs;
  const int W = m.w + 2;
  const int step[4] = {-W, W, -1, 1};
  std::vector<char> lane(m.kind.size(), 0);
  for (const LevelSolve_Lane& l : m.lanes)
    for (int c : l.cells) lane[c] = 1;
  int cell = m.start;
  for (size_t k = 0; k < path.size();) {
    char c = path[k];
    int push = c >= 'A' && c <= 'Z';
    int dir = (int)(strchr("udlr", push ? c - 'A' + 'a' : c) - "udlr");
    // A walk stops on the last cell out of the lanes before it enters one,
    // so that it can wait there for the arrows.
    int n = 1;
    while (k + n < path.size() && path[k + n] == c &&
           (push || lane[cell + n * step[dir]] || !lane[cell + (n + 1) * step[dir]]))
      n++;
    legs.push_back({cell, dir, n, push});
    cell += n * step[dir];
    k += n;
  }
  return legs;
}

// The entity of kind `type` nearest the centre of `cell`, within `within` px.
static Entity* LevelPilot_EntityAt(const LevelPilot& p, int cell, int type, float within) {
  float x = 0, y = 0;
  p.CellCentre(cell, &x, &y);
  Entity* best = nullptr;
  for (int k = 0; k < GameLib_NumEntities(); k++) {
    Entity* e = GameLib_GetEntity(k);
    if (!e || e->type != type || GameLib_EntityState(k) != EntitySlot_Listed) continue;
    float d = fmaxf(fabsf(e->pos[0] - x), fabsf(e->pos[1] - y));
    if (d < within) {
      within = d;
      best = e;
    }
  }
  return best;
}

// Whether an arrow of lane `lane` may be at its cell `at` (an index into the
// lane) between `t0` and `t1` steps from now: arrows already flying toward it,
// and the shooter's next shots. A barrel before the cell shields it.
static int LevelPilot_ArrowDue(const LevelPilot& p, const LevelSolve_Lane& lane, size_t at,
                               float t0, float t1) {
  for (size_t k = 0; k < at; k++) {
    if (LevelPilot_EntityAt(p, lane.cells[k], Ent_Barrel, kCell / 2)) return 0;
  }
  float sx = 0, sy = 0, cx = 0, cy = 0;
  p.CellCentre(lane.shooter, &sx, &sy);
  p.CellCentre(lane.cells[at], &cx, &cy);
  const float speed = 4.0f, reach = 16.0f + 4.0f + 6.0f;  // bodies touching, and a margin
  float cell_dist = fabsf(cx - sx) + fabsf(cy - sy);
  int axis = lane.dir >= 2 ? 0 : 1;
  float sign = lane.dir == 1 || lane.dir == 3 ? 1.0f : -1.0f;
  float shooter_at[2] = {sx, sy};
  auto overlaps = [&](float left) {  // an arrow `left` px short of the cell now
    float from = (left - reach) / speed, to = (left + reach) / speed;
    return from <= t1 && to >= t0;
  };
  for (int k = 0; k < GameLib_NumEntities(); k++) {
    Entity* e = GameLib_GetEntity(k);
    if (!e || e->type != Ent_Arrow || GameLib_EntityState(k) != EntitySlot_Listed) continue;
    if (fabsf(e->pos[1 - axis] - shooter_at[1 - axis]) > 8.0f || e->vel[axis] * sign <= 0) continue;
    if (overlaps(cell_dist - (e->pos[axis] - shooter_at[axis]) * sign)) return 1;
  }
  Entity* shooter = LevelPilot_EntityAt(p, lane.shooter, Ent_ArrowShooter, 4.0f);
  if (!shooter) return 0;
  // The next shot leaves after A + 1 steps, then one every 61.
  for (int shot = shooter->A + 1; shot <= t1 + 1; shot += 61) {
    if (overlaps(cell_dist + speed * shot)) return 1;
  }
  return 0;
}

// Whether the player is safe from arrows from now on through legs[k] and the
// legs after it while they end in a lane: no arrow due on a lane cell while
// the player is about there (walking 3 px a step, pushing 0.4, lining up).
static int LevelPilot_ClearOfArrows(const LevelPilot& p, const std::vector<LevelPilot_Leg>& legs,
                                    size_t k) {
  const LevelSolve_Model& m = *p.m;
  const int W = m.w + 2;
  const int step[4] = {-W, W, -1, 1};
  float t = 0;
  for (size_t leg = k; leg < legs.size() && leg < k + 4; leg++) {
    const LevelPilot_Leg& g = legs[leg];
    float per_cell = g.push ? 80.0f : 11.0f, slack = g.push ? 20.0f : 14.0f;
    t += g.push ? 20.0f : 6.0f;  // lining up, getting going
    int end_in_lane = 0;
    for (int s = 0; s <= g.n; s++) {
      int cell = g.from + s * step[g.dir];
      float at_cell = t + s * per_cell;
      float until = at_cell + slack + (s == g.n ? 10.0f : 0.0f);  // it stops on the last
      for (const LevelSolve_Lane& lane : m.lanes) {
        for (size_t at = 0; at < lane.cells.size(); at++) {
          if (lane.cells[at] != cell) continue;
          if (LevelPilot_ArrowDue(p, lane, at, at_cell - slack, until)) return 0;
          if (s == g.n) end_in_lane = 1;
        }
      }
    }
    t += g.n * per_cell + 6.0f;
    if (!end_in_lane) break;
  }
  return 1;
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
  int playing = 1;
  std::vector<LevelPilot_Leg> legs = LevelPilot_Legs(m, path);
  size_t legs_done = 0;
  for (size_t leg = 0; playing && leg < legs.size(); leg++) {
    legs_done = leg;
    int n = legs[leg].n, push = legs[leg].push, dir = legs[leg].dir;
    // Wait where the player stands, out of the lanes, until none of those
    // ahead has an arrow due; a leg that cannot wait it out goes anyway.
    for (int wait = 0; wait < 240 && playing && !LevelPilot_ClearOfArrows(p, legs, leg); wait++) {
      playing = p.Step(0);
    }
    if (!playing) break;
    int axis = dir >= 2 ? 0 : 1, other = 1 - axis;
    float cx = 0, cy = 0;
    p.CellCentre(cell, &cx, &cy);
    float here[2] = {cx, cy};
    // Line up on the cell's centre across the way, and along it too before a push.
    playing = LevelPilot_MoveAxis(&p, other, here[other], kLineUp);
    if (playing && push) playing = LevelPilot_MoveAxis(&p, axis, here[axis], kLineUp);
    if (!playing) break;
    int end = cell + n * step[dir];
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
  }
  // A last walk onto the exit may need a step more to be counted.
  for (int s = 0; s < 30 && game_level_reset == GameLevelReset_Playing && p.why.empty(); s++) {
    p.Step(0);
  }
  LevelCheck_Finish(&p.r);
  if (p.r.completed) return 1;
  if (p.why.empty()) {
    p.why = LevelCheck_Describe("the pilot", p.r);
    // Name the lane, for a designer to record that part by hand.
    int i = (int)(p.r.death_x / kCell), j = (int)(p.r.death_y / kCell);
    int dead_at = (j + 1) * (m.w + 2) + i + 1;
    for (const LevelSolve_Lane& lane : m.lanes) {
      if (strcmp(p.r.cause, "arrow") != 0 ||
          std::find(lane.cells.begin(), lane.cells.end(), dead_at) == lane.cells.end())
        continue;
      p.why += ", in the lane of the shooter at " + LevelSolve_Where(m, lane.shooter) +
               (legs_done < legs.size() && legs[legs_done].push ? ", pushing" : "");
      break;
    }
  }
  *why = p.why;
  return 0;
}
