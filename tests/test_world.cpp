// The world step run headless: phases and their order, collision passes and the
// settling pass, who starts pairs, the drawing sort, entities added mid-step,
// light marks of moved entities, and a level rebuilt from inside the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits.h>
#include <string>
#include <vector>

#include "engine/GameLib.h"
#include "engine/GameLib_internal.h"

namespace {

std::vector<std::string> g_log;

std::string Id(Entity* e) {
  return std::to_string(e->A);
}

void LogProc(Entity* e, int) {
  g_log.push_back("p" + Id(e));
}
void LogPostProc(Entity* e, int) {
  g_log.push_back("q" + Id(e));
}
int LogCollision(Entity* self, Entity* other, float, float*) {
  g_log.push_back("c" + Id(self) + ">" + Id(other));
  return 1;
}
void LogOverlap(Entity* self, Entity* other) {
  g_log.push_back("o" + Id(self) + "<" + Id(other));
}
void LogDelete(Entity* e) {
  g_log.push_back("d" + Id(e));
}

// A listed entity with id A, at (x, y), given flags; the rest Entity_New's defaults.
Entity* Add(int id, float x, float y, int flags) {
  Entity* e = Entity_New();
  e->A = id;
  vec2_set(e->pos, x, y);
  e->flags = flags;
  GameLib_AddEntity(e);
  return e;
}

std::vector<int> ListedIds() {
  std::vector<int> ids;
  for (int i = 0; i < GameLib_NumEntities(); i++) ids.push_back(GameLib_GetEntity(i)->A);
  return ids;
}

class WorldStep : public ::testing::Test {
 protected:
  void SetUp() override {
    GameLib_DelEnts();
    GameLib_Compactate();
    g_log.clear();
  }
  void TearDown() override { GameLib_DelEnts(); }
};

TEST_F(WorldStep, WithoutGameCallbacksEveryPhaseRunsInOrder) {
  const int both = EntityFlag_Collision | EntityFlag_Overlap;
  Entity* e1 = Add(1, 0, 0, both);
  Entity* e2 = Add(2, 22, 0, both);
  Entity* e3 = Add(3, 5, 5, EntityFlag_Overlap);
  for (Entity* e : {e1, e2, e3}) {
    e->radius = 10;
    e->proc = LogProc;
    e->postproc = LogPostProc;
  }
  e1->collision = e2->collision = LogCollision;
  e3->overlap = LogOverlap;
  e1->zorder = 2;
  e2->zorder = e3->zorder = 1;
  vec2_set(e1->vel, 4, 0);

  GameLib_ProcLoop();

  // Behaviours in list order; one contact (equal velocities afterwards end the
  // passes); e3's trigger fires for (e1, e3) and (e3, e1); then the post-process
  // in drawing order.
  std::vector<std::string> expect = {"p1",   "p2",   "p3", "c1>2", "c2>1",
                                     "o3<1", "o3<1", "q2", "q3",   "q1"};
  EXPECT_EQ(g_log, expect);
  EXPECT_EQ(ListedIds(), (std::vector<int>{2, 3, 1}));
  // Equal masses, no elasticity: the impulse splits the speed; bodies move after the response.
  EXPECT_FLOAT_EQ(e1->pos[0], 2.0f);
  EXPECT_FLOAT_EQ(e2->pos[0], 24.0f);
  EXPECT_TRUE(e1->flags & EntityFlag_Moved);
  EXPECT_FALSE(e3->flags & EntityFlag_Moved);
}

// Scripted answers of A's collision callback, by call number from 1:
// up to handled_until it reports the contact handled (2, no response, so the
// pair keeps colliding), up to refused_until it refuses (0), then handled again.
int g_calls, g_handled_until, g_refused_until;
int ScriptedCollision(Entity*, Entity*, float, float*) {
  g_calls++;
  if (g_calls <= g_handled_until) return 2;
  if (g_calls <= g_refused_until) return 0;
  return 2;
}

TEST_F(WorldStep, CollisionPassesRepeatUpToTenThenSettle) {
  // Each pass tests (A, B) and (B, A), so A's callback runs twice per pass.
  struct Case {
    const char* name;
    int handled_until, refused_until;
    int calls;     // 2 per pass; the settling pass stops both bodies at its first
                   // pair, so the reverse pair no longer moves and calls nothing
    bool stopped;  // the settling pass ran and zeroed both bodies
                   // clang-format off
  } cases[] = {
    {"nothing collides: one pass", 0, INT_MAX, 2, false},
    {"contacts end after three passes", 4, INT_MAX, 6, false},
    {"ninth pass finds nothing: no settling", 16, INT_MAX, 18, false},
    {"always colliding: ten passes and settling", INT_MAX, INT_MAX, 21, true},
    {"tenth pass finds nothing: settling all the same", 18, 20, 21, true},
  };
                   // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameLib_DelEnts();
    Entity* a = Add(1, 0, 0, EntityFlag_Collision);
    Entity* b = Add(2, 22, 0, EntityFlag_Collision);
    a->radius = b->radius = 10;
    vec2_set(a->vel, 4, 0);
    vec2_set(b->vel, 1, 0);  // closing in at 3 px per step
    a->collision = ScriptedCollision;
    g_calls = 0;
    g_handled_until = c.handled_until;
    g_refused_until = c.refused_until;

    GameLib_ProcLoop();

    EXPECT_EQ(g_calls, c.calls);
    // No standard response was ever applied: both keep their speeds unless settled.
    EXPECT_FLOAT_EQ(a->vel[0], c.stopped ? 0.0f : 4.0f);
    EXPECT_FLOAT_EQ(a->pos[0], c.stopped ? 0.0f : 4.0f);
    EXPECT_FLOAT_EQ(b->vel[0], c.stopped ? 0.0f : 1.0f);
    EXPECT_FLOAT_EQ(b->pos[0], c.stopped ? 22.0f : 23.0f);
  }
}

