// The save file "game.save": its 8-byte layout, reading damaged or missing
// saves, and writing that never loses the old save when the disk fails.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/GameLib.h"
#include "game/GameEnts.h"
#include "game/main.h"
#include "game/main_internal.h"
#include "game/main_progress.h"
#include "tests/scratch.h"
#include "tests/testfiles.h"
#include "tests/world.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Each test runs in a fresh scratch folder, removed afterwards, so that the
// level files it reaches are only the ones it writes there.
class SaveFile : public ::testing::Test {
 protected:
  ScratchDir scratch;
  std::string dir, save;
  void SetUp() override {
    scratch.Make("savetest.", true);
    dir = scratch.path();
    save = scratch / "game.save";
    ResetProgress();
    game_started = 0;
    Main_SetSaveOpener(nullptr);
  }
  void TearDown() override {
    Main_SetSaveOpener(nullptr);
    scratch.Remove();
  }
  static void Write(const std::string& path, const Bytes& b) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!b.empty()) {
      ASSERT_EQ(fwrite(b.data(), 1, b.size(), f), b.size());
    }
    fclose(f);
  }
  static Bytes Read(const std::string& path) {
    std::string s = ReadFile(path);
    return Bytes(s.begin(), s.end());
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }
};

TEST_F(SaveFile, WritesTwoLittleEndianIntegersAndReadsThemBack) {
  // Level indices without a level file, so reading builds nothing.
  // clang-format off
  struct Case { int level, point; Bytes bytes; } cases[] = {
    {700, 1, {0xBC, 0x02, 0, 0, 1, 0, 0, 0}},
    {0x01020304, 9, {4, 3, 2, 1, 9, 0, 0, 0}},
    {-1, -2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}},
  };
  // clang-format on
  for (const Case& c : cases) {
    game_level = c.level;
    game_level_point = c.point;
    EXPECT_EQ(SaveGame(save.c_str()), 1);
    EXPECT_EQ(Read(save), c.bytes) << "level " << c.level;
    EXPECT_FALSE(Exists(save + ".tmp"));
    game_level = 0;
    game_level_point = 1;
    game_started = 0;
    testing::internal::CaptureStdout();
    LoadGame(save.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(game_level, c.level);
    EXPECT_EQ(game_level_point, c.point);
    EXPECT_EQ(game_started, 0);  // no such level here: nothing to continue
  }
}

