// Every level, and every save-point segment of a level, is completed by its
// recorded input in tests/solutions; every segment has a recording; the last
// level ends the game.
#include <stdio.h>
#include <string.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "game/GameMap.h"
#include "game/main_progress.h"
#include "platform/Input.h"
#include "tools/levelcheck.h"
#include "tools/levellint.h"

#include <gtest/gtest.h>

namespace {

// The repository root, from this file's own path, so that the table can be
// listed before ctest sets the working directory.
std::string RepoRoot() {
  std::string f = __FILE__;
  size_t cut = f.rfind("/tests/");
  return cut == std::string::npos ? std::string(".") : f.substr(0, cut);
}

std::vector<std::string> ListDir(const std::string& dir, const char* prefix, const char* suffix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.rfind(prefix, 0) == 0 && n.size() > strlen(suffix) &&
          n.compare(n.size() - strlen(suffix), strlen(suffix), suffix) == 0) {
        names.push_back(n);
      }
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Recordings() {
  return ListDir(RepoRoot() + "/tests/solutions", "level_", ".txt");
}

// Save point numbers and end points of one level file, read as the loader reads it.
struct LevelFacts {
  std::set<int> points;
  int end_points = 0;
};

LevelFacts ReadFacts(const std::string& path) {
  LevelFacts facts;
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return facts;
  char line[1025];
  line[1024] = 0;
  Aux_Linea(f, line);
  int w = 0, h = 0;
  sscanf(line, "%d %d", &w, &h);
  for (int j = 0; j < h; j++) {
    Aux_Linea(f, line);
    int len = (int)strlen(line);
    for (int i = 0; i < w && 2 * i < len; i++) {
      if (line[2 * i] == 'S') facts.points.insert(line[2 * i + 1] - '0');
      if (line[2 * i] == 'F') facts.end_points++;
    }
  }
  fclose(f);
  return facts;
}

class Solution : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { ASSERT_EQ(0, chdir(RepoRoot().c_str())); }
};

TEST_P(Solution, CompletesItsLevel) {
  std::string path = "tests/solutions/" + GetParam();
  int level = -1, point = -1;
  ASSERT_TRUE(LevelCheck_ParseName(path.c_str(), &level, &point)) << path;
  std::vector<LevelCheck_Run> runs;
  ASSERT_TRUE(LevelCheck_ReadRecording(path.c_str(), &runs)) << path;

  LevelCheck_Result r = LevelCheck_Play(level, point, runs, LevelCheck_DefaultSeed, 0);
  EXPECT_TRUE(r.completed) << LevelCheck_Describe(path.c_str(), r);
  // Only the last level may finish the game; any other leads to the next one.
  char next[64];
  snprintf(next, sizeof(next), "data/level_%02d.txt", level + 1);
  bool last = access(next, F_OK) != 0;
  EXPECT_EQ(last ? GameLevelReset_GameFinished : GameLevelReset_LevelComplete, r.reset) << path;
  if (!last) {
    EXPECT_EQ(level + 1, game_level);
  }
}

// A person cannot hold a key to the step: every run of a recording still
// completes the level when held 1 or 2 steps shorter or longer (or, for a run
// that can be left out, longer), the rest of the recording unchanged.
TEST_P(Solution, EveryRunHasTwoStepsOfSlack) {
#ifdef TESTS_SKIP_LEVEL_SWEEPS
  GTEST_SKIP() << "a level-data sweep: the plain build runs it";
#endif
  std::string path = "tests/solutions/" + GetParam();
  int level = -1, point = -1;
  ASSERT_TRUE(LevelCheck_ParseName(path.c_str(), &level, &point)) << path;
  std::vector<LevelCheck_Run> runs;
  ASSERT_TRUE(LevelCheck_ReadRecording(path.c_str(), &runs)) << path;
  const int need = 2;
  std::vector<LevelCheck_Slack> slack =
      LevelCheck_SlackOf(level, point, runs, LevelCheck_DefaultSeed, need);
  ASSERT_EQ(runs.size(), slack.size()) << path << " does not complete";
  std::string tight;
  int count = 0;
  for (const LevelCheck_Slack& s : slack) {
    const LevelCheck_Run& run = runs[s.run];
    if (LevelCheck_SlackMargin(s, run.steps) >= need) continue;
    count++;
    tight += path + ":" + std::to_string(run.line) + ": " + LevelCheck_KeysText(run.keys) + " " +
             std::to_string(run.steps) + " completes only from " +
             std::to_string(run.steps - s.shorter) + " to " + std::to_string(run.steps + s.longer) +
             " steps\n";
  }
  EXPECT_EQ(0, count) << tight;
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
  return info.param.substr(0, info.param.size() - 4);  // without ".txt"
}

