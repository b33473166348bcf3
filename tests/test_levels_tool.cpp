// The level checker itself: it names what killed the player, notices input
// that runs out, a missing level or save point, rejects malformed recordings,
// and gives the same final world when the same run is made twice.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/main_progress.h"
#include "platform/Input.h"
#include "tests/scratch.h"
#include "tools/levelcheck.h"
#include "tools/levellint.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

const int R = 1 << InputKey_Right;
const int U = 1 << InputKey_Up;

// A scratch working directory with data/ holding the small levels below.
class Checker : public ::testing::Test {
 protected:
  void SetUp() override {
    // The catalogue's pictures come from the repository, where ctest starts us.
    LevelCheck_Init();
    scratch_.Make("levelcheck_", true);
    ASSERT_EQ(0, mkdir("data", 0755));
  }
  void TearDown() override { scratch_.Remove(); }
  void Level(int n, const char* text) {
    char name[64];
    snprintf(name, sizeof(name), "data/level_%02d.txt", n);
    FILE* f = fopen(name, "w");
    ASSERT_TRUE(f);
    fputs(text, f);
    fclose(f);
  }
  void File(const char* name, const char* text) {
    FILE* f = fopen(name, "w");
    ASSERT_TRUE(f);
    fputs(text, f);
    fclose(f);
  }
  ScratchDir scratch_;
};

// One corridor: start at cell 1, the hazard at cell 4, the exit at cell 7.
const char* Corridor(char hazard) {
  static char text[256];
  snprintf(text, sizeof(text),
           "9 3\n"
           "# # # # # # # # # \n"
           "# S1. . %c . . E # \n"
           "# # # # # # # # # \n",
           hazard);
  return text;
}

TEST_F(Checker, NamesWhatKilledThePlayerAndWhere) {
  struct Case {
    char hazard;
    const char* cause;
  } cases[] = {{'|', "pit"}, {'L', "lava"}};
  for (const Case& c : cases) {
    Level(0, Corridor(c.hazard));
    LevelCheck_Result r = LevelCheck_Play(0, 1, {{R, 200}}, LevelCheck_DefaultSeed, 0);
    EXPECT_FALSE(r.completed) << c.cause;
    EXPECT_EQ(1, r.reset) << c.cause;
    EXPECT_STREQ(c.cause, r.cause);
    EXPECT_LT(r.steps, 200) << "the run stops at the death";
    // The hazard's square reaches 18 pixels either side of the centre of cell 4.
    EXPECT_NEAR(4 * 32 + 16, r.death_x, 18.01f) << c.cause;
    std::string line = LevelCheck_Describe("x", r);
    EXPECT_NE(std::string::npos, line.find(std::string("died by ") + c.cause)) << line;
  }
}

TEST_F(Checker, AnArrowFromAheadKillsAPlayerWhoWaits) {
  Level(0,
        "9 3\n"
        "# # # # # # # # # \n"
        "# S1. . . . . . < \n"
        "# # # # # # # # # \n");
  LevelCheck_Result r = LevelCheck_Play(0, 1, {{0, 300}}, LevelCheck_DefaultSeed, 0);
  EXPECT_EQ(1, r.reset);
  EXPECT_STREQ("arrow", r.cause);
  EXPECT_NEAR(48, r.death_x, 0.01f);  // it never moved from the save point
}

TEST_F(Checker, WalkingIntoTheExitCompletesAndRunningOutOfInputDoesNot) {
  Level(0, Corridor('.'));
  LevelCheck_Result done = LevelCheck_Play(0, 1, {{R, 300}}, LevelCheck_DefaultSeed, 0);
  EXPECT_TRUE(done.completed);
  EXPECT_EQ(2, done.reset);
  EXPECT_EQ(1, game_level);
  EXPECT_LT(done.steps, 300);

  LevelCheck_Result shy = LevelCheck_Play(0, 1, {{R, 20}, {0, 10}}, LevelCheck_DefaultSeed, 0);
  EXPECT_FALSE(shy.completed);
  EXPECT_EQ(0, shy.reset);
  EXPECT_EQ(30, shy.steps);
  EXPECT_EQ(30, shy.input_steps);
  EXPECT_GT(shy.player_x, 48.0f);
  EXPECT_LT(shy.player_x, 7 * 32.0f);
  EXPECT_NE(std::string::npos, LevelCheck_Describe("x", shy).find("input ran out"));
}

