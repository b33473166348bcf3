// The entity list: deferred removal under the lock, compaction, emptying, walking,
// and a model-based run of random operations against the list's invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "engine/GameLib.h"
#include "engine/GameLib_internal.h"
#include "tests/world.h"

namespace {

std::vector<int> g_deleted_ids;  // A of each entity whose ondelete ran, in order
void RecordDelete(Entity* e) {
  g_deleted_ids.push_back(e->A);
}

Entity* NewEnt(int id) {
  Entity* e = Entity_New();
  e->A = id;
  e->ondelete = RecordDelete;
  return e;
}

// An empty registry and no deletions seen.
void ResetAll() {
  ResetRegistry();
  g_deleted_ids.clear();
}

std::vector<Entity*> Slots() {
  std::vector<Entity*> s;
  for (int i = 0; i < GameLib_NumEntities(); i++) s.push_back(GameLib_GetEntity(i));
  return s;
}

class Registry : public testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  // Adds n entities with ids 0..n-1.
  std::vector<Entity*> AddSome(int n) {
    std::vector<Entity*> v;
    for (int i = 0; i < n; i++) {
      v.push_back(NewEnt(i));
      GameLib_AddEntity(v.back());
    }
    return v;
  }
};

// A walk like the world step's, whose behaviour deletes entity 2 when it visits entity 0.
std::vector<Entity*> g_visits;
Entity* g_victim = nullptr;
int VisitAndDelete(Entity* e) {
  g_visits.push_back(e);
  if (e->A == 0) {
    EXPECT_EQ(GameLib_DelEntity(g_victim), 1);
  }
  return 1;
}

TEST_F(Registry, DeletionDuringAWalkIsDeferredToTheClosingCompaction) {
  std::vector<Entity*> e = AddSome(4);
  g_victim = e[2];
  g_visits.clear();
  GameLib_BeginEntityWalk();
  GameLib_ForEachEnt(VisitAndDelete);
  EXPECT_EQ(g_visits, e);              // still visited after its deletion
  EXPECT_TRUE(g_deleted_ids.empty());  // not destroyed yet
  EXPECT_EQ(GameLib_EntityState(2), EntitySlot_Removed);
  EXPECT_EQ(GameLib_GetEntity(2), e[2]);
  EXPECT_EQ(GameLib_EntitiesPending(), 1);
  GameLib_Compactate();
  EXPECT_EQ(g_deleted_ids, std::vector<int>{2});
  EXPECT_EQ(Slots(), (std::vector<Entity*>{e[0], e[1], e[3]}));
  EXPECT_EQ(GameLib_EntitiesLocked(), 0);
  EXPECT_EQ(GameLib_EntitiesPending(), 0);
}

TEST_F(Registry, DoubleDeleteInOnePassDestroysOnce) {
  std::vector<Entity*> e = AddSome(3);
  GameLib_BeginEntityWalk();
  EXPECT_EQ(GameLib_DelEntity(e[1]), 1);
  EXPECT_EQ(GameLib_DelEntity(e[1]), 1);
  GameLib_Compactate();
  EXPECT_EQ(g_deleted_ids, std::vector<int>{1});
  // Destroyed twice, the record would sit twice on the free list and be handed out twice.
  Entity* a = Entity_New();
  Entity* b = Entity_New();
  EXPECT_NE(a, b);
  Entity_Destroy(a);
  Entity_Destroy(b);
}

TEST_F(Registry, DeletionWithTheLockClearIsImmediate) {
  std::vector<Entity*> e = AddSome(3);
  EXPECT_EQ(GameLib_DelEntity(e[0]), 1);
  EXPECT_EQ(g_deleted_ids, std::vector<int>{0});
  EXPECT_EQ(GameLib_GetEntity(0), nullptr);
  EXPECT_EQ(GameLib_EntityState(0), EntitySlot_Emptied);
  EXPECT_EQ(GameLib_NumEntities(), 3);  // the slot goes at the next compaction
  g_visits.clear();
  GameLib_ForEachEnt([](Entity* x) {
    g_visits.push_back(x);
    return 1;
  });
  EXPECT_EQ(g_visits, (std::vector<Entity*>{e[1], e[2]}));
  GameLib_Compactate();
  EXPECT_EQ(Slots(), (std::vector<Entity*>{e[1], e[2]}));
  EXPECT_EQ(g_deleted_ids.size(), 1u);
}

