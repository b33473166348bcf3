// The solver on small levels with known answers (tests/solver/): a barrel
// that can only be lost, two barrels whose order matters, a spare gate, a
// barrel that must go round lava and one that must burn to free another.
// Every route found is walked again here, cell by cell, on the model.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "tests/scratch.h"
#include "tools/levelcheck.h"
#include "tools/levellint.h"
#include "tools/levelsolve.h"

#include <gtest/gtest.h>

namespace {

std::string Fixture(const char* name) {
  std::string f = __FILE__;
  return f.substr(0, f.rfind('/')) + "/solver/" + name;
}

LevelSolve_Model Load(const char* name, int point = 1) {
  LevelSolve_Model m;
  std::string why;
  EXPECT_EQ(1, LevelSolve_Load(Fixture(name).c_str(), point, &m, &why)) << name << ": " << why;
  return m;
}

// Walks a route's path on the model from the start: 1 when every step is
// allowed and the last reaches an exit; counts its pushes and fills.
int WalkPath(const LevelSolve_Model& m, const std::string& path, int* pushes, int* burnt,
             std::string* why) {
  std::vector<unsigned char> kind = m.kind;
  std::vector<int> barrels = m.barrels;
  int player = m.start, W = m.w + 2;
  const int step[4] = {-W, W, -1, 1};
  *pushes = *burnt = 0;
  for (size_t k = 0; k < path.size(); k++) {
    const char* at = strchr("udlrUDLR", path[k]);
    if (!at) return *why = "bad letter", 0;
    int d = (int)(at - "udlrUDLR") % 4, push = at - "udlrUDLR" >= 4;
    int to = player + step[d];
    auto b = std::find(barrels.begin(), barrels.end(), to);
    if (push != (b != barrels.end())) return *why = "push letter without a barrel", 0;
    if (push) {
      int beyond = to + step[d];
      if (std::find(barrels.begin(), barrels.end(), beyond) != barrels.end())
        return *why = "barrel into barrel", 0;
      if (kind[beyond] == LevelSolve_Pit) {
        kind[beyond] = LevelSolve_Floor;
        barrels.erase(b);
      } else if (kind[beyond] == LevelSolve_Lava) {
        barrels.erase(b);
        ++*burnt;
      } else if (kind[beyond] == LevelSolve_Floor || kind[beyond] == LevelSolve_Exit) {
        *b = beyond;
      } else {
        return *why = "barrel into a wall", 0;
      }
      ++*pushes;
    }
    if (kind[to] == LevelSolve_Exit) return k + 1 == path.size() ? 1 : (*why = "past the exit", 0);
    if (kind[to] != LevelSolve_Floor) return *why = "player onto " + std::to_string(kind[to]), 0;
    player = to;
  }
  return *why = "never reached the exit", 0;
}

void ExpectRouteWalks(const LevelSolve_Model& m, const LevelSolve_Result& r, const char* name) {
  int pushes = 0, burnt = 0;
  std::string why;
  EXPECT_TRUE(WalkPath(m, r.path, &pushes, &burnt, &why))
      << name << ": " << why << " in " << r.path;
  EXPECT_EQ(r.pushes, pushes) << name;
  EXPECT_EQ(r.moves, (int)r.path.size()) << name;
  EXPECT_EQ(r.pushes, (int)r.route.size()) << name;
}

std::vector<std::string> Wheres(const LevelSolve_Model& m, const std::vector<int>& which,
                                const std::vector<int>& cells) {
  std::vector<std::string> out;
  for (int k : which) out.push_back(LevelSolve_Where(m, cells[k]));
  return out;
}

TEST(Solver, FixturesGiveTheirKnownAnswers) {
  struct Case {
    const char* name;
    int status, pushes, moves;
    int traps_at_least;  // -1: none
    int greedy;
    std::vector<std::string> spare, idle;
  } cases[] = {
      // The barrel stands against the top wall: it can only slide into a corner.
      {"corner.txt", LevelSolve_NoSolution, 0, 0, 0, 0, {}, {}},
      // The near barrel must step aside so that the far one goes first.
      {"order.txt", LevelSolve_Solved, 6, 16, 1, 0, {}, {}},
      // Either gate will do; the left one keeps out of the arrows.
      {"spare.txt", LevelSolve_Solved, 2, 11, 1, 1, {"7:9", "7:23"}, {"5:9", "5:23"}},
      // Pushed straight on, the barrel burns; it goes down and round.
      {"lava.txt", LevelSolve_Solved, 7, 16, 1, 1, {}, {}},
      // The first barrel blocks the corridor and can only go into the lava.
      {"burn.txt", LevelSolve_Solved, 2, 9, 1, 0, {}, {}},
  };
  for (const Case& c : cases) {
    LevelSolve_Model m = Load(c.name);
    LevelSolve_Findings f = LevelSolve_Analyse(m, LevelSolve_Limits(), LevelSolve_AskAll);
    ASSERT_EQ(c.status, f.best.status) << c.name;
    if (c.status != LevelSolve_Solved) continue;
    EXPECT_EQ(c.pushes, f.best.pushes) << c.name;
    EXPECT_EQ(c.moves, f.best.moves) << c.name;
    ExpectRouteWalks(m, f.best, c.name);
    EXPECT_TRUE(f.traps_complete) << c.name;
    EXPECT_GE(f.traps, c.traps_at_least) << c.name;
    EXPECT_EQ(c.greedy, f.greedy) << c.name << ": " << f.greedy_why;
    EXPECT_EQ(c.spare, Wheres(m, f.spare_pits, m.pits)) << c.name;
    EXPECT_EQ(c.idle, Wheres(m, f.idle_barrels, m.barrels)) << c.name;
  }
}

TEST(Solver, TheRoutesSayWhatTheyBurnSkipAndCross) {
  // Burning: the first push goes into the lava; with the lava a wall there is no way.
  LevelSolve_Model burn = Load("burn.txt");
  LevelSolve_Result r = LevelSolve_Solve(burn, LevelSolve_Limits());
  ASSERT_EQ(LevelSolve_Solved, r.status);
  int pushes = 0, burnt = 0;
  std::string why;
  ASSERT_TRUE(WalkPath(burn, r.path, &pushes, &burnt, &why)) << why;
  EXPECT_EQ(1, burnt);
  for (unsigned char& k : burn.kind)
    if (k == LevelSolve_Lava) k = LevelSolve_Wall;
  EXPECT_EQ(LevelSolve_NoSolution, LevelSolve_Solve(burn, LevelSolve_Limits()).status);

  // Round the lava: nothing burns, and the barrel turns twice.
  LevelSolve_Model lava = Load("lava.txt");
  r = LevelSolve_Solve(lava, LevelSolve_Limits());
  ASSERT_TRUE(WalkPath(lava, r.path, &pushes, &burnt, &why)) << why;
  EXPECT_EQ(0, burnt);
  int turns = 0;
  for (size_t k = 1; k < r.route.size(); k++) turns += r.route[k].dir != r.route[k - 1].dir;
  EXPECT_EQ(3, turns) << r.path;  // right, down, right, down

  // The spare gate: the left one skips the shooter's lane that the right one's way crosses.
  LevelSolve_Model spare = Load("spare.txt");
  LevelSolve_Findings f = LevelSolve_Analyse(spare, LevelSolve_Limits(), LevelSolve_AskSpare);
  ASSERT_EQ(1u, f.skip_pits.size());
  EXPECT_EQ("7:9", LevelSolve_Where(spare, spare.pits[f.skip_pits[0]]));
  EXPECT_EQ("3:19", LevelSolve_Where(spare, spare.lanes[f.skip_lanes[0]].shooter));
  EXPECT_TRUE(f.best.lanes_crossed.empty());
  LevelSolve_Model sealed = spare;
  sealed.kind[spare.pits[0]] = LevelSolve_Sealed;
  LevelSolve_Result right = LevelSolve_Solve(sealed, LevelSolve_Limits());
  ASSERT_EQ(LevelSolve_Solved, right.status);
  EXPECT_EQ(1u, right.lanes_crossed.size());
  ExpectRouteWalks(sealed, right, "spare.txt, left pit sealed");

  // The order trap: the first of them pushes a barrel out of line too soon.
  LevelSolve_Model order = Load("order.txt");
  f = LevelSolve_Analyse(order, LevelSolve_Limits(), LevelSolve_AskTraps | LevelSolve_AskGreedy);
  ASSERT_FALSE(f.trap_first.empty());
  EXPECT_NE(std::string::npos, f.greedy_why.find("6:13")) << f.greedy_why;
}

TEST(Solver, StopsOnItsLimitsAndSaysSo) {
  LevelSolve_Model m = Load("order.txt");
  LevelSolve_Limits tiny;
  tiny.states = 20;
  LevelSolve_Findings f = LevelSolve_Analyse(m, tiny, LevelSolve_AskAll);
  EXPECT_EQ(LevelSolve_StateBudget, f.best.status);
  EXPECT_NE(std::string::npos,
            LevelSolve_Report("order", m, f).find("stopped at the state budget after"));
  LevelSolve_Limits no_time;
  no_time.seconds = -1;  // spent before the first look at the clock
  EXPECT_EQ(LevelSolve_TimeLimit, LevelSolve_Solve(m, no_time).status);
}

TEST(Solver, LoadingSaysWhatIsWrong) {
  LevelSolve_Model m;
  std::string why;
  EXPECT_EQ(0, LevelSolve_Load("no/such/level.txt", 1, &m, &why));
  EXPECT_EQ("cannot be opened", why);
  EXPECT_EQ(-1, LevelSolve_Load(Fixture("order.txt").c_str(), 2, &m, &why));
  EXPECT_EQ("no save point S2", why);
  EXPECT_EQ(-1, LevelSolve_Load(Fixture("order.txt").c_str(), 12, &m, &why));
}

// The lint: no solution is an error at the save point, a spare gate that
// skips the arrows a warning at its pit, and a segment without a decision a
// note, only when notes are asked for.
TEST(Solver, TheLintReportsNoSolutionASpareGateAndNoDecision) {
  std::string corner = Fixture("corner.txt");
  std::string text;
  for (const LevelLint_Finding& f : LevelLint_Check(corner.c_str())) {
    text += LevelLint_Format(corner.c_str(), f) + "\n";
  }
  EXPECT_NE(std::string::npos, text.find(corner + ":5:7: error: no solution from S1")) << text;
  std::string spare = Fixture("spare.txt");
  text.clear();
  for (const LevelLint_Finding& f : LevelLint_Check(spare.c_str())) {
    text += LevelLint_Format(spare.c_str(), f) + "\n";
  }
  EXPECT_NE(std::string::npos,
            text.find(spare + ":7:9: warning: the spiked pit is spare from S1, and filling it lets "
                              "the route skip the lane of the arrow shooter at 3:19"))
      << text;
  EXPECT_EQ(std::string::npos, text.find(":7:23: warning: the spiked pit is spare")) << text;

  char dir[] = "/tmp/solve_lintXXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string plain = std::string(dir) + "/plain.txt";
  FILE* f = fopen(plain.c_str(), "w");
  ASSERT_TRUE(f);
  fputs(
      "11 7\n"
      "# # # # # # # # # # # \n"
      "# # # # # l # # # # # \n"
      "# # S1. B . | . E # # \n"
      "# # # # # # # # # # # \n"
      "# # # # # # # # # # # \n",
      f);
  fclose(f);
  auto notes = [&](int ask) {
    int n = 0;
    for (const LevelLint_Finding& x : LevelLint_Check(plain.c_str(), ask)) {
      n += x.severity == LevelLint_Note &&
           x.text.find("no decision to make from S1") != std::string::npos;
    }
    return n;
  };
  EXPECT_EQ(0, notes(0));
  EXPECT_EQ(1, notes(1));
  unlink(plain.c_str());
  rmdir(dir);
}

int RunCommand(const std::string& cmd, std::string* out) {
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  while (fgets(buf, sizeof(buf), p)) *out += buf;
  int rc = pclose(p);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(Solver, TheCommandPrintsTheSolutionAndFindings) {
  const char* bin = getenv("GAME_BINARY_DIR");
  if (!bin) GTEST_SKIP() << "GAME_BINARY_DIR is set by ctest";
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {Fixture("order.txt") + " 1", 0, "from S1: solved: 6 pushes, 16 moves, "},
      {Fixture("order.txt"), 0, "   1. 6:9 up (after 3 moves)\n"},
      {Fixture("order.txt"), 0, "  greedy: fails: no barrel can be pushed into the spiked pit"},
      {Fixture("spare.txt"), 0, "  spare pits: 7:9, 7:23\n"},
      {Fixture("spare.txt"), 0, "    7:9 lets the route skip the lane of the shooter at 3:19\n"},
      {Fixture("burn.txt"), 0, "5:11 up into the lava"},
      {Fixture("corner.txt"), 1, "from S1: no solution from S1"},
      {"-states 10 " + Fixture("order.txt"), 1, "stopped at the state budget"},
      {Fixture("order.txt") + " 3", 1, "no save point S3"},
      {"-states x " + Fixture("order.txt"), 2, "usage:"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(c.status, RunCommand("'" + std::string(bin) + "/levelcheck' -solve " + c.args, &out))
        << c.args << "\n"
        << out;
    EXPECT_NE(std::string::npos, out.find(c.says)) << c.args << "\n" << out;
  }
}

// -solve -record drives the game along the route: the recording it writes
// completes the level when replayed, widened as -widen does.
TEST(Solver, RecordDrivesTheGameToARecordingThatCompletes) {
  const char* bin = getenv("GAME_BINARY_DIR");
  if (!bin) GTEST_SKIP() << "GAME_BINARY_DIR is set by ctest";
  for (const char* name : {"burn.txt", "corner.txt"}) {
    ScratchDir dir;
    dir.Make("solve_record_", false);
    std::string data = dir.path() + "/data";
    ASSERT_EQ(
        0, system(("mkdir '" + data + "' && cp '" + Fixture(name) + "' '" + data + "/level_00.txt'")
                      .c_str()));
    std::string out;
    int rc = RunCommand(
        "cd '" + dir.path() + "' && '" + bin + "/levelcheck' -solve -record 0 1 level_00_1.txt",
        &out);
    if (std::string(name) == "corner.txt") {
      EXPECT_EQ(1, rc) << out;
      EXPECT_NE(std::string::npos, out.find("no solution from S1")) << out;
      continue;
    }
    ASSERT_EQ(0, rc) << name << "\n" << out;
    EXPECT_NE(std::string::npos, out.find("level_00_1.txt: completed after")) << out;
    EXPECT_NE(std::string::npos, out.find("tighter than 2 steps either way")) << out;
    // Replayed here, from the files it wrote.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    std::vector<LevelCheck_Run> runs;
    EXPECT_TRUE(LevelCheck_ReadRecording("level_00_1.txt", &runs));
    LevelCheck_Result r = LevelCheck_Play(0, 1, runs, LevelCheck_DefaultSeed, 0);
    EXPECT_TRUE(r.completed) << name << ": " << LevelCheck_Describe("replay", r);
    ASSERT_EQ(0, chdir(cwd));
  }
}

}  // namespace