// T in a recording presses the restart key: the walk toward the exit starts
// over from the save point, so the same walk no longer reaches it.
TEST_F(Checker, TheRestartKeyInARecordingStartsTheLevelAgain) {
  Level(0, Corridor('.'));
  const int T = 1 << InputKey_Restart;
  LevelCheck_Result r =
      LevelCheck_Play(0, 1, {{R, 35}, {0, 1}, {R, 35}}, LevelCheck_DefaultSeed, 0);
  EXPECT_TRUE(r.completed);
  LevelCheck_Result again =
      LevelCheck_Play(0, 1, {{R, 35}, {T, 1}, {R, 35}}, LevelCheck_DefaultSeed, 0);
  EXPECT_FALSE(again.completed) << LevelCheck_Describe("x", again);
  EXPECT_LT(again.player_x, 5 * 32.0f);
}

TEST_F(Checker, TheEndPointFinishesTheGame) {
  Level(0,
        "5 3\n"
        "# # # # # \n"
        "# S1. F # \n"
        "# # # # # \n");
  LevelCheck_Result r = LevelCheck_Play(0, 1, {{R, 100}}, LevelCheck_DefaultSeed, 0);
  EXPECT_TRUE(r.completed);
  EXPECT_EQ(3, r.reset);
}

TEST_F(Checker, AMissingLevelOrSavePointIsAFailure) {
  LevelCheck_Result none = LevelCheck_Play(5, 1, {{R, 10}}, LevelCheck_DefaultSeed, 0);
  EXPECT_FALSE(none.built);
  EXPECT_FALSE(none.completed);
  EXPECT_NE(std::string::npos, LevelCheck_Describe("x", none).find("cannot be opened"));

  Level(0, Corridor('.'));
  LevelCheck_Result nobody = LevelCheck_Play(0, 2, {{R, 10}}, LevelCheck_DefaultSeed, 0);
  EXPECT_TRUE(nobody.built);
  EXPECT_FALSE(nobody.has_player);
  EXPECT_FALSE(nobody.completed);
  EXPECT_EQ(0, nobody.steps);
}

TEST_F(Checker, ReadsRecordingsAndRejectsMalformedOnes) {
  File("good.txt",
       "# a comment line\n"
       "R 40   # hold right\n"
       "\n"
       "ur 3\n"
       ". 20\n"
       "ZXJCT 1\n");
  std::vector<LevelCheck_Run> runs;
  ASSERT_TRUE(LevelCheck_ReadRecording("good.txt", &runs));
  ASSERT_EQ(4u, runs.size());
  EXPECT_EQ(R, runs[0].keys);
  EXPECT_EQ(40, runs[0].steps);
  EXPECT_EQ(U | R, runs[1].keys);
  EXPECT_EQ(0, runs[2].keys);
  EXPECT_EQ(20, runs[2].steps);
  EXPECT_EQ((1 << InputKey_Action1) | (1 << InputKey_Action2) | (1 << InputKey_Jump) |
                (1 << InputKey_Continue) | (1 << InputKey_Restart),
            runs[3].keys);

  // Written back and read again, the runs are the same.
  ASSERT_TRUE(LevelCheck_WriteRecording("again.txt", runs, "copy"));
  std::vector<LevelCheck_Run> again;
  ASSERT_TRUE(LevelCheck_ReadRecording("again.txt", &again));
  ASSERT_EQ(runs.size(), again.size());
  for (size_t k = 0; k < runs.size(); k++) {
    EXPECT_EQ(runs[k].keys, again[k].keys);
    EXPECT_EQ(runs[k].steps, again[k].steps);
  }

  const char* bad[] = {"Q 10\n", "R 0\n", "R -3\n", "R\n", "R 10 20\n", "10 R\n"};
  for (const char* text : bad) {
    File("bad.txt", text);
    EXPECT_FALSE(LevelCheck_ReadRecording("bad.txt", &runs)) << text;
  }
  EXPECT_FALSE(LevelCheck_ReadRecording("no_such_file.txt", &runs));

  int level = -1, point = -1;
  EXPECT_TRUE(LevelCheck_ParseName("tests/solutions/level_07_2.txt", &level, &point));
  EXPECT_EQ(7, level);
  EXPECT_EQ(2, point);
  EXPECT_FALSE(LevelCheck_ParseName("level_07.txt", &level, &point));
  EXPECT_FALSE(LevelCheck_ParseName("level_07_2.txt.bak", &level, &point));
}