TEST_F(Registry, RemovingWhatIsNotListedChangesNothing) {
  AddSome(2);
  Entity* stranger = NewEnt(9);
  stranger->flags &= ~EntityFlag_UpdateLight;
  EXPECT_EQ(GameLib_DelEntity(stranger), 0);
  EXPECT_EQ(GameLib_UnrefEntity(stranger), -1);
  EXPECT_EQ(GameLib_EntitiesPending(), 0);
  EXPECT_EQ(GameLib_NumEntities(), 2);
  EXPECT_EQ(stranger->flags & EntityFlag_UpdateLight, 0);  // no light marking either
  EXPECT_TRUE(g_deleted_ids.empty());
  Entity_Destroy(stranger);
}

TEST_F(Registry, UnrefHandsTheEntityBack) {
  std::vector<Entity*> e = AddSome(3);
  EXPECT_EQ(GameLib_UnrefEntity(e[1]), 1);  // unlocked: emptied at once
  EXPECT_EQ(GameLib_GetEntity(1), nullptr);
  GameLib_BeginEntityWalk();
  EXPECT_EQ(GameLib_UnrefEntity(e[2]), 1);  // after the opening compaction it sits at slot 1
  EXPECT_EQ(GameLib_EntityState(1), EntitySlot_Unref);
  GameLib_Compactate();
  EXPECT_TRUE(g_deleted_ids.empty());  // neither destroyed
  EXPECT_EQ(Slots(), std::vector<Entity*>{e[0]});
  Entity_Destroy(e[1]);
  Entity_Destroy(e[2]);
}

TEST_F(Registry, DelEntsDestroysPendingOnesOnceAndLeavesTheRequest) {
  std::vector<Entity*> e = AddSome(4);
  GameLib_BeginEntityWalk();
  GameLib_DelEntity(e[1]);    // -1
  GameLib_UnrefEntity(e[3]);  // -2: destroyed by DelEnts as well
  GameLib_DelEnts();
  EXPECT_EQ(g_deleted_ids, (std::vector<int>{0, 1, 2, 3}));  // ascending slot order
  EXPECT_EQ(GameLib_NumEntities(), 0);
  EXPECT_EQ(GameLib_EntitiesLocked(), 1);
  EXPECT_EQ(GameLib_EntitiesPending(), 1);

  // A rebuild inside the pass: the pending compaction finds only new, listed slots.
  std::vector<Entity*> fresh{NewEnt(10), NewEnt(11)};
  for (Entity* x : fresh) GameLib_AddEntity(x);
  GameLib_Compactate();
  EXPECT_EQ(Slots(), fresh);
  EXPECT_EQ(g_deleted_ids.size(), 4u);
  EXPECT_EQ(GameLib_EntitiesLocked(), 0);
  EXPECT_EQ(GameLib_EntitiesPending(), 0);
}

TEST_F(Registry, DelEntsOnAnEmptyListDoesNothing) {
  GameLib_DelEnts();
  EXPECT_EQ(GameLib_NumEntities(), 0);
  EXPECT_TRUE(g_deleted_ids.empty());
}

TEST_F(Registry, CompactionWithNothingPendingKeepsTheLock) {
  std::vector<Entity*> e = AddSome(2);
  GameLib_BeginEntityWalk();
  GameLib_Compactate();  // the pass ends with no removal
  EXPECT_EQ(GameLib_EntitiesLocked(), 1);
  // So a removal between passes is still deferred, to the next opening compaction.
  EXPECT_EQ(GameLib_DelEntity(e[0]), 1);
  EXPECT_TRUE(g_deleted_ids.empty());
  GameLib_BeginEntityWalk();
  EXPECT_EQ(g_deleted_ids, std::vector<int>{0});
  EXPECT_EQ(Slots(), std::vector<Entity*>{e[1]});
  EXPECT_EQ(GameLib_EntitiesLocked(), 1);
}

