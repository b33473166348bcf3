// The world step through the spatial index against the walks over the whole
// list: the same world after every step on every recording and on generated
// levels of many entities, the same pairs met in the same order when callbacks
// add, remove, speed up or move bodies, the same drawing order; and a narrowed
// index that is caught, so the comparisons can fail.
#include <gtest/gtest.h>

#include <dirent.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/GameLib.h"
#include "engine/Random.h"
#include "engine/GameLib_internal.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "game/main_progress.h"
#include "platform/Input.h"
#include "tools/levelcheck.h"
#include "tools/levelgen.h"

namespace {

typedef std::vector<unsigned long long> Digests;

// Restores the default index whatever a test did.
class WorldIndex : public ::testing::Test {
 protected:
  void TearDown() override {
    GameLib_SetSpatialIndex(1);
    GameLib_SetIndexSlack(0);
    GameLib_SetTrustSteps(0);
    GameLib_DelEnts();
  }
};

// index_on 2: through the index, each step trusting the last (as in the game loop).
Digests PlayRecording(const std::string& path, int index_on) {
  int level = 0, point = 0;
  std::vector<LevelCheck_Run> runs;
  EXPECT_TRUE(LevelCheck_ParseName(path.c_str(), &level, &point)) << path;
  EXPECT_TRUE(LevelCheck_ReadRecording(path.c_str(), &runs)) << path;
  Digests d;
  GameLib_SetSpatialIndex(index_on != 0);
  GameLib_SetTrustSteps(index_on == 2);
  LevelCheck_SetStepDigests(&d);
  LevelCheck_Play(level, point, runs, LevelCheck_DefaultSeed, 0);
  LevelCheck_SetStepDigests(nullptr);
  return d;
}

std::vector<std::string> Recordings() {
  std::vector<std::string> files;
  DIR* dir = opendir("tests/solutions");
  while (dir) {
    dirent* ent = readdir(dir);
    if (!ent) break;
    std::string name = ent->d_name;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".txt") {
      files.push_back("tests/solutions/" + name);
    }
  }
  if (dir) closedir(dir);
  std::sort(files.begin(), files.end());
  return files;
}

// The first step at which two runs differ, or -1.
int FirstDifference(const Digests& a, const Digests& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); i++) {
    if (a[i] != b[i]) return (int)i;
  }
  return a.size() == b.size() ? -1 : (int)std::min(a.size(), b.size());
}

TEST_F(WorldIndex, EveryRecordingGivesTheSameWorldAfterEveryStep) {
  std::vector<std::string> files = Recordings();
  ASSERT_GE(files.size(), 15u);
  for (const std::string& f : files) {
    Digests with = PlayRecording(f, 1);
    Digests trusting = PlayRecording(f, 2);
    Digests without = PlayRecording(f, 0);
    ASSERT_GT(with.size(), 10u) << f;
    EXPECT_EQ(-1, FirstDifference(with, without)) << f;
    EXPECT_EQ(-1, FirstDifference(trusting, without)) << f << ", steps trusting the last";
  }
}

// A generated level built in a scratch directory: the catalogue comes from
// the source tree, the map from the generator.
struct Generated {
  std::string map;
  int side = 0;
};

const Generated& Level(int entities) {
  static std::vector<std::pair<int, Generated>> made;
  for (auto& m : made) {
    if (m.first == entities) return m.second;
  }
  Generated g;
  g.map = LevelGen_ForEntities(7, entities, &g.side);
  made.push_back({entities, g});
  return made.back().second;
}