// Runs a shell command; its output and exit status.
int RunCommand(const std::string& cmd, std::string* out) {
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  while (fgets(buf, sizeof(buf), p)) *out += buf;
  int rc = pclose(p);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The program itself on the real levels, as the README shows it: one line per
// recording and an exit status that says whether all of them completed.
TEST_F(Checker, TheProgramReportsARealLevelAndItsPitByExitStatus) {
  const char* bin = getenv("GAME_BINARY_DIR");
  const char* src = getenv("GAME_SOURCE_DIR");
  if (!bin || !src) GTEST_SKIP() << "GAME_BINARY_DIR and GAME_SOURCE_DIR are set by ctest";
  // From the start of the tenth level straight right into the pit its
  // barrel is for.
  File("level_09_1.txt", "R 100\n");
  std::string pit = scratch_.path() + "/level_09_1.txt";
  std::string good = std::string(src) + "/tests/solutions/level_09_1.txt";

  struct Case {
    std::string args;
    int status;
    const char* says;
    // clang-format off
  } cases[] = {
      {"'" + good + "'", 0, "completed after"},
      {"'" + pit + "'", 1, "died by pit"},
      {"'" + good + "' '" + pit + "'", 1, "1 of 2 completed"},
      {"'" + scratch_.path() + "/wrong_name.txt'", 1, "must be level_NN_P.txt"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string cmd = std::string("cd '") + src + "' && '" + bin + "/levelcheck' " + c.args;
    std::string out;
    EXPECT_EQ(c.status, RunCommand(cmd, &out)) << cmd << "\n" << out;
    EXPECT_NE(std::string::npos, out.find(c.says)) << cmd << "\n" << out;
  }
}

// Barrels, pits, shooters with their random delays and a save point: the
// same recording twice gives the same world, step for step.
TEST_F(Checker, TheSameRunTwiceEndsInTheSameWorld) {
  Level(0,
        "12 5\n"
        "# # # # # # # # # # V # \n"
        "# S1. . . . . . . . . # \n"
        "# . B . | . S2. . . . # \n"
        "# . . . . . . . . . . # \n"
        "# # # # # # # # # A # # \n");
  std::vector<LevelCheck_Run> runs = {{1 << InputKey_Down, 12}, {R, 150}, {0, 60}};
  LevelCheck_Result a = LevelCheck_Play(0, 1, runs, LevelCheck_DefaultSeed, 0);
  // The run fills the pit, reaches save point 2 and stops short of the arrows.
  EXPECT_EQ(2, game_level_point);
  EXPECT_EQ(0, a.reset);
  LevelCheck_Result b = LevelCheck_Play(0, 1, runs, LevelCheck_DefaultSeed, 0);
  EXPECT_EQ(a.steps, b.steps);
  EXPECT_EQ(a.reset, b.reset);
  EXPECT_STREQ(a.cause, b.cause);
  EXPECT_EQ(a.player_x, b.player_x);
  EXPECT_EQ(a.player_y, b.player_y);
  EXPECT_EQ(a.digest, b.digest);
  EXPECT_GT(a.steps, 0);

  // The digest sees the world: one step less of input ends elsewhere.
  runs.back().steps--;
  LevelCheck_Result c = LevelCheck_Play(0, 1, runs, LevelCheck_DefaultSeed, 0);
  EXPECT_NE(a.digest, c.digest);
}

// ---------------------------------------------------------------- lint

std::vector<std::string> LintLines(const char* fname) {
  std::vector<std::string> lines;
  for (const LevelLint_Finding& f : LevelLint_Check(fname)) {
    lines.push_back(LevelLint_Format(fname, f));
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// One small map per finding, each against the exact line it gives. A file
// not named level_NN.txt is checked as a level that another one follows.
TEST_F(Checker, LintNamesEachFaultWithItsLineAndColumn) {
  struct Case {
    const char* name;
    const char* map;
    const char* line;
    // clang-format off
  } cases[] = {
      {"d.txt", "nine by five\n",
       "d.txt:1:1: error: the first line must hold the width and the height in cells, as two "
       "numbers (\"12 8\")"},
      {"d.txt", "9 -5\n",
       "d.txt:1:1: error: negative size 9 x -5: write the width and height in cells"},
      {"d.txt",
       "9 5\n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n"
       "# # S1. Q . E # # \n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n",
       "d.txt:4:9: error: unknown symbol 'Q': use one of . # m r l B | L S E F > < V A or a blank"},
      {"d.txt",
       "9 5\n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n"
       "# # S1. S. E # # \n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n",
       "d.txt:4:9: error: save point without a number: write a digit right after the S (S1, S2...)"},
      {"d.txt",
       "9 5\n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n"
       "# # S1. S1. E # # \n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n",
       "d.txt:4:9: error: save point 1 is also at 4:5: number each save point once"},
      {"d.txt",
       "9 5\n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n"
       "# # S2. . . E # # \n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n",
       "d.txt:1:1: error: no save point S1: the player starts there; place an S1"},
      {"d.txt",
       "9 5\n"
       "# # # # # # # # # \n"
       "# # # # # # # # # # \n"
       "# # S1. . . E # # \n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n",
       "d.txt:3:19: error: the row has 10 cells, more than the width 9: widen the first line or "
       "shorten the row"},
      {"d.txt",
       "9 5\n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n"
       "# # S1. F . E # # \n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n",
       "d.txt:4:9: error: an end point in a level that is not the last (another level file "
       "follows): use an exit E"},
      {"d.txt",
       "9 5\n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n"
       "# # S1. . . . # # \n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n",
       "d.txt:1:1: error: no exit E: the player cannot go on to the next level; place an E"},
      {"data/level_00.txt",
       "9 5\n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n"
       "# # S1. . . E # # \n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n",
       "data/level_00.txt:1:1: error: the last level has no end point F: place one where the game "
       "ends"},
      // A gap in the wall, reached from the save point.
      {"d.txt",
       "9 5\n"
       "# # # # # # # # # \n"
       "# # # #   # # # # \n"
       "# # S1. . . E # # \n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n",
       "d.txt:4:9: error: the room is open: the player can walk from here onto the blank at 3:9; "
       "close it with wall pieces"},
      // The old two-cells-thick rule: one blank two cells off the floor.
      {"d.txt",
       "9 5\n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n"
       "# # S1. . . E # # \n"
       "# # # # # # # # # \n"
       "# # # # # # #   # \n",
       "d.txt:4:13: error: the wall is one cell thick toward the blank at 6:15: make it two cells "
       "thick, a player pressed into it can work through"},
      {"d.txt",
       "9 5\n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n"
       "# # S1. L . E # # \n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n",
       "d.txt:4:13: error: the exit cannot be reached from S1 at 4:5, even with every pit filled: "
       "open a way that does not cross lava or walls"},
      // Save point 2 is cut off from the exit by lava, while S1 reaches the
      // exit another way round.
      {"d.txt",
       "11 7\n"
       "# # # # # # # # # # # \n"
       "# # # # # # # # # # # \n"
       "# # S1. . . . . E # # \n"
       "# # . # # # # # # # # \n"
       "# # . . L S2. . . # # \n"
       "# # # # # # # # # # # \n"
       "# # # # # # # # # # # \n",
       "d.txt:6:11: error: from save point 2 the exit cannot be reached, even with every pit "
       "filled: a player rebuilt here is stuck; open a way on"},
      {"d.txt",
       "9 6\n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n"
       "# # S1. | . E # # \n"
       "# # . . l . . # # \n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n",
       "d.txt:4:9: warning: the spiked pit is hidden (93% of its cell) under the lamp at 5:9, "
       "drawn over it: move the lamp off the cell below the spiked pit"},
      {"d.txt",
       "15 5\n"
       "# # # # # # # # # # # # # # # \n"
       "# # # # # # # # # # # # # # # \n"
       "# # S1. . . . | . . . . . E # \n"
       "# # # # # # # # # # # # # # # \n"
       "# # # # # # # # # # # # # # # \n",
       "d.txt:4:15: warning: the spiked pit is in the dark (light 0.00 without the player's, 0.20 "
       "needed): put a lamp within 3 cells"},
      {"d.txt",
       "15 5\n"
       "# # # # # # # # # # # # # # # \n"
       "# # # # # # # V # # # # # # # \n"
       "# # S1. . . . . . . . . E # # \n"
       "# # # # # # # # # # # # # # # \n"
       "# # # # # # # # # # # # # # # \n",
       "d.txt:3:15: warning: the arrow shooter is in the dark (light 0.00 without the player's, "
       "0.20 needed), so its arrows come unseen: put a lamp within 3 cells"},
      {"d.txt",
       "9 5\n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n"
       "# # S1. B . E # # \n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n",
       "d.txt:4:9: warning: no pit or lava within reach of this barrel: a player who jams it "
       "cannot start the part over; put one in its room"},
  };
  // clang-format on
  for (const Case& c : cases) {
    File(c.name, c.map);
    std::vector<std::string> lines = LintLines(c.name);
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), c.line)) << c.map << "gave:\n"
                                                                          << Joined(lines);
    unlink(c.name);
  }
}

// Answers that need more than a glance: a pit that must be filled on the way
// to the exit, a save point behind a pit, a wall that is thick only with its
// corner, and lamps, exits and save points that light what stands near them.
TEST_F(Checker, LintPassesGoodLevelsWhoseAnswerIsNotObvious) {
  struct Case {
    const char* name;
    const char* map;
  } cases[] = {
      {"d.txt",
       "13 8\n"
       "# # # # # # # # # # # # # \n"
       "# # # # # # # # # # # # # \n"
       "# # S1. B . | . S2. . # # \n"
       "# # . . . . # # # # . # # \n"
       "# # . . l . # # # # . # # \n"
       "# # # # # # # # E . . # # \n"
       "# # # # # # # # # # # # # \n"
       "# # # # # # # # # # # # # \n"},
      // A barrel far down an unlit corridor is there to be found: it cannot
      // kill, so only the pit it fills must be lit.
      {"d.txt",
       "16 6\n"
       "# # # # # # # # # # # # # # # # \n"
       "# # # # # # # # # # # # l # # # \n"
       "# # S1. . B . . . . . . | E # # \n"
       "# # # # # # # # # # # # # # # # \n"
       "# # # # # # # # # # # # # # # # \n"
       "# # # # # # # # # # # # # # # # \n"},
      // The last level, its end point reached round the lava.
      {"data/level_00.txt",
       "11 7\n"
       "# # # # # # # # # # # \n"
       "# # # # # # # # # # # \n"
       "# # S1. . . . . . # # \n"
       "# # . # # # l # . # # \n"
       "# # . . L . . . F # # \n"
       "# # # # # # # # # # # \n"
       "# # # # # # # # # # # \n"},
  };
  for (const Case& c : cases) {
    File(c.name, c.map);
    std::vector<std::string> lines = LintLines(c.name);
    EXPECT_TRUE(lines.empty()) << c.map << "gave:\n" << Joined(lines);
  }
}
// The program: one line per finding, a summary, and an exit status that
// -Werror makes strict.
TEST_F(Checker, LintExitStatusCountsErrorsAndWithWerrorWarnings) {
  const char* bin = getenv("GAME_BINARY_DIR");
  const char* src = getenv("GAME_SOURCE_DIR");
  if (!bin || !src) GTEST_SKIP() << "GAME_BINARY_DIR and GAME_SOURCE_DIR are set by ctest";
  // The barrel stands aside, so the exit can be walked to.
  File("warn.txt",
       "9 6\n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n"
       "# # S1. . . E # # \n"
       "# # . . . B . # # \n"
       "# # # # # # # # # \n"
       "# # # # # # # # # \n");
  File("bad.txt", "9\n");
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {std::string("-lint ") + scratch_.path() + "/warn.txt", 0,
       "levelcheck: 0 errors and 1 warning in 1 file\n"},
      {std::string("-lint -Werror ") + scratch_.path() + "/warn.txt", 1,
       "1 warning in 1 file (warnings are errors)\n"},
      {std::string("-lint ") + scratch_.path() + "/warn.txt " + scratch_.path() + "/bad.txt", 1,
       "levelcheck: 1 error and 1 warning in 2 files\n"},
      {std::string("-lint -Wbogus ") + scratch_.path() + "/warn.txt", 2, "usage:"},
      {"-lint", 2, "usage:"},
  };
  for (const Case& c : cases) {
    std::string out;
    std::string cmd = "cd '" + std::string(src) + "' && '" + bin + "/levelcheck' " + c.args;
    EXPECT_EQ(c.status, RunCommand(cmd, &out)) << c.args << "\n" << out;
    EXPECT_NE(std::string::npos, out.find(c.says)) << c.args << "\n" << out;
  }
}

