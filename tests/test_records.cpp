// The player's two text files beside the save: the record of finished levels
// and best times, and the settings. Round trips, lines of other versions,
// damaged files, a record of more levels than the game has, the best-time rule.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "game/Records.h"
#include "game/Settings.h"
#include "platform/Audio.h"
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
            "Records_Load: dir.txt cannot be read (Is a directory); no level counts as "
            "finished, and dir.txt is kept until the next save.\n");
}

// ---- settings ----

std::string LoadSettings(const std::string& text, Settings* s) {
  EXPECT_TRUE(WriteFile("settings.txt", text));
  testing::internal::CaptureStdout();
  EXPECT_EQ(Settings_Load("settings.txt", s), 1);
  return testing::internal::GetCapturedStdout();
}

TEST_F(Files, SettingsRoundTripAndDefaults) {
  Settings s = Settings_Default();
  s.volume = s.muted = s.fullscreen = 3;
  EXPECT_EQ(Settings_Load("settings.txt", &s), 1) << "no file: the defaults";
  EXPECT_EQ(s.volume, 10);
  EXPECT_EQ(s.muted, 0);
  EXPECT_EQ(s.fullscreen, 0);
  s.volume = 4;
  s.muted = 1;
  s.fullscreen = 1;
  ASSERT_EQ(Settings_Save("settings.txt", &s), 1);
  Settings t = {};
  EXPECT_EQ(LoadSettings(ReadFile("settings.txt"), &t), "");
  EXPECT_EQ(t.volume, 4);
  EXPECT_EQ(t.muted, 1);
  EXPECT_EQ(t.fullscreen, 1);
}

// The player's keys by name: kept, read back, and a name no key has is damage.
TEST_F(Files, SettingsKeepThePlayersKeys) {
  Settings s = Settings_Default();
  EXPECT_EQ(s.keys[InputKey_Up], Input_CodeOfName("W"));
  s.keys[InputKey_Up] = Input_CodeOfName("I");
  s.keys[InputKey_Mute] = 0;
  ASSERT_EQ(Settings_Save("settings.txt", &s), 1);
  std::string text = ReadFile("settings.txt");
  EXPECT_NE(text.find("key up I\n"), std::string::npos) << text;
  EXPECT_NE(text.find("key mute none\n"), std::string::npos) << text;
  Settings t = {};
  EXPECT_EQ(LoadSettings(text, &t), "");
  EXPECT_EQ(t.keys[InputKey_Up], Input_CodeOfName("I"));
  EXPECT_EQ(t.keys[InputKey_Mute], 0);
  EXPECT_EQ(t.keys[InputKey_Down], Input_CodeOfName("S"));
  EXPECT_EQ(LoadSettings("key up Nonesuch\nkey sideways W\nkey left page down\n", &t),
            "Settings_Load: settings.txt:1 is damaged; that setting keeps its default.\n"
            "Settings_Load: settings.txt:2 is damaged; that setting keeps its default.\n");
  EXPECT_EQ(t.keys[InputKey_Up], Input_CodeOfName("W"));
  EXPECT_EQ(t.keys[InputKey_Left], Input_CodeOfName("Page Down"));
}

TEST_F(Files, SettingsToleratesUnknownAndMissingLines) {
  Settings s = {};
  EXPECT_EQ(LoadSettings("# only the volume, and a setting of a later version\n"
                         "  colour_blind 1\n"
                         "volume\t7  \r\n",
                         &s),
            "");
  EXPECT_EQ(s.volume, 7);
  EXPECT_EQ(s.muted, 0);
  EXPECT_EQ(s.fullscreen, 0);
}

TEST_F(Files, DamagedSettingsGiveALineAndTheDefaults) {
  Settings s = {};
  std::string out = LoadSettings(
      "volume 11\n"      // out of range
      "mute yes\n"       // not a number
      "fullscreen 1\n",  // fine
      &s);
  EXPECT_EQ(out,
            "Settings_Load: settings.txt:1 is damaged; that setting keeps its default.\n"
            "Settings_Load: settings.txt:2 is damaged; that setting keeps its default.\n");
  EXPECT_EQ(s.volume, 10);
  EXPECT_EQ(s.muted, 0);
  EXPECT_EQ(s.fullscreen, 1);

  std::string junk(3000, 'x');
  for (size_t i = 0; i < junk.size(); i += 7) junk[i] = (char)(i & 0xFF);
  out = LoadSettings(junk, &s);
  EXPECT_NE(out.find("settings.txt:1 is damaged"), std::string::npos) << out;
  EXPECT_EQ(s.volume, 10);
  EXPECT_EQ(s.fullscreen, 0);
}

TEST_F(Files, SettingsSoundReachesTheMixer) {
  // clang-format off
  struct Case { int volume, muted; float master; } cases[] = {
      {10, 0, 1.0f}, {5, 0, 0.5f}, {0, 0, 0.0f}, {10, 1, 0.0f}, {7, 0, 179 / 256.0f},
  };
  // clang-format on
  for (const Case& c : cases) {
    Settings s = Settings_Default();
    s.volume = c.volume;
    s.muted = c.muted;
    Settings_ApplySound(&s);
    EXPECT_EQ(Audio_GetMasterVolume(), c.master) << c.volume << " " << c.muted;
  }
  Audio_SetMasterVolume(1.0f);
}

}  // namespace