int g_stop_after = 0;
int VisitAddingAndStopping(Entity* e) {
  g_visits.push_back(e);
  if (e->A == 1) GameLib_AddEntity(NewEnt(100));  // appended, visited in its turn
  return (int)g_visits.size() < g_stop_after;
}

TEST_F(Registry, ForEachVisitsInOrderAddedOnesTooAndStopsOnZero) {
  std::vector<Entity*> e = AddSome(3);
  g_visits.clear();
  g_stop_after = 1000;
  GameLib_ForEachEnt(VisitAddingAndStopping);
  ASSERT_EQ(g_visits.size(), 4u);
  EXPECT_EQ(std::vector<Entity*>(g_visits.begin(), g_visits.begin() + 3), e);
  EXPECT_EQ(g_visits[3]->A, 100);

  g_visits.clear();
  g_stop_after = 1;
  GameLib_ForEachEnt(VisitAddingAndStopping);
  EXPECT_EQ(g_visits, std::vector<Entity*>{e[0]});
}

// ---- Model-based run ----

// What the list should hold, in terms the registry's rules state directly.
struct Model {
  std::vector<Entity*> listed;     // state 1, in list order
  std::set<Entity*> to_destroy;    // state -1
  std::set<Entity*> unreferenced;  // state -2, not to be destroyed
  std::vector<Entity*> owned;      // out of the list, the test's to dispose of
  std::map<int, int> destroyed;    // id -> times its ondelete ran
  bool lock = false, pending = false;

  void Compact() {
    if (!pending) return;
    for (Entity* e : to_destroy) destroyed[e->A]++;
    to_destroy.clear();
    owned.insert(owned.end(), unreferenced.begin(), unreferenced.end());
    unreferenced.clear();
    lock = pending = false;
  }
};

void CheckInvariants(const Model& m, int& last_capacity) {
  int n = GameLib_NumEntities(), cap = GameLib_EntityCapacity();
  ASSERT_EQ(GameLib_EntitiesLocked(), (int)m.lock);
  ASSERT_EQ(GameLib_EntitiesPending(), (int)m.pending);
  ASSERT_LE(n, cap);
  ASSERT_GE(cap, last_capacity);  // never shrinks
  ASSERT_TRUE(cap == 0 || (cap >= 32 && (cap & (cap - 1)) == 0));
  last_capacity = cap;

  std::vector<Entity*> listed;
  std::set<Entity*> minus1, minus2;
  for (int i = 0; i < n; i++) {
    Entity* e = GameLib_GetEntity(i);
    int s = GameLib_EntityState(i);
    ASSERT_EQ(s == 0, e == nullptr) << "slot " << i;
    if (s == 1) listed.push_back(e);
    if (s == -1) minus1.insert(e);
    if (s == -2) minus2.insert(e);
    if (!m.pending) {
      ASSERT_EQ(s, 1) << "slot " << i << " with no compaction pending";
    }
    if (!m.lock) {
      ASSERT_TRUE(s == 1 || s == 0) << "slot " << i << " with the lock clear";
    }
  }
  ASSERT_EQ(listed, m.listed);
  ASSERT_EQ(minus1, m.to_destroy);
  ASSERT_EQ(minus2, m.unreferenced);

  std::map<int, int> destroyed;
  for (int id : g_deleted_ids) destroyed[id]++;
  ASSERT_EQ(destroyed, m.destroyed);
}