TEST_F(WorldStep, OnlyNonNegativeMassesStartCollisionAndOverlapPairs) {
  struct Case {
    float mass_a, mass_b;
    std::vector<std::string> log;
    // clang-format off
  } cases[] = {
    {1, 1, {"c1>2", "c1>2"}},  // both orders
    {0, -1, {"c1>2"}},         // mass 0 starts pairs
    {1, -1, {"c1>2"}},
    {-1, 1, {"c1>2"}},         // only B starts, A is second
    {-1, -1, {}},              // two static bodies are never tested
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("masses " + std::to_string(c.mass_a) + ", " + std::to_string(c.mass_b));
    GameLib_DelEnts();
    g_log.clear();
    Entity* a = Add(1, 0, 0, EntityFlag_Collision);
    Entity* b = Add(2, 22, 0, EntityFlag_Collision);
    a->radius = b->radius = 10;
    a->mass = c.mass_a;
    b->mass = c.mass_b;
    vec2_set(a->vel, 4, 0);
    // Refusing the contact keeps it to one pass and leaves the bodies alone.
    a->collision = [](Entity* self, Entity* other, float t, float* n) {
      LogCollision(self, other, t, n);
      return 0;
    };
    GameLib_ProcLoop();
    EXPECT_EQ(g_log, c.log);

    // The overlap pass picks its pairs by the same rule.
    GameLib_DelEnts();
    g_log.clear();
    a = Add(1, 0, 0, EntityFlag_Overlap);
    b = Add(2, 0, 0, EntityFlag_Overlap);
    a->mass = c.mass_a;
    b->mass = c.mass_b;
    b->overlap = LogOverlap;
    GameLib_ProcLoop();
    std::vector<std::string> overlaps;
    for (size_t i = 0; i < c.log.size(); i++) overlaps.push_back("o2<1");
    EXPECT_EQ(g_log, overlaps);
  }
}

TEST_F(WorldStep, SortIsByZorderThenYAndStable) {
  struct {
    int id, zorder;
    float y;
  } ents[] = {{1, 1, 50}, {2, 0, 10}, {3, 1, 50}, {4, 1, 20},
              {5, 0, 10}, {6, 2, -5}, {7, 1, 50}, {8, 0, 9.5f}};
  for (auto& d : ents) Add(d.id, 0, d.y, 0)->zorder = d.zorder;

  GameLib_ProcLoop();
  EXPECT_EQ(ListedIds(), (std::vector<int>{8, 2, 5, 4, 1, 3, 7, 6}));
  GameLib_ProcLoop();
  EXPECT_EQ(ListedIds(), (std::vector<int>{8, 2, 5, 4, 1, 3, 7, 6}));
}

void SpawnOnFirstPostProc(Entity* e, int) {
  if (e->A != 1) return;
  e->A = 2;  // spawn once
  Entity* n = Add(9, 0, -100, 0);
  n->zorder = 0;
}

TEST_F(WorldStep, EntityAddedAfterTheSortStaysLastUntilTheNextStep) {
  Add(1, 0, 0, 0)->postproc = SpawnOnFirstPostProc;
  Add(3, 0, 10, 0);
  GameLib_ProcLoop();
  EXPECT_EQ(ListedIds(), (std::vector<int>{2, 3, 9}));
  GameLib_ProcLoop();
  EXPECT_EQ(ListedIds(), (std::vector<int>{9, 2, 3}));
}

// Spawned entities log every phase they take part in.
Entity* AddLogger(int id) {
  Entity* n = Add(id, 1000, 1000, EntityFlag_Collision | EntityFlag_Overlap);
  n->proc = LogProc;
  n->postproc = LogPostProc;
  n->overlap = LogOverlap;
  return n;
}

