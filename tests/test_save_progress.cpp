// Progress of play between the screens, without a window: the title's
// choices, and the rebuild of a level after a death or a completed level.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/GameLib.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "game/main.h"
#include "game/main_progress.h"
#include "platform/Input.h"
#include "tests/scratch.h"
#include "tests/world.h"

namespace {

int feed[InputKey_Max];

// Holds exactly the given key (InputKey_Max: none) for one sample.
void Sample(InputKey held) {
  for (int& k : feed) k = 0;
  if (held != InputKey_Max) feed[held] = 1;
  Input_Frame();
}

// One scratch folder for the program: two small levels in data/ (and no
// third), the catalogue built there without artwork.
class Progress : public ::testing::Test {
 protected:
  static ScratchDir scratch;
  static void SetUpTestSuite() {
    scratch.Make("progresstest.", true);
    ASSERT_EQ(mkdir("data", 0755), 0);
    FILE* f = fopen("data/level_00.txt", "w");
    ASSERT_NE(f, nullptr);
    fputs("6 1\nS1. . . S2E \n", f);  // save point 2 in cell 4
    fclose(f);
    f = fopen("data/level_01.txt", "w");
    ASSERT_NE(f, nullptr);
    fputs("3 2\n. . . \n. S1E \n", f);  // save point 1 in cell (1, 1)
    fclose(f);
    testing::internal::CaptureStdout();  // the missing artwork is reported
    GameEnts_Init();
    testing::internal::GetCapturedStdout();
    Input_SetFeed(feed);
  }
  static void TearDownTestSuite() {
    Input_SetFeed(nullptr);
    GameLib_DelEnts();
    scratch.Remove();
  }
  void SetUp() override {
    Sample(InputKey_Max);
    Sample(InputKey_Max);
    play = 0;
    game_started = 0;
    ResetProgress();
  }
};
ScratchDir Progress::scratch;

TEST_F(Progress, TitleChoices) {
  struct Case {
    int started;
    InputKey key;
    int go_on, play, started_after;
    // clang-format off
  } cases[] = {
      {0, InputKey_Max, 1, 0, 0},       {0, InputKey_Jump, 0, 1, 0},
      {0, InputKey_Continue, 0, 1, 0},  {0, InputKey_Action1, 1, 0, 0},
      {0, InputKey_Action2, 1, 0, 0},   {0, InputKey_Right, 1, 0, 0},
      {1, InputKey_Jump, 0, 1, 1},      {1, InputKey_Continue, 0, 1, 1},
      {1, InputKey_Action1, 0, 1, 0},   {1, InputKey_Action2, 0, 1, 0},
      {0, InputKey_Restart, 1, 0, 0},   {1, InputKey_Restart, 1, 0, 1},
      {0, InputKey_Escape, 0, 0, 0},    {1, InputKey_Escape, 0, 0, 1},  // leave the game
      {0, InputKey_Screenshot, 1, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    Sample(InputKey_Max);
    Sample(c.key);
    play = 0;
    game_started = c.started;
    EXPECT_EQ(ProcTitle(), c.go_on) << "started " << c.started << " key " << c.key;
    EXPECT_EQ(play, c.play) << "started " << c.started << " key " << c.key;
    EXPECT_EQ(game_started, c.started_after) << "started " << c.started << " key " << c.key;
  }
  // A key held since before the title is no choice: Escape held since the game
  // was left does not leave the title as well.
  for (InputKey k : {InputKey_Jump, InputKey_Escape}) {
    Sample(k);
    Sample(k);
    play = 0;
    EXPECT_EQ(ProcTitle(), 1) << k;
    EXPECT_EQ(play, 0) << k;
  }
}

TEST_F(Progress, EndScreenEndsOnSpaceReturnOrEscapeOnly) {
  for (InputKey k : {InputKey_Jump, InputKey_Continue, InputKey_Escape}) {
    Sample(InputKey_Max);
    Sample(k);
    EXPECT_EQ(ProcEnd(), 0) << k;
  }
  for (InputKey k : {InputKey_Max, InputKey_Action1, InputKey_Action2, InputKey_Up,
                     InputKey_Restart, InputKey_Screenshot}) {
    Sample(InputKey_Max);
    Sample(k);
    EXPECT_EQ(ProcEnd(), 1) << k;
  }
}

TEST_F(Progress, AfterADeathANewKeyPressRebuildsAtTheLastSavePoint) {
  ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
  Entity* player = FindPlayer();
  ASSERT_NE(player, nullptr);
  GameLib_DelEntity(player);  // as a pit does
  game_level_point = 2;
  game_level_reset = GameLevelReset_Died;
  int cam[2] = {123, 45};
  GameLib_SetPos(cam);

  Sample(InputKey_Left);  // pressed while alive, still held at death
  Sample(InputKey_Left);
  PostProcGame();
  EXPECT_EQ(game_level_reset, GameLevelReset_Died);
  EXPECT_EQ(FindPlayer(), nullptr);
  Sample(InputKey_Max);
  PostProcGame();
  EXPECT_EQ(game_level_reset, GameLevelReset_Died);

  Sample(InputKey_Action1);
  PostProcGame();
  EXPECT_EQ(game_level_reset, GameLevelReset_Playing);
  player = FindPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_FLOAT_EQ(player->pos[0], 4 * 32 + 16);
  int pos[2];
  GameLib_GetPos(pos);
  EXPECT_EQ(pos[0], 123);  // the camera glides from where it was
  EXPECT_EQ(pos[1], 45);
  EXPECT_EQ(play, 0);
}

TEST_F(Progress, ACompletedLevelBuildsTheNextWithTheCameraAtTheOrigin) {
  ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
  game_level = 1;  // as the exit leaves it
  game_level_point = 1;
  game_level_reset = GameLevelReset_LevelComplete;
  int cam[2] = {300, 200};
  GameLib_SetPos(cam);
  Sample(InputKey_Down);
  PostProcGame();
  EXPECT_EQ(game_level_reset, GameLevelReset_Playing);
  Entity* player = FindPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_FLOAT_EQ(player->pos[0], 1 * 32 + 16);
  EXPECT_FLOAT_EQ(player->pos[1], 1 * 32 + 16);
  int pos[2];
  GameLib_GetPos(pos);
  EXPECT_EQ(pos[0], 0);
  EXPECT_EQ(pos[1], 0);
  EXPECT_EQ(play, 0);
}

TEST_F(Progress, NoNextLevelFileLeadsToTheEndScreen) {
  ASSERT_EQ(GameMap_CreateLevel(1, 1), 1);
  int before = GameLib_NumEntities();
  play = 1;
  game_level = 2;
  game_level_reset = GameLevelReset_LevelComplete;
  Sample(InputKey_Jump);
  PostProcGame();
  EXPECT_EQ(play, 2);
  EXPECT_EQ(game_level_reset, GameLevelReset_LevelComplete);
  EXPECT_EQ(GameLib_NumEntities(), before);  // the last level stays as it was
}

// Reaching the end point in the very step a key goes down must still end the
// game: the finished state is left for the drawing callback, never rebuilt.
// A next level that holds nowhere to play: its line, then the title with no
// game to continue instead of an empty world; the progress stays for the save.
TEST_F(Progress, ANextLevelWithNowhereToPlayGoesBackToTheTitle) {
  struct Case {
    const char* what;
    int level;
    const char* map;
    const char* said;
    // clang-format off
  } cases[] = {
      {"size 0", 5, "0 0\n",
       "GameMap_CreateLevel: data/level_05.txt: size 0 x 0 holds no cell; the level is not "
       "played.\n"},
      {"no save point", 6, "2 1\n. E \n",
       "GameMap_CreateLevel: data/level_06.txt has no save point; the level is not played.\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char name[32];
    snprintf(name, sizeof(name), "data/level_%02d.txt", c.level);
    FILE* f = fopen(name, "w");
    ASSERT_NE(f, nullptr);
    fputs(c.map, f);
    fclose(f);
    ASSERT_EQ(GameMap_CreateLevel(1, 1), 1);
    play = 1;
    game_started = 1;
    game_level = c.level;
    game_level_point = 1;
    game_level_reset = 2;
    Sample(InputKey_Max);
    Sample(InputKey_Jump);
    testing::internal::CaptureStdout();
    PostProcGame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
    EXPECT_EQ(play, 1);
    EXPECT_EQ(game_started, 0);
    EXPECT_EQ(game_level, c.level);
    EXPECT_EQ(FindPlayer(), nullptr);
    remove(name);
  }
}

TEST_F(Progress, AFinishedGameIsNotRebuiltByAKeyPress) {
  ASSERT_EQ(GameMap_CreateLevel(1, 1), 1);
  Entity* player = FindPlayer();
  ASSERT_NE(player, nullptr);
  GameLib_DelEntity(player);  // as the end point does
  int before = GameLib_NumEntities();
  play = 1;
  game_level = 1;
  game_level_reset = GameLevelReset_GameFinished;
  Sample(InputKey_Right);
  PostProcGame();
  EXPECT_EQ(game_level_reset, GameLevelReset_GameFinished);
  EXPECT_EQ(FindPlayer(), nullptr);
  EXPECT_EQ(GameLib_NumEntities(), before);
  EXPECT_EQ(play, 1);
}

// One world step as the game runs it: input sampled, the world stepped, then
// the game's post-process.
void GameStep(InputKey held) {
  Sample(held);
  GameLib_ProcLoop();
  PostProcGame();
}

// R during play builds the level again at the save point touched last, with
// the progress and the camera as they were; held, it does not repeat.
TEST_F(Progress, RestartRebuildsAtTheLastSavePointTouched) {
  ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
  for (int k = 0; k < 200 && game_level_point != 2; k++) GameStep(InputKey_Right);
  ASSERT_EQ(game_level_point, 2) << "the walk right never reached save point 2";
  for (int k = 0; k < 12; k++) GameStep(InputKey_Left);  // away from it again
  Entity* player = FindPlayer();
  ASSERT_NE(player, nullptr);
  ASSERT_LT(player->pos[0], 3 * 32 + 16);
  ASSERT_EQ(game_level_point, 2);
  GameStep(InputKey_Max);
  int cam[2] = {77, 11};
  GameLib_SetPos(cam);
  int entities = GameLib_NumEntities();

  Sample(InputKey_Restart);
  PostProcGame();
  player = FindPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_FLOAT_EQ(player->pos[0], 4 * 32 + 16);
  EXPECT_FLOAT_EQ(player->vel[0], 0);
  EXPECT_EQ(GameLib_NumEntities(), entities);
  EXPECT_EQ(game_level, 0);
  EXPECT_EQ(game_level_point, 2);
  EXPECT_EQ(game_level_reset, GameLevelReset_Playing);
  int pos[2];
  GameLib_GetPos(pos);
  EXPECT_EQ(pos[0], 77);
  EXPECT_EQ(pos[1], 11);

  // Held on while walking, R does not rebuild again: the player gets away.
  for (int k = 0; k < 10; k++) {
    Input_SetKey(InputKey_Restart, 1);
    Input_SetKey(InputKey_Left, 1);
    GameLib_ProcLoop();
    PostProcGame();
  }
  ASSERT_NE(FindPlayer(), nullptr);
  EXPECT_LT(FindPlayer()->pos[0], 4 * 32 + 16) << "held R kept the player in place";
}

// While "You are dead." or "Level Complete." shows, or once the game is
// finished, R changes nothing; the death message still waits for another key.
TEST_F(Progress, RestartIsIgnoredWhileAMessageIsShown) {
  for (int reset :
       {GameLevelReset_Died, GameLevelReset_LevelComplete, GameLevelReset_GameFinished}) {
    SCOPED_TRACE(reset);
    ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
    Entity* player = FindPlayer();
    ASSERT_NE(player, nullptr);
    GameLib_DelEntity(player);  // as a pit, the exit or the end point does
    game_level = reset == GameLevelReset_LevelComplete ? 1 : 0;
    game_level_point = 1;
    game_level_reset = reset;
    play = 1;
    int before = GameLib_NumEntities();
    Sample(InputKey_Max);
    Sample(InputKey_Restart);
    EXPECT_EQ(Main_Restart(), 0);
    PostProcGame();
    EXPECT_EQ(game_level_reset, reset);
    EXPECT_EQ(FindPlayer(), nullptr);
    EXPECT_EQ(GameLib_NumEntities(), before);
    EXPECT_EQ(play, 1);
  }
}

}  // namespace