INSTANTIATE_TEST_SUITE_P(Recorded, Solution, ::testing::ValuesIn(Recordings()), CaseName);

class Levels : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, chdir(RepoRoot().c_str())); }
};

// Ten levels numbered without a gap from 00, each starting at save point 1,
// each save point with a recording that starts there, the end point in the
// last level only.
TEST_F(Levels, EverySegmentHasARecordingAndTheLastLevelEndsTheGame) {
  std::vector<std::string> files = ListDir("data", "level_", ".txt");
  ASSERT_GE(files.size(), 10u);
  std::vector<std::string> recordings = Recordings();
  std::set<std::string> have(recordings.begin(), recordings.end());
  for (size_t k = 0; k < files.size(); k++) {
    char expect[32];
    snprintf(expect, sizeof(expect), "level_%02d.txt", (int)k);
    ASSERT_EQ(expect, files[k]) << "levels must be numbered from 00 without a gap";

    LevelFacts facts = ReadFacts("data/" + files[k]);
    EXPECT_TRUE(facts.points.count(1)) << files[k] << " has no save point 1";
    for (int p : facts.points) {
      char rec[32];
      snprintf(rec, sizeof(rec), "level_%02d_%d.txt", (int)k, p);
      EXPECT_TRUE(have.count(rec)) << files[k] << ": no recording " << rec;
    }
    bool last = k + 1 == files.size();
    EXPECT_EQ(last ? 1 : 0, facts.end_points) << files[k];
  }
  for (const std::string& rec : recordings) {
    int level = 0, point = 0;
    ASSERT_TRUE(LevelCheck_ParseName(rec.c_str(), &level, &point)) << rec;
    char lf[32];
    snprintf(lf, sizeof(lf), "data/level_%02d.txt", level);
    EXPECT_TRUE(ReadFacts(lf).points.count(point))
        << rec << " starts at a save point " << lf << " does not have";
  }
}

class Lint : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { ASSERT_EQ(0, chdir(RepoRoot().c_str())); }
};

// A shipped level passes the lint with warnings taken as errors: its rooms
// are closed by walls two cells thick, the exit is in reach from every save
// point, and nothing the player must see is hidden or in the dark.
TEST_P(Lint, PassesWithWarningsAsErrors) {
  std::string path = "data/" + GetParam() + ".txt";
  std::string findings;
  for (const LevelLint_Finding& f : LevelLint_Check(path.c_str())) {
    findings += LevelLint_Format(path.c_str(), f) + "\n";
  }
  EXPECT_EQ("", findings);
}

std::vector<std::string> Levels() {
  std::vector<std::string> names = ListDir(RepoRoot() + "/data", "level_", ".txt");
  for (std::string& n : names) n = n.substr(0, n.size() - 4);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Shipped, Lint, ::testing::ValuesIn(Levels()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// Holding one direction (or two together) from any save point for half a
// minute finishes no level: each one asks for more than walking on.
TEST_F(Levels, NoLevelIsFinishedByHoldingOneWay) {
#ifdef TESTS_SKIP_LEVEL_SWEEPS
  GTEST_SKIP() << "a level-data sweep: the plain build runs it";
#endif
  const int U = 1 << InputKey_Up, D = 1 << InputKey_Down;
  const int L = 1 << InputKey_Left, R = 1 << InputKey_Right;
  const int ways[8] = {U, D, L, R, U | L, U | R, D | L, D | R};
  for (const std::string& rec : Recordings()) {
    int level = 0, point = 0;
    ASSERT_TRUE(LevelCheck_ParseName(rec.c_str(), &level, &point));
    for (int keys : ways) {
      LevelCheck_Result r =
          LevelCheck_Play(level, point, {{keys, 1800}}, LevelCheck_DefaultSeed, 0);
      EXPECT_FALSE(r.completed) << rec << " keys " << keys << ": "
                                << LevelCheck_Describe(rec.c_str(), r);
    }
  }
}

}  // namespace