TEST_F(WorldStep, EntitiesAddedMidStepJoinTheWalksFromTheirPhaseOn) {
  // Spawns 10 from its behaviour, 20 from a contact, 30 from a trigger, each once.
  Entity* s = Add(1, 0, 0, EntityFlag_Collision | EntityFlag_Overlap);
  s->radius = 10;
  s->proc = [](Entity* e, int) {
    if (e->A == 1) AddLogger(10);
  };
  s->collision = [](Entity*, Entity* other, float, float*) {
    if (other->A == 2 && other->zorder == 1) {
      other->zorder = 5;
      AddLogger(20);
    }
    return 0;
  };
  s->overlap = [](Entity* self, Entity* other) {
    if (other->A == 2 && self->A == 1) {
      self->A = 4;
      AddLogger(30);
    }
  };
  // In s's trigger square but clear of its circle, and moving into it: one contact.
  Entity* t = Add(2, 10, 10, EntityFlag_Collision | EntityFlag_Overlap);
  vec2_set(t->vel, -10, -10);
  t->zorder = 1;

  GameLib_ProcLoop();

  auto has = [](const std::string& s) {
    return std::find(g_log.begin(), g_log.end(), s) != g_log.end();
  };
  // 10 is processed in the same step; 20 and 30 are only post-processed (and
  // 20 takes part in the overlap pass: its own trigger sees 30 arrive after it).
  EXPECT_TRUE(has("p10"));
  EXPECT_FALSE(has("p20"));
  EXPECT_FALSE(has("p30"));
  EXPECT_TRUE(has("o20<30"));
  for (const char* q : {"q10", "q20", "q30"}) EXPECT_TRUE(has(q)) << q;

  g_log.clear();
  GameLib_ProcLoop();
  for (const char* p : {"p10", "p20", "p30"}) EXPECT_TRUE(has(p)) << p;
}

TEST_F(WorldStep, MovedEntitiesMarkTheLightAroundTheirNewPosition) {
  Entity* light = Add(1, 0, 0, EntityFlag_Light);
  light->light[3] = 30;
  vec2_set(light->vel, 40, 0);
  Entity* near_new = Add(2, 60, 0, 0);   // only in reach of the light's new square
  Entity* near_old = Add(3, -20, 0, 0);  // only in reach of the old square
  Entity* resting = Add(4, 500, 0, 0);
  Entity* walker = Add(5, 900, 0, 0);
  vec2_set(walker->vel, 1, 0);
  for (int i = 0; i < GameLib_NumEntities(); i++)
    GameLib_GetEntity(i)->flags &= ~EntityFlag_UpdateLight;

  GameLib_ProcLoop();

  EXPECT_TRUE(light->flags & EntityFlag_UpdateLight);
  EXPECT_TRUE(near_new->flags & EntityFlag_UpdateLight);
  EXPECT_FALSE(near_old->flags & EntityFlag_UpdateLight);
  EXPECT_FALSE(resting->flags & EntityFlag_UpdateLight);
  EXPECT_TRUE(walker->flags & EntityFlag_UpdateLight);
}

// Entity 1 deletes entity 2 (deferred), then entity 3 rebuilds the level.
void DeleteTwo(Entity* e, int) {
  if (e->A != 1) return;
  for (int i = 0; i < GameLib_NumEntities(); i++) {
    if (GameLib_GetEntity(i)->A == 2) {
      EXPECT_EQ(GameLib_DelEntity(GameLib_GetEntity(i)), 1);
    }
  }
}
void Rebuild(Entity* e, int) {
  if (e->A != 3) return;
  GameLib_DelEnts();
  for (int id : {11, 12, 13}) {
    Entity* n = Add(id, 0, (float)id, 0);
    n->proc = LogProc;
    n->ondelete = LogDelete;
  }
}

TEST_F(WorldStep, LevelRebuiltFromInsideThePostProcessIsSafe) {
  for (int id : {1, 2, 3, 4}) {
    Entity* e = Add(id, 0, (float)id, 0);
    e->ondelete = LogDelete;
  }
  GameLib_GetEntity(0)->postproc = DeleteTwo;
  GameLib_GetEntity(2)->postproc = Rebuild;

  GameLib_ProcLoop();

  // Every old entity destroyed exactly once, the deferred one included.
  EXPECT_EQ(g_log, (std::vector<std::string>{"d1", "d2", "d3", "d4"}));
  EXPECT_EQ(ListedIds(), (std::vector<int>{11, 12, 13}));
  EXPECT_EQ(GameLib_EntitiesPending(), 0);

  g_log.clear();
  GameLib_ProcLoop();
  EXPECT_EQ(g_log, (std::vector<std::string>{"p11", "p12", "p13"}));
}

}  // namespace
