// The level checker itself: it names what killed the player, notices input
// that runs out, a missing level or save point, rejects malformed recordings,
// and gives the same final world when the same run is made twice.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/main.h"
#include "platform/Input.h"
#include "tools/levelcheck.h"

#include <gtest/gtest.h>

namespace {

const int R = 1 << InputKey_Right;
const int U = 1 << InputKey_Up;

// A scratch working directory with data/ holding the small levels below.
class Checker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(getcwd(old_, sizeof(old_)));
    char tmpl[] = "/tmp/levelcheck_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    ASSERT_EQ(0, chdir(dir_.c_str()));
    ASSERT_EQ(0, mkdir("data", 0755));
  }
  void TearDown() override {
    ASSERT_EQ(0, chdir(old_));
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(0, system(cmd.c_str()));
  }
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
  char old_[4096];
  std::string dir_;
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

// The program itself on the real levels, as the README shows it: one line per
// recording and an exit status that says whether all of them completed.
TEST_F(Checker, TheProgramReportsARealLevelAndItsPitByExitStatus) {
  const char* bin = getenv("GAME_BINARY_DIR");
  const char* src = getenv("GAME_SOURCE_DIR");
  if (!bin || !src) GTEST_SKIP() << "GAME_BINARY_DIR and GAME_SOURCE_DIR are set by ctest";
  // Down to the pit's row in the second level, then straight into the pit.
  File("level_01_1.txt", "D 28\n. 18\nR 51\n");
  std::string pit = dir_ + "/level_01_1.txt";
  std::string good = std::string(src) + "/tests/solutions/level_01_1.txt";

  struct Case {
    std::string args;
    int status;
    const char* says;
    // clang-format off
  } cases[] = {
      {"'" + good + "'", 0, "completed after"},
      {"'" + pit + "'", 1, "died by pit"},
      {"'" + good + "' '" + pit + "'", 1, "1 of 2 completed"},
      {"'" + dir_ + "/wrong_name.txt'", 1, "must be level_NN_P.txt"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string cmd = std::string("cd '") + src + "' && '" + bin + "/levelcheck' " + c.args;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p) << cmd;
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof(buf), p)) out += buf;
    int rc = pclose(p);
    ASSERT_TRUE(WIFEXITED(rc)) << cmd;
    EXPECT_EQ(c.status, WEXITSTATUS(rc)) << cmd << "\n" << out;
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

}  // namespace