// Builds map and runs `steps` steps with the player walking a
// square through the doorways. Digests after every step; *arrows gets the
// most arrows seen in flight at once, *moved whether the player moved.
Digests RunGenerated(const std::string& map, int steps, int* arrows, int* moved) {
  LevelCheck_Init();
  game_level = 99;
  game_level_point = 1;
  game_level_reset = 0;
  int origin[2] = {0, 0};
  GameLib_SetPos(origin);
  Random_Seed(LevelCheck_DefaultSeed);
  EXPECT_TRUE(LevelGen_Load(map, 1));

  Entity* player = nullptr;
  for (int i = 0; i < GameLib_NumEntities(); i++) {
    if (GameLib_GetEntity(i)->type == Ent_Player) player = GameLib_GetEntity(i);
  }
  EXPECT_TRUE(player);
  float start[2] = {player ? player->pos[0] : 0, player ? player->pos[1] : 0};
  *arrows = 0;
  *moved = 0;

  const InputKey walk[4] = {InputKey_Right, InputKey_Down, InputKey_Left, InputKey_Up};
  int down[InputKey_Max] = {};
  Input_SetFeed(down);
  Digests d;
  for (int s = 0; s < steps; s++) {
    for (int& k : down) k = 0;
    down[walk[(s / 150) % 4]] = 1;
    Input_Frame();
    GameLib_ProcLoop();
    d.push_back(LevelCheck_Digest());
    int in_flight = 0;
    for (int i = 0; i < GameLib_NumEntities(); i++) {
      Entity* e = GameLib_GetEntity(i);
      if (!e || GameLib_EntityState(i) != 1) continue;
      if (e->type == Ent_Arrow) in_flight++;
      if (e == player && (e->pos[0] != start[0] || e->pos[1] != start[1])) *moved = 1;
    }
    *arrows = std::max(*arrows, in_flight);
  }
  Input_SetFeed(nullptr);
  return d;
}

// The same world after each of `steps` steps through the index and over the whole list.
void ExpectSameWorld(int entities, int steps) {
  SCOPED_TRACE(std::to_string(entities) + " entities");
  const Generated& g = Level(entities);
  int arrows = 0, moved = 0;
  GameLib_SetSpatialIndex(1);
  Digests with = RunGenerated(g.map, steps, &arrows, &moved);
  EXPECT_GT(arrows, 0) << "the shooters fire";
  EXPECT_TRUE(moved) << "the player walks";
  GameLib_SetTrustSteps(1);
  Digests trusting = RunGenerated(g.map, steps, &arrows, &moved);
  GameLib_SetTrustSteps(0);
  GameLib_SetSpatialIndex(0);
  Digests without = RunGenerated(g.map, steps, &arrows, &moved);
  EXPECT_EQ(-1, FirstDifference(with, without));
  EXPECT_EQ(-1, FirstDifference(trusting, without)) << "steps trusting the last";
}

TEST_F(WorldIndex, GeneratedLevelsGiveTheSameWorldAfterEveryStep) {
  ExpectSameWorld(1000, 600);
  ExpectSameWorld(10000, 600);
}

// Over the whole list a step of 100 000 entities takes about a second, so this
// one runs only when asked for: GAME_LONG_CHECKS=1.
TEST_F(WorldIndex, AHundredThousandEntitiesGiveTheSameWorldAfterEveryStep) {
  if (!getenv("GAME_LONG_CHECKS")) GTEST_SKIP() << "set GAME_LONG_CHECKS=1 to run";
  ExpectSameWorld(100000, 600);
}

TEST_F(WorldIndex, ANarrowedIndexIsCaught) {
  // Pairs that could touch are skipped: the worlds part within a few steps.
  int arrows = 0, moved = 0;
  GameLib_SetSpatialIndex(0);
  Digests without = RunGenerated(Level(1000).map, 600, &arrows, &moved);
  GameLib_SetSpatialIndex(1);
  GameLib_SetIndexSlack(-40);
  Digests narrowed = RunGenerated(Level(1000).map, 600, &arrows, &moved);
  EXPECT_NE(-1, FirstDifference(narrowed, without));
}

