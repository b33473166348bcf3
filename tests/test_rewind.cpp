// Going back in time is exact: over the shipped recordings, a world taken back
// k steps has the digest it had k steps before, and the recorded keys played
// on from there give every later digest again, to the end. Also what a
// snapshot puts back beyond the entities: the records' pool, the random
// generator, the game's kept state, and the reach after a rebuild.
#include <dirent.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/GameLib.h"
#include "engine/History.h"
#include "engine/Random.h"
#include "game/GameEnts.h"
#include "game/Rewind.h"
#include "game/main_progress.h"
#include "platform/Input.h"
#include "tools/levelcheck.h"

#include <gtest/gtest.h>

namespace {

typedef unsigned long long Digest;
const int B = 1 << InputKey_Rewind;

std::string RepoRoot() {
  std::string f = __FILE__;
  size_t cut = f.rfind("/tests/");
  return cut == std::string::npos ? std::string(".") : f.substr(0, cut);
}

std::vector<std::string> Recordings() {
  std::vector<std::string> names;
  std::string dir = RepoRoot() + "/tests/solutions";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.rfind("level_", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == ".txt") {
        names.push_back(dir + "/" + n);
      }
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One entry per step: the keys held.
std::vector<int> Flatten(const std::vector<LevelCheck_Run>& runs) {
  std::vector<int> keys;
  for (const LevelCheck_Run& r : runs) keys.insert(keys.end(), r.steps, r.keys);
  return keys;
}

std::vector<LevelCheck_Run> Runs(const std::vector<int>& keys) {
  std::vector<LevelCheck_Run> runs;
  for (int k : keys) {
    if (!runs.empty() && runs.back().keys == k) {
      runs.back().steps++;
    } else {
      runs.push_back({k, 1});
    }
  }
  return runs;
}

// What happened in the step just played, seen by the step watch.
struct StepFacts {
  int filled, fires, arrows, barrels, point, reset;
};
std::vector<StepFacts>* _facts = nullptr;

void Watch() {
  StepFacts f = {0, 0, 0, 0, game_level_point, game_level_reset};
  for (int i = 0; i < GameLib_NumEntities(); i++) {
    Entity* e = GameLib_GetEntity(i);
    if (!e || GameLib_EntityState(i) != EntitySlot_Listed) continue;
    f.filled += e->type == Ent_Hole_Filled;
    f.fires += e->type == Ent_Effect && (e->flags & EntityFlag_Light);
    f.arrows += e->type == Ent_Arrow;
    f.barrels += e->type == Ent_Barrel;
  }
  _facts->push_back(f);
}

// A level played from its build: d[0] the world as built, d[t] after step t.
struct Played {
  LevelCheck_Result result;
  std::vector<Digest> d;
  std::vector<StepFacts> facts;  // facts[t - 1] after step t
};

Played Play(int level, int point, const std::vector<int>& keys) {
  Played p;
  p.d.push_back(LevelCheck_Play(level, point, {}, LevelCheck_DefaultSeed, 0).digest);
  LevelCheck_SetStepDigests(&p.d);
  _facts = &p.facts;
  LevelCheck_SetStepWatch(Watch);
  p.result = LevelCheck_Play(level, point, Runs(keys), LevelCheck_DefaultSeed, 0);
  LevelCheck_SetStepWatch(nullptr);
  LevelCheck_SetStepDigests(nullptr);
  return p;
}

// Steps of holding the rewind key that go back k steps from a world alive.
int FramesBack(int k) {
  if (k <= Rewind_SlowSteps) return k;
  return Rewind_SlowSteps + (k - Rewind_SlowSteps + Rewind_FastSpeed - 1) / Rewind_FastSpeed;
}

// A moment to go back from: what happens there, in which recording, at which step.
struct Moment {
  const char* what;
  std::string file;
  int level, point;
  std::vector<int> keys;  // the play, to the moment and beyond
  int step;               // the step at which it happens
  int dead;               // 1: the player died in that step
};

// The first step of `p` at which `happens` holds, 0 if none.
template <class F>
int FirstStep(const Played& p, F happens) {
  for (size_t t = 1; t < p.facts.size(); t++) {
    if (happens(p.facts[t - 1], p.facts[t])) return (int)t + 1;
  }
  return 0;
}

std::vector<Moment> FindMoments() {
  std::vector<Moment> out;
  const char* wanted[] = {"a pit filled", "a barrel burning", "an arrow in flight",
                          "a save point touched"};
  std::vector<int> found(4, 0);
  Moment death = {"a death", "", 0, 0, {}, 0, 1};
  for (const std::string& file : Recordings()) {
    int level = 0, point = 0;
    std::vector<LevelCheck_Run> runs;
    if (!LevelCheck_ParseName(file.c_str(), &level, &point) ||
        !LevelCheck_ReadRecording(file.c_str(), &runs)) {
      continue;
    }
    std::vector<int> keys = Flatten(runs);
    Played p = Play(level, point, keys);
    int at[4] = {
        FirstStep(p, [](const StepFacts& a, const StepFacts& b) { return b.filled > a.filled; }),
        FirstStep(p, [](const StepFacts& a,
                        const StepFacts& b) { return b.barrels < a.barrels && b.fires > a.fires; }),
        // Well into its flight.
        FirstStep(p, [](const StepFacts& a, const StepFacts& b) { return a.arrows && b.arrows; }),
        FirstStep(p, [](const StepFacts& a, const StepFacts& b) { return b.point != a.point; }),
    };
    if (at[2]) at[2] += 20;
    for (int w = 0; w < 4; w++) {
      if (found[w] || !at[w] || at[w] >= p.result.steps) continue;
      found[w] = 1;
      out.push_back({wanted[w], file, level, point, keys, at[w], 0});
    }
    // A death, and a barrel burnt if no recording burns one: the recording up
    // to a step, then one way held until something happens.
    const int ways[] = {1 << InputKey_Up, 1 << InputKey_Down, 1 << InputKey_Left,
                        1 << InputKey_Right};
    for (int part = 1; part <= 3 && (death.file.empty() || !found[1]); part++) {
      int m = p.result.steps * part / 4;
      for (int way : ways) {
        std::vector<int> tried(keys.begin(), keys.begin() + m);
        tried.insert(tried.end(), 240, way);
        Played q = Play(level, point, tried);
        int burnt = FirstStep(q, [](const StepFacts& a, const StepFacts& b) {
          return b.barrels < a.barrels && b.fires > a.fires;
        });
        if (!found[1] && burnt > m) {
          found[1] = 1;
          out.push_back({wanted[1], file, level, point, tried, burnt, 0});
        }
        if (death.file.empty() && q.result.reset == GameLevelReset_Died) {
          tried.resize(q.result.steps);
          death = {"a death", file, level, point, tried, q.result.steps, 1};
        }
      }
    }
  }
  if (!death.file.empty()) out.push_back(death);
  return out;
}

class Exactness : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, chdir(RepoRoot().c_str())); }
};

