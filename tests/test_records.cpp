// The record of finished levels and best times beside the save: round trips,
// lines of other versions, damaged files, a record of more levels than the
// game has, the best-time rule.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "game/Records.h"
#include "tests/scratch.h"
#include "tests/testfiles.h"

namespace {

class Files : public ::testing::Test {
 protected:
  ScratchDir scratch;
  void SetUp() override {
    scratch.Make("records.", true);
    Records_Reset();
  }
  void TearDown() override { scratch.Remove(); }
};

// What Records_Load prints for a file.
std::string LoadRecords(const std::string& text) {
  EXPECT_TRUE(WriteFile("progress.txt", text));
  testing::internal::CaptureStdout();
  EXPECT_EQ(Records_Load("progress.txt"), 1);
  return testing::internal::GetCapturedStdout();
}

TEST_F(Files, BestTimeRule) {
  int old = -7;
  EXPECT_EQ(Records_Finished(3), 0);
  EXPECT_EQ(Records_Finish(3, -1, &old), 0) << "an untimed finish is no best";
  EXPECT_EQ(old, 0);
  EXPECT_EQ(Records_Finished(3), 1) << "but the level is finished";
  EXPECT_EQ(Records_Best(3), 0);
  // clang-format off
  struct Case { int steps, new_best, old_best, best_after; } cases[] = {
      {600, 1, 0, 600},    // the first time is a best
      {600, 0, 600, 600},  // as fast is not faster
      {601, 0, 600, 600},
      {599, 1, 600, 599},
      {-1, 0, 599, 599},   // untimed again: the best stays
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    EXPECT_EQ(Records_Finish(3, c.steps, &old), c.new_best);
    EXPECT_EQ(old, c.old_best);
    EXPECT_EQ(Records_Best(3), c.best_after);
  }
  EXPECT_EQ(Records_Finish(-1, 10, nullptr), 0);
  EXPECT_EQ(Records_Finish(Records_MaxLevels, 10, nullptr), 0);
  EXPECT_EQ(Records_AnyFinished(3), 0) << "only levels below the count";
  EXPECT_EQ(Records_AnyFinished(4), 1);
}

TEST_F(Files, TimesReadInSecondsCutToTheHundredth) {
  // clang-format off
  struct Case { int steps; const char* text; } cases[] = {
      {0, "0.00"}, {1, "0.01"}, {389, "6.48"}, {60, "1.00"}, {59, "0.98"},
      {6000, "100.00"}, {Records_MaxSteps, "1666666.66"}, {-1, "-"},
  };
  // clang-format on
  for (const Case& c : cases) {
    char out[32];
    Records_FormatTime(c.steps, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.steps;
  }
}

TEST_F(Files, RecordRoundTripKeepsEveryLevelAndTheClock) {
  EXPECT_EQ(Records_Load("progress.txt"), 1) << "no file is an empty record";
  Records_Finish(0, 389, nullptr);
  Records_Finish(4, -1, nullptr);
  Records_Finish(Records_MaxLevels - 1, 1234, nullptr);
  Records_SetRun(5, 777);
  ASSERT_EQ(Records_Save("progress.txt"), 1);
  Records_Reset();
  EXPECT_EQ(Records_GetRun(5), -1);
  EXPECT_EQ(LoadRecords(ReadFile("progress.txt")), "");
  EXPECT_EQ(Records_Best(0), 389);
  EXPECT_EQ(Records_Finished(4), 1);
  EXPECT_EQ(Records_Best(4), 0);
  EXPECT_EQ(Records_Best(Records_MaxLevels - 1), 1234);
  EXPECT_EQ(Records_Finished(1), 0);
  EXPECT_EQ(Records_GetRun(5), 777);
  EXPECT_EQ(Records_GetRun(4), -1) << "the clock belongs to one level";
  EXPECT_EQ(access("progress.txt.tmp", F_OK), -1);
}

// A record made when the game had more levels (or fewer) than it has now: the
// levels beyond today's count are kept, not shown, and written back.
TEST_F(Files, ARecordOfMoreLevelsThanTheGameHasIsKept) {
  EXPECT_EQ(LoadRecords("finished 2 100\nfinished 45 900\n"), "");
  EXPECT_EQ(Records_AnyFinished(30), 1);
  EXPECT_EQ(Records_AnyFinished(2), 0);
  EXPECT_EQ(Records_Best(45), 900);
  ASSERT_EQ(Records_Save("progress.txt"), 1);
  Records_Reset();
  LoadRecords(ReadFile("progress.txt"));
  EXPECT_EQ(Records_Best(45), 900);
}

TEST_F(Files, DamagedRecordLinesAreNamedAndSkipped) {
  std::string out = LoadRecords(
      "# comment\r\n"
      "finished 1 300\r\n"
      "finished x 3\n"         // line 3: not a number
      "finished 2 -5\n"        // line 4: negative time
      "finished 1000000 5\n"   // line 5: beyond the levels kept
      "trophies 12 gold\n"     // a later version's line: skipped silently
      "run 3\n"                // line 7: the steps missing
      "finished 6 40 extra\n"  // line 8: something after
      "\n"
      "finished 7 70");  // no line end at the end of the file
  EXPECT_EQ(out,
            "Records_Load: progress.txt:3 is damaged; that line is skipped.\n"
            "Records_Load: progress.txt:4 is damaged; that line is skipped.\n"
            "Records_Load: progress.txt:5 is damaged; that line is skipped.\n"
            "Records_Load: progress.txt: 5 damaged lines in all.\n");
  EXPECT_EQ(Records_Best(1), 300);
  EXPECT_EQ(Records_Finished(2), 0);
  EXPECT_EQ(Records_Finished(6), 0);
  EXPECT_EQ(Records_Best(7), 70);
  EXPECT_EQ(Records_GetRun(3), -1);

  // Binary rubbish costs a line and nothing else.
  std::string junk(5000, '\0');
  for (size_t i = 0; i < junk.size(); i++) junk[i] = (char)(i * 131 + 7);
  out = LoadRecords(junk);
  EXPECT_NE(out.find("progress.txt:1 is damaged"), std::string::npos) << out;
  EXPECT_EQ(Records_AnyFinished(Records_MaxLevels), 0);

  // A file of a folder's name cannot be read: an empty record, and a line.
  ASSERT_EQ(mkdir("dir.txt", 0755), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Records_Load("dir.txt"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Records_Load: dir.txt cannot be read; no level counts as finished.\n");
}

}  // namespace