// A crowded box of bodies whose callbacks log every pair they meet and, by
// kind, speed the other body far beyond anything seen before, add a body that
// collides, remove themselves, or jump elsewhere. Both walks must log the same.
struct Crowd {
  static std::vector<int>& Log() {
    static std::vector<int> log;
    return log;
  }
  static int& NextId() {
    static int id;
    return id;
  }
  static unsigned& Seed() {
    static unsigned seed;
    return seed;
  }
  static float Rand(float lo, float hi) {
    Seed() = Seed() * 1664525u + 1013904223u;
    return lo + (hi - lo) * (float)((Seed() >> 8) & 0xffff) / 65535.0f;
  }
  static Entity* Body(float x, float y, int flags, float mass) {
    Entity* e = Entity_New();
    vec2_set(e->pos, x, y);
    e->flags = flags;
    e->mass = mass;
    e->radius = Rand(4, 18);
    e->A = NextId()++;
    e->collision = Collision;
    e->overlap = Overlap;
    GameLib_AddEntity(e);
    return e;
  }
  static int Collision(Entity* self, Entity* other, float t, float* n) {
    (void)t;
    (void)n;
    Log().push_back(self->A);
    Log().push_back(other->A);
    switch (self->A % 7) {
      case 1: vec2_set(other->vel, 150, -90); return 1;  // far faster than any bound so far
      case 2:
        if (NextId() < 400) {
          Entity* e = Body(other->pos[0] + 20, other->pos[1], EntityFlag_Collision, 1);
          vec2_set(e->vel, -6, 1);
        }
        return 1;
      case 3: GameLib_DelEntity(self); return 0;
      case 4: vec2_set(self->pos, Rand(0, 600), Rand(0, 600)); return 2;
      default: return 1;
    }
  }
  // Now and then a flash of light where it stands, marking around it as it is added.
  static void Flash(Entity* self, int) {
    if (++self->A % 4 != 0 || NextId() >= 1500) return;
    Entity* e = Entity_New();
    e->flags = EntityFlag_Light;
    vec2_copy(e->pos, self->pos);
    Entity_SetLight(e, 1, 0, 0, 90);
    e->A = NextId()++;
    GameLib_AddEntity(e);
  }
  static void Overlap(Entity* self, Entity* other) {
    Log().push_back(-1 - self->A);
    Log().push_back(-1 - other->A);
    if (self->A % 11 == 5) GameLib_DelEntity(other);
  }
  // Between steps, as a tool or a test might: moves, speeds up, relayers and
  // relights a few entities by hand, still walls among them.
  static void ByHand(int step) {
    GameLib_UpdateIlumination();  // marks start afresh, so a missed one shows
    int n = GameLib_NumEntities();
    for (int k = 0; k < 8 && n > 0; k++) {
      Entity* e = GameLib_GetEntity((step * 37 + k * 101) % n);
      switch ((step + k) % 4) {
        case 0: vec2_set(e->pos, Rand(0, 640), Rand(20, 620)); break;
        case 1: vec2_set(e->vel, Rand(-8, 8), Rand(-8, 8)); break;
        case 2: e->zorder = (int)Rand(-2, 3); break;
        case 3:
          e->flags ^= EntityFlag_Light;
          Entity_SetLight(e, 1, 1, 1, Rand(10, 120));
          break;
      }
    }
  }
  // Runs the crowd for `steps` steps, with hands between them or not; the log
  // of pairs met, then the digests. index_on 2: each step trusting the last.
  static Digests Run(int index_on, int steps, bool hands = true) {
    GameLib_SetSpatialIndex(index_on != 0);
    GameLib_SetTrustSteps(index_on == 2);
    GameLib_DelEnts();
    Log().clear();
    NextId() = 0;
    Seed() = 99;
    for (int k = 0; k < 40; k++) {
      Body(k * 16.0f, 0, EntityFlag_Collision, -1);    // a wall above
      Body(k * 16.0f, 640, EntityFlag_Collision, -1);  // and below
    }
    for (int k = 0; k < 150; k++) {
      int flags = EntityFlag_Collision | (k % 3 ? EntityFlag_Overlap : 0);
      Entity* e = Body(Rand(0, 640), Rand(20, 620), flags, k % 5 ? Rand(1, 50) : 0);
      vec2_set(e->vel, Rand(-5, 5), Rand(-5, 5));
      e->fric_static = 0.01f;
      if (k % 9 == 0) {
        e->flags |= EntityFlag_Light;
        Entity_SetLight(e, 1, 1, 1, 60);
      }
      if (k % 10 == 3) e->proc = Flash;
    }
    Digests d;
    for (int s = 0; s < steps; s++) {
      if (hands) ByHand(s);
      GameLib_ProcLoop();
      d.push_back(LevelCheck_Digest());
    }
    d.insert(d.begin(), Log().begin(), Log().end());
    return d;
  }
};