TEST_F(SaveFile, MissingFileLeavesNoGameInProgress) {
  game_level = 3;
  testing::internal::CaptureStdout();
  LoadGame(save.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(game_started, 0);
  EXPECT_EQ(game_level, 3);
  EXPECT_EQ(game_level_point, 1);
}

TEST_F(SaveFile, ShortFileReplacesOnlyTheBytesItHoldsAndSaysSo) {
  // clang-format off
  struct Case { Bytes bytes; int level, point; } cases[] = {
    {{}, 0, 1},
    {{5, 0, 0}, 5, 1},
    {{2, 0, 0, 0, 3, 0}, 2, 3},
    {{0, 0, 0, 0, 0x10}, 0, 0x10},
  };
  // clang-format on
  for (const Case& c : cases) {
    Write(save, c.bytes);
    game_level = 42;  // whatever was there before, the start values fill the gaps
    game_level_point = 42;
    game_started = 0;
    testing::internal::CaptureStdout();
    LoadGame(save.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(save), std::string::npos) << out;
    EXPECT_NE(out.find(std::to_string(c.bytes.size()) + " bytes"), std::string::npos) << out;
    EXPECT_EQ(game_level, c.level);
    EXPECT_EQ(game_level_point, c.point);
  }
}

// A save the levels cannot honour: one line, nothing to continue, nothing
// built, and the file left as it is at exit until a readable save comes.
TEST_F(SaveFile, LevelWithoutFileOrPointOffersNothingAndIsKept) {
  ASSERT_EQ(mkdir((dir + "/data").c_str(), 0755), 0);
  FILE* f = fopen((dir + "/data/level_00.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("2 1\nS1S2\n", f);
  fclose(f);
  testing::internal::CaptureStdout();
  GameEnts_Init();
  testing::internal::GetCapturedStdout();
  const std::string tail = "; nothing to continue, and " + save + " is kept until the next save.\n";
  struct Case {
    const char* what;
    Bytes bytes;
    std::string said;
    // clang-format off
  } cases[] = {
      {"level 10000", {0x0F, 0x27, 0, 0, 1, 0, 0, 0},
       "LoadGame: " + save + " names level index 9999 at save point 1, but data/level_9999.txt "
       "cannot be opened" + tail},
      {"point 77", {0, 0, 0, 0, 77, 0, 0, 0},
       "LoadGame: " + save + " names level index 0 at save point 77, but data/level_00.txt has "
       "no such save point" + tail},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameLib_DelEnts();
    Write(save, c.bytes);
    game_started = 0;
    testing::internal::CaptureStdout();
    LoadGame(save.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
    EXPECT_EQ(game_started, 0);
    EXPECT_EQ(GameLib_NumEntities(), 0);
    EXPECT_EQ(SaveGameAtExit(save.c_str()), 0);
    EXPECT_EQ(Read(save), c.bytes);
  }
  // A good save read later is written back as usual.
  Write(save, {0, 0, 0, 0, 2, 0, 0, 0});
  LoadGame(save.c_str());
  EXPECT_EQ(game_started, 1);
  game_level_point = 1;
  EXPECT_EQ(SaveGameAtExit(save.c_str()), 1);
  EXPECT_EQ(Read(save), (Bytes{0, 0, 0, 0, 1, 0, 0, 0}));
  GameLib_DelEnts();
}

TEST_F(SaveFile, SavedLevelIsBuiltWithThePlayerOnTheSavedPoint) {
  // A two-point level of our own in the scratch folder's data/.
  ASSERT_EQ(mkdir((dir + "/data").c_str(), 0755), 0);
  FILE* f = fopen((dir + "/data/level_00.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("4 1\nS1. S2E \n", f);
  fclose(f);
  Write(save, {0, 0, 0, 0, 2, 0, 0, 0});
  testing::internal::CaptureStdout();
  GameEnts_Init();  // no window: every asset is a null handle
  LoadGame("game.save");
  testing::internal::GetCapturedStdout();

  EXPECT_EQ(game_started, 1);
  Entity* player = FindPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_FLOAT_EQ(player->pos[0], 2 * 32 + 16);  // cell 2 holds save point 2
  EXPECT_FLOAT_EQ(player->pos[1], 16);
  GameLib_DelEnts();
}

TEST_F(SaveFile, SaveReplacesTheOldSaveAndLeavesNoTemporaryFile) {
  Write(save, {9, 0, 0, 0, 9, 0, 0, 0, 9, 9, 9});
  game_level = 1;
  game_level_point = 2;
  EXPECT_EQ(SaveGame(save.c_str()), 1);
  EXPECT_EQ(Read(save), (Bytes{1, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_FALSE(Exists(save + ".tmp"));
}

// Whatever lies at the temporary file's name or the save's own is replaced,
// never written through: the file it leads to keeps its bytes.
TEST_F(SaveFile, LinksAreReplacedNotFollowed) {
  const Bytes precious = {'k', 'e', 'e', 'p'};
  const std::string target = dir + "/elsewhere";
  struct Case {
    const char* what;
    std::string at;  // the name that leads elsewhere
    bool symbolic;   // else a hard link
    bool dangling;   // the link's target does not exist
  } cases[] = {
      {"temporary file a symbolic link", save + ".tmp", true, false},
      {"temporary file a dangling symbolic link", save + ".tmp", true, true},
      {"temporary file a hard link", save + ".tmp", false, false},
      {"save a symbolic link", save, true, false},
      {"save a dangling symbolic link", save, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    remove(save.c_str());
    remove((save + ".tmp").c_str());
    remove(target.c_str());
    if (!c.dangling) Write(target, precious);
    ASSERT_EQ(
        c.symbolic ? symlink(target.c_str(), c.at.c_str()) : link(target.c_str(), c.at.c_str()), 0);
    game_level = 5;
    game_level_point = 2;
    EXPECT_EQ(SaveGame(save.c_str()), 1);
    struct stat st;
    ASSERT_EQ(lstat(save.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Read(save), (Bytes{5, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_FALSE(Exists(save + ".tmp"));
    if (c.dangling) {
      EXPECT_FALSE(Exists(target));
    } else {
      EXPECT_EQ(Read(target), precious);
    }
  }
}

// A disk with room for a name but none for data: the file is created (or
// truncated) as fopen would, and the stream handed back is /dev/full's, which
// accepts the buffered write and fails the flush with ENOSPC.
static FILE* OpenFullDisk(const char* path, const char* mode) {
  FILE* f = fopen(path, mode);
  if (!f) return nullptr;
  fclose(f);
  return fopen("/dev/full", mode);
}

TEST_F(SaveFile, FullDiskKeepsTheOldSaveWhole) {
  const Bytes old = {3, 0, 0, 0, 2, 0, 0, 0};
  Write(save, old);
  Main_SetSaveOpener(OpenFullDisk);
  game_level = 4;
  game_level_point = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(SaveGame(save.c_str()), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(save), std::string::npos) << out;
  EXPECT_NE(out.find("flush"), std::string::npos) << out;
  EXPECT_EQ(Read(save), old);
  EXPECT_FALSE(Exists(save + ".tmp"));
}

TEST_F(SaveFile, UnwritableTargetsFailWithoutLeavingAnything) {
  game_level = 4;
  // A folder that does not exist: the temporary file cannot be created.
  std::string nowhere = dir + "/missing/game.save";
  testing::internal::CaptureStdout();
  EXPECT_EQ(SaveGame(nowhere.c_str()), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(nowhere), std::string::npos) << out;
  EXPECT_FALSE(Exists(dir + "/missing"));

  // A non-empty folder in the save's place: everything is written, the rename fails.
  ASSERT_EQ(mkdir(save.c_str(), 0755), 0);
  Write(save + "/keep", {1});
  testing::internal::CaptureStdout();
  EXPECT_EQ(SaveGame(save.c_str()), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("rename"), std::string::npos) << out;
  EXPECT_FALSE(Exists(save + ".tmp"));
  EXPECT_EQ(Read(save + "/keep"), Bytes{1});
}

}  // namespace