// ---------------------------------------------------------------- slack

// The exit is up a side passage: the player must walk right far enough to
// stand under it, and not so far that it walks into the lava.
const char* kSidePassage =
    "11 5\n"
    "# # # # # # # # # # # \n"
    "# # # # # E # # # # # \n"
    "# S1. . . . . . . L # \n"
    "# # # # # # # # # # # \n"
    "# # # # # # # # # # # \n";

TEST_F(Checker, SlackIsTheWindowOfLengthsThatStillComplete) {
  Level(0, kSidePassage);
  const int D = 1 << InputKey_Down;
  std::vector<LevelCheck_Run> runs = {{D, 3}, {R, 40}, {0, 20}, {U, 60}};
  ASSERT_TRUE(LevelCheck_Play(0, 1, runs, LevelCheck_DefaultSeed, 0).completed);
  const int limit = 12;
  std::vector<LevelCheck_Slack> slack =
      LevelCheck_SlackOf(0, 1, runs, LevelCheck_DefaultSeed, limit);
  ASSERT_EQ(runs.size(), slack.size());
  auto completes = [&](size_t k, int steps) {
    std::vector<LevelCheck_Run> v = runs;
    if (steps == 0) {
      v.erase(v.begin() + k);
    } else {
      v[k].steps = steps;
    }
    return LevelCheck_Play(0, 1, v, LevelCheck_DefaultSeed, 0).completed == 1;
  };
  for (size_t k = 0; k < runs.size(); k++) {
    const LevelCheck_Slack& s = slack[k];
    EXPECT_EQ((int)k, s.run);
    EXPECT_EQ(limit, s.limit);
    int lo = runs[k].steps - s.shorter, hi = runs[k].steps + s.longer;
    EXPECT_GE(lo, 0) << k;
    for (int n = lo; n <= hi; n++) EXPECT_TRUE(completes(k, n)) << "run " << k << " at " << n;
    if (lo > 0 && s.shorter < limit) {
      EXPECT_FALSE(completes(k, lo - 1)) << k;
    }
    if (s.longer < limit) {
      EXPECT_FALSE(completes(k, hi + 1)) << k;
    }
  }
  // Walking right is the tight part: too short misses the passage, too long
  // reaches the lava; the pauses and the press into the wall can be left out.
  EXPECT_LT(slack[1].shorter, limit);
  EXPECT_LT(slack[1].longer, limit);
  EXPECT_EQ(3, slack[0].shorter);
  EXPECT_EQ(limit, slack[2].shorter);
  EXPECT_EQ(limit, slack[3].longer);

  // A recording that does not complete has no slack to speak of.
  EXPECT_TRUE(LevelCheck_SlackOf(0, 1, {{R, 40}}, LevelCheck_DefaultSeed, limit).empty());
}