TEST_F(WorldIndex, CallbacksAndHandsThatAddRemoveSpeedUpOrMoveBodiesMeetTheSamePairs) {
  Digests with = Crowd::Run(1, 300);
  size_t pairs = Crowd::Log().size();
  Digests without = Crowd::Run(0, 300);
  EXPECT_GT(pairs, 1000u) << "the crowd collides and overlaps";
  EXPECT_GT(Crowd::NextId(), 300) << "callbacks add bodies";
  EXPECT_EQ(-1, FirstDifference(with, without));
}

TEST_F(WorldIndex, StepsTrustingTheLastMeetTheSamePairs) {
  // Without hands between the steps, as in the game loop: a step looks only at
  // what has a behaviour or moved, and every 60th at everything.
  Digests trusting = Crowd::Run(2, 300, false);
  Digests without = Crowd::Run(0, 300, false);
  EXPECT_EQ(-1, FirstDifference(trusting, without));
}

// A walker crosses a trigger whose overlap callback changes a third entity,
// held by pointer, and says so: a door gets its collision flag, is moved into
// the way, grows into it or is sent at the walker, or a pit under the trigger
// starts taking overlaps in that very pass. Over the whole list, through the
// index and through the index trusting each step, the walker meets the change
// in the same step.
struct Door {
  enum Change { Flag, Move, Radius, Velocity, SamePass };
  static Change& Kind() {
    static Change c;
    return c;
  }
  static Entity*& Walker() {
    static Entity* e;
    return e;
  }
  static Entity*& Third() {
    static Entity* e;
    return e;
  }
  static bool& Armed() {
    static bool a;
    return a;
  }
  static int& PitStep() {
    static int s;
    return s;
  }
  static int& StepNo() {
    static int s;
    return s;
  }
  static void Walk(Entity* e, int) { vec2_set(e->vel, 2, 0); }
  static void Trigger(Entity* self, Entity* other) {
    (void)self;
    if (other != Walker() || !Armed()) return;
    Entity* d = Third();
    switch (Kind()) {
      case Flag: d->flags |= EntityFlag_Collision; break;
      case Move: vec2_set(d->pos, 140, 100); break;
      case Radius: d->radius = 40; break;
      case Velocity: vec2_set(d->vel, -6, 0); break;
      case SamePass: d->flags |= EntityFlag_Overlap; break;
    }
    GameLib_EntityChanged(d);
  }
  static void Pit(Entity* self, Entity* other) {
    (void)self;
    if (other == Walker() && !PitStep()) PitStep() = StepNo();
  }
  static Entity* Add(float x, float y, int flags, float mass, float radius) {
    Entity* e = Entity_New();
    vec2_set(e->pos, x, y);
    e->flags = flags;
    e->mass = mass;
    e->radius = radius;
    GameLib_AddEntity(e);
    return e;
  }
  // The walker's x after every step, then the digests.
  static Digests Run(Change kind, int index_on, bool armed = true) {
    GameLib_SetSpatialIndex(index_on != 0);
    GameLib_SetTrustSteps(index_on == 2);
    GameLib_DelEnts();
    Kind() = kind;
    PitStep() = 0;
    Walker() = Add(40, 100, EntityFlag_Collision | EntityFlag_Overlap, 1, 8);
    Walker()->proc = Walk;
    Add(100, 100, EntityFlag_Overlap, -1, 16)->overlap = Trigger;
    switch (kind) {
      case Flag: Third() = Add(140, 100, 0, -1, 16); break;
      case Move: Third() = Add(200, 900, EntityFlag_Collision, -1, 16); break;
      case Radius: Third() = Add(140, 140, EntityFlag_Collision, -1, 1); break;
      case Velocity: Third() = Add(900, 100, EntityFlag_Collision, -1, 16); break;
      case SamePass:
        Third() = Add(100, 100, 0, -1, 16);
        Third()->overlap = Pit;
        break;
    }
    Armed() = armed;
    Digests xs, d;
    for (StepNo() = 1; StepNo() <= 200; StepNo()++) {
      GameLib_ProcLoop();
      xs.push_back((unsigned long long)(Walker()->pos[0] * 100));
      d.push_back(LevelCheck_Digest());
    }
    xs.insert(xs.end(), d.begin(), d.end());
    xs.push_back(PitStep());
    return xs;
  }
};