// For every moment and every k: back k steps (all the way: to the build), the
// digest of k steps before; then the recorded keys from there, every digest
// after it, to the same end.
TEST_F(Exactness, BackKStepsIsTheWorldOfKStepsBeforeAndTheSameKeysGiveTheSameFuture) {
  std::vector<Moment> moments = FindMoments();
  std::vector<std::string> kinds;
  for (const Moment& m : moments) kinds.push_back(m.what);
  for (const char* want : {"a pit filled", "a barrel burning", "an arrow in flight",
                           "a save point touched", "a death"}) {
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), want), kinds.end())
        << "no shipped recording shows " << want;
  }
  for (const Moment& m : moments) {
    Played orig = Play(m.level, m.point, m.keys);
    ASSERT_GE((int)orig.d.size(), m.step + 1) << m.file;
    // From a death the first step back lands on the last step alive.
    int from = m.dead ? m.step - 1 : m.step;
    int lead = m.dead ? 1 : 0;
    for (int k : {1, 59, 60, 61, 600, -1}) {
      int back = k < 0 ? from : k;
      if (back > from) continue;
      int frames = lead + (k < 0 ? FramesBack(from) + 3 : FramesBack(back));
      int target = from - back;
      SCOPED_TRACE(std::string(m.what) + " in " + m.file + " at step " + std::to_string(m.step) +
                   ", back " + (k < 0 ? "all the way" : std::to_string(k)));
      std::vector<int> keys(m.keys.begin(), m.keys.begin() + m.step);
      keys.insert(keys.end(), frames, B);
      keys.insert(keys.end(), m.keys.begin() + target, m.keys.end());
      Played again = Play(m.level, m.point, keys);
      int shown = m.step + frames;  // index in again.d of the world after the last step back
      ASSERT_LT(shown, (int)again.d.size());
      EXPECT_EQ(again.d[shown], orig.d[target]);
      ASSERT_EQ(again.d.size() - shown, orig.d.size() - target);
      int same = 0;
      for (size_t j = 1; shown + j < again.d.size(); j++) {
        same += again.d[shown + j] == orig.d[target + j];
      }
      EXPECT_EQ(same, (int)(again.d.size() - shown - 1));
      EXPECT_EQ(again.result.reset, orig.result.reset);
    }
  }
}