void RunModel(unsigned seed) {
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  auto pick = [&](size_t n) {
    return (size_t)std::uniform_int_distribution<size_t>(0, n - 1)(rng);
  };
  Model m;
  int next_id = 0, last_capacity = GameLib_EntityCapacity();

  for (int step = 0; step < 4000; step++) {
    int op = (int)pick(100);
    SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
    if (op < 30) {  // add a new entity, or hand back one the test owns
      Entity* e;
      if (!m.owned.empty() && pick(3) == 0) {
        size_t k = pick(m.owned.size());
        e = m.owned[k];
        m.owned.erase(m.owned.begin() + k);
      } else {
        e = NewEnt(next_id++);
      }
      GameLib_AddEntity(e);
      m.listed.push_back(e);
    } else if (op < 50) {  // delete: a listed one, a pending one again, or a stranger
      Entity* e = nullptr;
      int which = (int)pick(4);
      if (which < 2 && !m.listed.empty())
        e = m.listed[pick(m.listed.size())];
      else if (which == 2 && !m.to_destroy.empty())
        e = *m.to_destroy.begin();
      else if (which == 3 && !m.unreferenced.empty())
        e = *m.unreferenced.begin();
      else if (!m.owned.empty())
        e = m.owned[pick(m.owned.size())];
      if (!e) continue;
      bool in_list = std::count(m.listed.begin(), m.listed.end(), e) || m.to_destroy.count(e) ||
                     m.unreferenced.count(e);
      ASSERT_EQ(GameLib_DelEntity(e), (int)in_list);
      if (in_list) {
        m.listed.erase(std::remove(m.listed.begin(), m.listed.end(), e), m.listed.end());
        m.unreferenced.erase(e);
        m.pending = true;
        if (m.lock) {
          m.to_destroy.insert(e);
        } else {
          m.destroyed[e->A]++;
        }
      }
    } else if (op < 60) {  // unreference a listed one
      if (m.listed.empty()) continue;
      Entity* e = m.listed[pick(m.listed.size())];
      int slot = GameLib_UnrefEntity(e);
      ASSERT_GE(slot, 0);
      m.listed.erase(std::remove(m.listed.begin(), m.listed.end(), e), m.listed.end());
      m.pending = true;
      if (m.lock) {
        ASSERT_EQ(GameLib_GetEntity(slot), e);
        m.unreferenced.insert(e);
      } else {
        ASSERT_EQ(GameLib_GetEntity(slot), nullptr);
        m.owned.push_back(e);
      }
    } else if (op < 72) {  // open a walk
      GameLib_BeginEntityWalk();
      m.Compact();
      m.lock = true;
    } else if (op < 85) {  // close a walk, or compact between walks
      GameLib_Compactate();
      m.Compact();
    } else if (op < 97) {  // walk: every non-empty slot once, in slot order
      std::vector<Entity*> expected;
      for (int i = 0; i < GameLib_NumEntities(); i++)
        if (GameLib_GetEntity(i)) expected.push_back(GameLib_GetEntity(i));
      g_visits.clear();
      GameLib_ForEachEnt([](Entity* x) {
        g_visits.push_back(x);
        return 1;
      });
      ASSERT_EQ(g_visits, expected);
    } else {  // empty everything, whatever the lock
      GameLib_DelEnts();
      for (Entity* e : m.listed) m.destroyed[e->A]++;
      for (Entity* e : m.to_destroy) m.destroyed[e->A]++;
      for (Entity* e : m.unreferenced) m.destroyed[e->A]++;
      m.listed.clear();
      m.to_destroy.clear();
      m.unreferenced.clear();
    }
    CheckInvariants(m, last_capacity);
    if (testing::Test::HasFatalFailure()) return;
    for (auto& kv : m.destroyed) ASSERT_LE(kv.second, 1) << "id " << kv.first << " destroyed twice";
  }
  for (Entity* e : m.owned) {
    e->ondelete = nullptr;
    Entity_Destroy(e);
  }
}

TEST_F(Registry, RandomOperationsKeepTheInvariants) {
  for (unsigned seed : {1u, 2u, 3u, 77u, 2024u}) {
    RunModel(seed);
    if (HasFatalFailure()) return;
    ResetAll();
  }
}

}  // namespace
