// The screens' rules in a stepped world, without a window: what killed the
// player, the pause menu's actions and the settings they keep, the level's
// clock and the best time it gives, and the clock kept across a restart of
// the program.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <SDL.h>

#include "engine/GameLib.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "game/Records.h"
#include "game/main.h"
#include "game/main_internal.h"
#include "game/main_progress.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "tests/scratch.h"
#include "tests/testfiles.h"
#include "tests/world.h"

namespace {

int feed[InputKey_Max];

// Holds exactly the given key (InputKey_Max: none) for one sample.
void Sample(InputKey held) {
  for (int& k : feed) k = 0;
  if (held != InputKey_Max) feed[held] = 1;
  Input_Frame();
}

// One world step as the game loop runs it (the post-process, which the loop
// hands the world, called here after it).
void GameStep(InputKey held) {
  Sample(held);
  Main_FrameStep();
  PostProcGame();
}

void WriteLevel(int level, const char* map) {
  char name[32];
  snprintf(name, sizeof name, "data/level_%02d.txt", level);
  ASSERT_TRUE(WriteFile(name, map));
}

// The save of level index `level` at `point`, as the game writes it, and the
// state of play of a program just started.
void WriteSave(int level, int point) {
  unsigned char b[8] = {(unsigned char)level, 0, 0, 0, (unsigned char)point, 0, 0, 0};
  ASSERT_TRUE(WriteFile("game.save", b, 8));
  game_level_reset = GameLevelReset_Playing;
  game_death_cause = GameDeath_None;
}

class Screens : public ::testing::Test {
 protected:
  static ScratchDir scratch;
  static void SetUpTestSuite() {
    scratch.Make("screenstest.", true);
    ASSERT_EQ(mkdir("data", 0755), 0);
    testing::internal::CaptureStdout();  // the missing artwork is reported
    GameEnts_Init();
    testing::internal::GetCapturedStdout();
    Input_SetFeed(feed);
    Audio_InitOffline();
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
    game_level = 0;
    game_level_point = 1;
    game_level_reset = GameLevelReset_Playing;
    game_death_cause = GameDeath_None;
    Records_Reset();
    remove("progress.txt");
    remove("settings.txt");
    srand(1);
  }
};
ScratchDir Screens::scratch;

TEST_F(Screens, TheDeathMessageKnowsWhatKilled) {
  // clang-format off
  struct Case { const char* what; const char* map; InputKey walk; int cause; } cases[] = {
      {"pit", "4 1\nS1| . E \n", InputKey_Right, GameDeath_Spikes},
      {"lava", "4 1\nS1L . E \n", InputKey_Right, GameDeath_Lava},
      {"arrow", "3 3\n# V # \n# S1# \n# # # \n", InputKey_Max, GameDeath_Arrow},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLevel(0, c.map);
    WriteSave(0, 1);
    LoadGame("game.save");
    ASSERT_EQ(game_started, 1);
    for (int k = 0; k < 300 && game_level_reset == GameLevelReset_Playing; k++) GameStep(c.walk);
    ASSERT_EQ(game_level_reset, GameLevelReset_Died);
    EXPECT_EQ(game_death_cause, c.cause);
    for (int k = 0; k < 5; k++) GameStep(InputKey_Max);
    EXPECT_EQ(game_death_cause, c.cause) << "the cause stays while the message shows";
    GameStep(InputKey_Jump);
    EXPECT_EQ(game_level_reset, GameLevelReset_Playing);
    EXPECT_EQ(game_death_cause, GameDeath_None);
  }
}

// Presses a key for one step of the pause menu; its result.
int PauseKey(InputKey k) {
  Sample(InputKey_Max);
  Sample(k);
  return ProcPause();
}

TEST_F(Screens, PauseMenuItemsAndTheSettingsTheyKeep) {
  // Down n times then Space: the item chosen; Sound and Fullscreen stay open.
  // clang-format off
  struct Case { int downs; int choice; } cases[] = {
      {0, Pause_Continue}, {1, Pause_Restart}, {4, Pause_Keys}, {5, Pause_Help},
      {6, Pause_Levels},   {7, Pause_Title},   {8, Pause_Continue},  // round again
      {2, -1},             {3, -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    Main_OpenPause();
    for (int i = 0; i < c.downs; i++) EXPECT_EQ(PauseKey(InputKey_Down), 1);
    EXPECT_EQ(PauseKey(InputKey_Jump), c.choice < 0 ? 1 : 0) << c.downs;
    EXPECT_EQ(Main_PauseChoice(), c.choice) << c.downs;
  }
  Main_OpenPause();
  EXPECT_EQ(PauseKey(InputKey_Up), 1);
  EXPECT_EQ(PauseKey(InputKey_Continue), 0);
  EXPECT_EQ(Main_PauseChoice(), Pause_Title) << "Up from the top wraps to the bottom";
  Main_OpenPause();
  EXPECT_EQ(PauseKey(InputKey_Escape), 0);
  EXPECT_EQ(Main_PauseChoice(), Pause_Continue);
  Main_OpenPause();
  EXPECT_EQ(PauseKey(InputKey_Help), 0);
  EXPECT_EQ(Main_PauseChoice(), Pause_Help);

  // Sound: Left and Right step the volume, Space steps it round; M mutes.
  Main_SetVolume(10);
  Main_OpenPause();
  PauseKey(InputKey_Down);
  PauseKey(InputKey_Down);
  // clang-format off
  struct Sound { InputKey key; float master; const char* line; } sounds[] = {
      {InputKey_Right, 1.0f, "volume 10\n"},  // held at 10
      {InputKey_Left, 230 / 256.0f, "volume 9\n"},
      {InputKey_Left, 205 / 256.0f, "volume 8\n"},
      {InputKey_Mute, 0.0f, "mute 1\n"},
      {InputKey_Mute, 205 / 256.0f, "mute 0\n"},
      {InputKey_Mute, 0.0f, "mute 1\n"},
      {InputKey_Right, 230 / 256.0f, "mute 0\n"},  // choosing a volume turns it on
      {InputKey_Jump, 1.0f, "volume 10\n"},
      {InputKey_Jump, 0.0f, "volume 0\n"},           // round to silence
  };
  // clang-format on
  for (const Sound& s : sounds) {
    EXPECT_EQ(PauseKey(s.key), 1);
    EXPECT_EQ(Audio_GetMasterVolume(), s.master) << s.line;
    EXPECT_NE(ReadFile("settings.txt").find(s.line), std::string::npos) << s.line;
  }
  // No window to fill the screen with: the setting stays as the screen is.
  PauseKey(InputKey_Down);
  EXPECT_EQ(PauseKey(InputKey_Jump), 1);
  EXPECT_NE(ReadFile("settings.txt").find("fullscreen 0\n"), std::string::npos);
  Main_SetVolume(10);
}

// Presses a key for one step of the keys screen, the physical key sym (0:
// none) as its event; the screen's result.
int KeysKey(InputKey k, int sym) {
  Sample(InputKey_Max);
  if (sym) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = (SDLKey)sym;
    Input_HandleEvent(&e);
  }
  Sample(k);
  return ProcKeys();
}

// Space on a row waits for a key: one no player may take (F12, an arrow)
// leaves it waiting, a free one becomes the row's and is kept, Escape keeps
// the keys as they are.
TEST_F(Screens, TheKeysScreenBindsTheNextKeyAPlayerMayTake) {
  Input_ResetBindings();
  Main_OpenKeys();
  EXPECT_EQ(KeysKey(InputKey_Down, SDLK_DOWN), 1);  // to Walk down
  EXPECT_EQ(KeysKey(InputKey_Jump, SDLK_SPACE), 1);
  EXPECT_EQ(KeysKey(InputKey_Screenshot, SDLK_F12), 1);
  EXPECT_EQ(KeysKey(InputKey_Up, SDLK_UP), 1);
  EXPECT_EQ(Input_GetBinding(InputKey_Down), (int)SDLK_s);
  EXPECT_EQ(KeysKey(InputKey_Max, SDLK_i), 1);
  EXPECT_EQ(Input_GetBinding(InputKey_Down), (int)SDLK_i);
  EXPECT_NE(ReadFile("settings.txt").find("key down I\n"), std::string::npos);
  // Waiting again, Escape keeps I; then Escape leaves the screen.
  EXPECT_EQ(KeysKey(InputKey_Jump, SDLK_SPACE), 1);
  EXPECT_EQ(KeysKey(InputKey_Escape, SDLK_ESCAPE), 1);
  EXPECT_EQ(Input_GetBinding(InputKey_Down), (int)SDLK_i);
  EXPECT_EQ(KeysKey(InputKey_Escape, SDLK_ESCAPE), 0);
  Input_ResetBindings();
}

TEST_F(Screens, RestartFromThePauseMenuAlsoAfterADeath) {
  WriteLevel(0, "5 1\nS1. S2| E \n");
  WriteSave(0, 1);
  LoadGame("game.save");
  for (int k = 0; k < 300 && game_level_reset == GameLevelReset_Playing; k++)
    GameStep(InputKey_Right);
  ASSERT_EQ(game_level_reset, GameLevelReset_Died);
  EXPECT_EQ(game_level_point, 2);
  EXPECT_EQ(Main_RestartNow(), 1);
  EXPECT_EQ(game_level_reset, GameLevelReset_Playing);
  EXPECT_EQ(game_death_cause, GameDeath_None);
  Entity* player = FindPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_FLOAT_EQ(player->pos[0], 2 * 32 + 16);
  game_started = 0;
  EXPECT_EQ(Main_RestartNow(), 0) << "no game in progress";
}

// Steps of one walk right from the start to the exit, after waiting `wait` steps.
int FinishRun(int wait) {
  WriteSave(0, 1);
  LoadGame("game.save");
  EXPECT_EQ(game_started, 1);
  for (int k = 0; k < wait; k++) GameStep(InputKey_Max);
  int steps = wait;
  while (steps < 2000 && game_level_reset == GameLevelReset_Playing) {
    GameStep(InputKey_Right);
    steps++;
  }
  EXPECT_EQ(game_level_reset, GameLevelReset_LevelComplete);
  for (int k = 0; k < 30; k++) GameStep(InputKey_Max);  // under the message: no time
  return steps;
}

TEST_F(Screens, TheClockGivesTheBestTime) {
  WriteLevel(0, "6 1\nS1. . . . E \n");
  WriteLevel(1, "2 1\nS1E \n");
  int slow = FinishRun(40);
  EXPECT_EQ(Records_Best(0), slow);
  EXPECT_NE(ReadFile("progress.txt").find("finished 0 " + std::to_string(slow) + "\n"),
            std::string::npos)
      << "written at once";
  int fast = FinishRun(0);
  EXPECT_EQ(fast, slow - 40);
  EXPECT_EQ(Records_Best(0), fast);
  FinishRun(10);
  EXPECT_EQ(Records_Best(0), fast) << "a slower finish keeps the best";

  // A death costs the steps played, not those under its message nor the
  // step of the key that rebuilds.
  Records_Reset();
  WriteLevel(0, "6 1\nS1. | . . E \n");
  WriteSave(0, 1);
  LoadGame("game.save");
  int played = 0;
  while (played < 500 && game_level_reset == GameLevelReset_Playing) {
    GameStep(InputKey_Right);
    played++;
  }
  ASSERT_EQ(game_level_reset, GameLevelReset_Died);
  for (int k = 0; k < 50; k++) GameStep(InputKey_Max);
  WriteLevel(0, "6 1\nS1. . . . E \n");  // the way on, rebuilt from the file
  GameStep(InputKey_Jump);
  ASSERT_EQ(game_level_reset, GameLevelReset_Playing);
  while (played < 2000 && game_level_reset == GameLevelReset_Playing) {
    GameStep(InputKey_Right);
    played++;
  }
  ASSERT_EQ(game_level_reset, GameLevelReset_LevelComplete);
  EXPECT_EQ(Records_Best(0), played);
}

// The clock of the level in progress is kept in the record at exit and goes
// on at the next start; a save from a later save point without one is not timed.
TEST_F(Screens, TheClockGoesOnAfterARestartOfTheProgram) {
  WriteLevel(0, "6 1\nS1. . S2. E \n");
  Records_SetRun(0, 500);
  ASSERT_EQ(Records_Save("progress.txt"), 1);
  Records_Reset();
  ASSERT_EQ(Records_Load("progress.txt"), 1);
  WriteSave(0, 2);
  LoadGame("game.save");
  ASSERT_EQ(game_started, 1);
  int steps = 0;
  while (steps < 2000 && game_level_reset == GameLevelReset_Playing) {
    GameStep(InputKey_Right);
    steps++;
  }
  ASSERT_EQ(game_level_reset, GameLevelReset_LevelComplete);
  EXPECT_EQ(Records_Best(0), 500 + steps);

  Records_Reset();  // no clock kept: from save point 2, not timed
  WriteSave(0, 2);
  LoadGame("game.save");
  while (game_level_reset == GameLevelReset_Playing) GameStep(InputKey_Right);
  EXPECT_EQ(Records_Finished(0), 1);
  EXPECT_EQ(Records_Best(0), 0);
}

}  // namespace