// A recording that stops on the step of the exit is tight everywhere; widened,
// it has two steps either way on every run and still completes.
TEST_F(Checker, WideningGivesEveryRunTwoStepsEitherWay) {
  Level(0, kSidePassage);
  std::vector<LevelCheck_Run> runs = {{R, 37}, {0, 1}, {U, 200}};
  LevelCheck_Result r = LevelCheck_Play(0, 1, runs, LevelCheck_DefaultSeed, 0);
  ASSERT_TRUE(r.completed);
  runs.back().steps -= r.input_steps - r.steps;  // ends on the exit's step
  auto tight = [&](const std::vector<LevelCheck_Run>& v) {
    int n = 0;
    for (const LevelCheck_Slack& s : LevelCheck_SlackOf(0, 1, v, LevelCheck_DefaultSeed, 2)) {
      n += LevelCheck_SlackMargin(s, v[s.run].steps) < 2;
    }
    return n;
  };
  ASSERT_GT(tight(runs), 0);
  std::vector<LevelCheck_Run> widened = runs;
  EXPECT_EQ(0, LevelCheck_Widen(0, 1, &widened, LevelCheck_DefaultSeed, 2));
  EXPECT_TRUE(LevelCheck_Play(0, 1, widened, LevelCheck_DefaultSeed, 0).completed);
  EXPECT_EQ(0, tight(widened));

  std::vector<LevelCheck_Run> dead = {{R, 300}};
  EXPECT_EQ(-1, LevelCheck_Widen(0, 1, &dead, LevelCheck_DefaultSeed, 2));
  EXPECT_EQ(300, dead[0].steps);
}

TEST_F(Checker, SlackCommandMarksTightRunsByExitStatus) {
  const char* bin = getenv("GAME_BINARY_DIR");
  if (!bin) GTEST_SKIP() << "GAME_BINARY_DIR is set by ctest";
  Level(0, kSidePassage);
  File("level_00_1.txt", "D 3\nR 40\n. 20\nU 60\n");
  File("level_00_2.txt", "R 40\n");
  struct Case {
    const char* args;
    int status;
    const char* says;
  } cases[] = {
      {"-slack -window 3 level_00_1.txt", 0,
       "level_00_1.txt:3: .     20  completes from 17 to 23 steps (-3 or more/+3 or more)\n"},
      {"-slack -window 3 level_00_1.txt", 0, "level_00_1.txt: tightest run:"},
      {"-slack level_00_2.txt", 1, "FAILED"},
      {"-slack -window x level_00_1.txt", 2, "usage:"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(c.status, RunCommand("'" + std::string(bin) + "/levelcheck' " + c.args, &out))
        << c.args << "\n"
        << out;
    EXPECT_NE(std::string::npos, out.find(c.says)) << c.args << "\n" << out;
  }
}

}  // namespace