// Holding the key at the oldest moment goes no further and says so; what was
// there to go back to ends at the last build (here, the restart key).
TEST_F(Exactness, ReachEndsAtTheLastBuild) {
  std::vector<std::string> files = Recordings();
  ASSERT_FALSE(files.empty());
  int level = 0, point = 0;
  std::vector<LevelCheck_Run> runs;
  ASSERT_TRUE(LevelCheck_ParseName(files[0].c_str(), &level, &point));
  ASSERT_TRUE(LevelCheck_ReadRecording(files[0].c_str(), &runs));
  std::vector<int> keys = Flatten(runs);
  keys.resize(std::min<size_t>(keys.size(), 100));
  const int T = 1 << InputKey_Restart;
  std::vector<int> play = keys;
  play.push_back(T);  // built anew at the save point
  play.insert(play.end(), keys.begin(), keys.begin() + 30);
  play.insert(play.end(), 50, B);
  Played p = Play(level, point, play);
  ASSERT_EQ((int)p.d.size(), (int)play.size() + 1);
  // Back at the world as the restart built it, and no further.
  EXPECT_EQ(p.d.back(), p.d[keys.size() + 1]);
  EXPECT_EQ(Rewind_Step(), 0);
  EXPECT_TRUE(Rewind_AtOldest());
  EXPECT_EQ(Rewind_Oldest(), 0);
}

// Past the cap the oldest history goes, but never so much that less than the
// least reach is kept; going back stops at the oldest moment kept, says so, and
// is still exact there. The ceiling drops whatever is kept beyond it.
TEST_F(Exactness, PastTheCapTheOldestGoesFirst) {
  std::vector<std::string> files = Recordings();
  ASSERT_FALSE(files.empty());
  int level = 0, point = 0;
  std::vector<LevelCheck_Run> runs;
  ASSERT_TRUE(LevelCheck_ParseName(files[0].c_str(), &level, &point));
  ASSERT_TRUE(LevelCheck_ReadRecording(files[0].c_str(), &runs));
  // Short of the exit, where play stops.
  int steps = LevelCheck_Play(level, point, runs, LevelCheck_DefaultSeed, 0).steps;
  std::vector<int> keys = Flatten(runs);
  keys.resize(std::min<size_t>(keys.size(), steps - 30));
  ASSERT_GE(keys.size(), 300u);
  Played orig = Play(level, point, keys);

  struct Case {
    int min_steps;
    size_t budget, ceiling;
    int oldest;  // where going back from the end stops
  } cases[] = {
      // Over a one-byte budget: only what reaches back 120 steps stays.
      {120, 1, 0, ((int)keys.size() - 120) / History_Interval * History_Interval},
      // Over a one-byte ceiling, whatever the reach: only the newest snapshot.
      {0, 0, 1, (int)keys.size() / History_Interval * History_Interval},
      // Within the limits: back to the build.
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("limits " + std::to_string(c.min_steps) + " " + std::to_string(c.budget) + " " +
                 std::to_string(c.ceiling));
    History_SetLimits(c.min_steps, c.budget, c.ceiling);
    std::vector<int> play = keys;
    play.insert(play.end(), keys.size() + 10, B);
    Played p = Play(level, point, play);
    History_SetLimits(0, 0, 0);
    EXPECT_EQ(Rewind_Oldest(), c.oldest);
    EXPECT_EQ(Rewind_Step(), c.oldest);
    EXPECT_TRUE(Rewind_AtOldest());
    EXPECT_EQ(p.d.back(), orig.d[c.oldest]);
  }
}

// Snapshots of a world built by hand: the records' pool hands out the same
// records after going back, and the random generator and the kept game state
// are put back with the world.
TEST(History, PutsBackThePoolTheRandomStateAndTheKeptBytes) {
  LevelCheck_Init();
  GameLib_DelEnts();
  static int kept = 7;
  History_Keep(&kept, sizeof(kept));
  for (int i = 0; i < 5; i++) {
    Entity* e = Entity_New();
    e->pos[0] = (float)i;
    GameLib_AddEntity(e);
  }
  Random_Seed(99);
  History_Reset();
  Entity* first = GameLib_GetEntity(0);
  Entity* second = GameLib_GetEntity(1);

  // What follows the snapshot: removals, new records, numbers drawn, the kept value.
  auto future = [&]() {
    std::vector<void*> got;
    GameLib_DelEntity(first);
    GameLib_DelEntity(second);
    GameLib_Compactate();
    for (int i = 0; i < 4; i++) {
      Entity* e = Entity_New();
      got.push_back(e);
      GameLib_AddEntity(e);
    }
    got.push_back((void*)(long)Random_Next());
    return got;
  };
  std::vector<void*> once = future();
  kept = 8;
  EXPECT_EQ(History_Restore(0), 0);
  EXPECT_EQ(kept, 7);
  EXPECT_EQ(GameLib_NumEntities(), 5);
  EXPECT_EQ(GameLib_GetEntity(0), first);
  EXPECT_EQ(GameLib_GetEntity(1)->pos[0], 1.0f);
  EXPECT_EQ(future(), once);
  GameLib_DelEnts();
}

}  // namespace