TEST_F(WorldIndex, AChangeACallbackMakesToAThirdEntityIsSeenInTheSamePass) {
  for (Door::Change kind : {Door::Flag, Door::Move, Door::Radius, Door::Velocity}) {
    SCOPED_TRACE("change " + std::to_string(kind));
    Digests without = Door::Run(kind, 0);
    Digests free_walk = Door::Run(kind, 0, false);
    EXPECT_LT(without[199], free_walk[199]) << "the door stops the walker";
    EXPECT_EQ(-1, FirstDifference(Door::Run(kind, 1), without));
    EXPECT_EQ(-1, FirstDifference(Door::Run(kind, 2), without)) << "steps trusting the last";
  }
  Digests without = Door::Run(Door::SamePass, 0);
  // The trigger's first overlap is the pit's first too.
  ASSERT_GT(without.back(), 0u);
  for (int on : {1, 2}) EXPECT_EQ(-1, FirstDifference(Door::Run(Door::SamePass, on), without));
}

// A wide trigger that has overlapped nothing for a while, and a small body
// that a hand moves into its square between steps, from cells away: a step
// that trusts nothing must ask the trigger again, whatever it looks at first.
int WideTriggerOverlaps(int index_on) {
  static int overlaps;
  overlaps = 0;
  GameLib_SetSpatialIndex(index_on);
  GameLib_DelEnts();
  Entity* small = Entity_New();  // looked at before the trigger
  small->flags = EntityFlag_Overlap;
  small->mass = -1;
  small->radius = 2;
  vec2_set(small->pos, 300, 300);
  GameLib_AddEntity(small);
  Entity* wide = Entity_New();
  wide->flags = EntityFlag_Overlap;
  wide->mass = 0;
  wide->radius = 200;
  vec2_set(wide->pos, 1000, 300);
  wide->overlap = [](Entity*, Entity*) { overlaps++; };
  GameLib_AddEntity(wide);
  for (int s = 0; s < 3; s++) GameLib_ProcLoop();
  EXPECT_EQ(0, overlaps) << "apart at first";
  vec2_set(small->pos, 820, 300);  // in the square, three cells from the trigger
  GameLib_ProcLoop();
  return overlaps;
}

TEST_F(WorldIndex, AWideTriggerMeetsABodyAHandMovedIntoIt) {
  EXPECT_EQ(1, WideTriggerOverlaps(0));
  EXPECT_EQ(1, WideTriggerOverlaps(1));
}

TEST_F(WorldIndex, TheDrawingOrderIsTheSameAsTheBubbleSortGives) {
  // A list far out of order (the merge sort), then newcomers far from their
  // place (the insertion sort), equal keys among them, and a y that is no number.
  struct Case {
    int n;
    int appended;
    bool nan;
  } cases[] = {{2000, 0, false}, {500, 40, false}, {300, 5, true}};
  for (const Case& c : cases) {
    std::vector<std::vector<int>> orders;
    for (int on = 0; on < 2; on++) {
      GameLib_SetSpatialIndex(on);
      GameLib_DelEnts();
      Crowd::Seed() = 5;
      auto add = [](int id) {
        Entity* e = Entity_New();
        e->flags = 0;
        e->zorder = (int)Crowd::Rand(-1, 2);
        vec2_set(e->pos, Crowd::Rand(0, 900), (float)(int)Crowd::Rand(0, 40) * 16);
        e->A = id;
        GameLib_AddEntity(e);
        return e;
      };
      for (int i = 0; i < c.n; i++) add(i);
      if (c.nan) GameLib_GetEntity(c.n / 2)->pos[1] = NAN;
      GameLib_ProcLoop();
      for (int i = 0; i < c.appended; i++) add(c.n + i);
      GameLib_ProcLoop();
      std::vector<int> order;
      for (int i = 0; i < GameLib_NumEntities(); i++) order.push_back(GameLib_GetEntity(i)->A);
      orders.push_back(order);
    }
    EXPECT_EQ(orders[0], orders[1]) << c.n << " entities, " << c.appended << " appended";
  }
}

}  // namespace
