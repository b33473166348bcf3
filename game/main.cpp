// The program entry and its three screens: title, game and end; the save file.
// Depends on: GameLib (world engine), GameEnts (catalogue), GameMap (level
// loader), the platform's Draw and Input, Sys for the save file.
#include "game/main.h"

#include "game/main_internal.h"
#include "game/main_progress.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "engine/GameLib.h"
#include "engine/Random.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "game/Rewind.h"
#include "platform/Draw.h"
#include "platform/DrawShot.h"
#include "platform/Host.h"
#include "platform/Input.h"
#include "platform/Sys.h"

int game_level = 0;
int game_level_point = 1;
int game_level_reset = GameLevelReset_Playing;
int game_death_cause = GameDeath_None;

int play = 0;
int game_started = 0;

DrawImg img_logo = nullptr;
DrawImg img_end = nullptr;
DrawFnt font = nullptr;

static const char* const _save_name = "game.save";

static FILE* (*_save_open)(const char* path, const char* mode) = nullptr;

// The save read at start named a level or save point that does not exist: it
// is left as it is at exit, until a new game gives something to save.
static int _keep_save = 0;

// The progress when last looked at, and whether it has changed since the
// save was last read or written: a page left unasked saves only a change.
static int _seen_level = 0, _seen_point = 1, _changed = 0;

// Notes a change of progress since the save was last read or written.
static void Main_NoteProgress() {
  if (game_level == _seen_level && game_level_point == _seen_point) return;
  _seen_level = game_level;
  _seen_point = game_level_point;
  _changed = 1;
  Host_FileMade(_save_name);
}

// The progress is what the save holds now.
static void Main_Synced() {
  _seen_level = game_level;
  _seen_point = game_level_point;
  _changed = 0;
}

// ---- Title and end screens ----

static int Main_KeyPressed(InputKey k) {
  return Input_GetKey(k) == InputKey_Pressed;
}

// F12 held: the window's picture goes to "shot.bmp" at every step, on every screen.
static void Main_Screenshot() {
  if (Input_GetKey(InputKey_Screenshot)) Draw_SaveScreenshoot("shot.bmp");
}

int ProcTitle() {
  Main_Screenshot();
  if (Main_KeyPressed(InputKey_Escape)) return 0;  // leaves the game
  if (Main_KeyPressed(InputKey_Jump) || Main_KeyPressed(InputKey_Continue)) {
    play = 1;
    return 0;
  }
  if ((Main_KeyPressed(InputKey_Action1) || Main_KeyPressed(InputKey_Action2)) && game_started) {
    play = 1;
    game_started = 0;  // main sets up a new game
    return 0;
  }
  return 1;
}

void DrawTitle() {
  Draw_Clean(0, 0, 0);
  Draw_SetColor(1, 1, 1, 1);
  Draw_DrawImg(img_logo, 170, 100);
  if (!game_started) {
    Draw_DrawText(font, "Press [Space] to Start.", 300, 300);
  } else {
    Draw_DrawText(font, "Press [Space] to Continue.", 300, 300);
    Draw_DrawText(font, "Press [X] to Start.", 300, 316);
  }
  Draw_DrawText(font, "By Quillfen (QZW)", 200, 440);
}

int ProcEnd() {
  Main_Screenshot();
  if (Main_KeyPressed(InputKey_Escape)) return 0;
  if (Main_KeyPressed(InputKey_Jump) || Main_KeyPressed(InputKey_Continue)) return 0;
  return 1;
}

void DrawEnd() {
  Draw_Clean(0, 0, 0);
  Draw_SetColor(1, 1, 1, 1);
  Draw_DrawImg(img_end, 170, 100);
  Draw_DrawText(font, "Congratulations you saved the kittie!", 250, 320);
  Draw_DrawText(font, "Thanks for playing!", 250, 350);
  Draw_DrawText(font, "Press [Space] to Title.", 300, 400);
}

// ---- Game screen ----

// Escape is the game loop's own (GameLib_Loop), F12 the frame step's.
void ProcGame() {}

// A level file that holds nowhere to play (its line printed): back to the
// title, which offers only a new game, rather than an empty world.
static void Main_LevelRefused() {
  game_started = 0;
  GameLib_BreakLoop();
}

int Main_Restart() {
  if (game_level_reset != GameLevelReset_Playing || !Main_KeyPressed(InputKey_Restart)) return 0;
  // The camera stays and glides to the rebuilt player, as after a death.
  int built = GameMap_CreateLevel(game_level, game_level_point);
  if (built < 0) Main_LevelRefused();
  return built != 0;
}

void PostProcGame() {
  Main_NoteProgress();
  if (Main_Restart()) return;
  // A finished game is DrawGame's to end; a key pressed in the step the end
  // point was reached must not rebuild the last level over it.
  if (game_level_reset == GameLevelReset_Playing ||
      game_level_reset == GameLevelReset_GameFinished || !Input_AnyKey())
    return;
  int built = GameMap_CreateLevel(game_level, game_level_point);
  if (built < 0) {
    Main_LevelRefused();
  } else if (built) {
    if (game_level_reset == GameLevelReset_LevelComplete) {
      int origin[2] = {0, 0};
      GameLib_SetPos(origin);
    }
    // After a death the camera stays and glides to the rebuilt player.
    game_level_reset = GameLevelReset_Playing;
  } else if (errno != ENOENT) {
    // The level is there but cannot be read: not the end of the game. Back to
    // the title with the progress kept, where Continue tries again.
    printf("main: data/level_%02d.txt cannot be read (%s); back to the title.\n", game_level,
           strerror(errno));
    GameLib_BreakLoop();
  } else {
    // No file for this level: the game is over.
    play = 2;
    GameLib_BreakLoop();
  }
}

static void Main_DrawShadowed(const char* text, int x, int y, float r, float g, float b) {
  Draw_SetColor(0, 0, 0, 0.5f);
  Draw_DrawText(font, text, x + 1, y + 1);
  Draw_SetColor(r, g, b, 1);
  Draw_DrawText(font, text, x, y);
}

void DrawGame() {
  char label[64];
  // Wide enough that the last index a save file can name still reads one higher.
  snprintf(label, sizeof(label), "Level: %lld.%d", (long long)game_level + 1, game_level_point);
  Main_DrawShadowed(label, 16, 16, 1, 1, 1);
  if (Rewind_Going()) {
    // Quiet: a pale line under the label while time runs back.
    const char* sign = !Rewind_AtOldest()     ? "<< Rewinding"
                       : Rewind_Oldest() == 0 ? "<< Back at the start"
                                              : "<< Oldest moment kept";
    Main_DrawShadowed(sign, 16, 32, 0.6f, 0.75f, 1);
  }
  switch (game_level_reset) {
    case GameLevelReset_LevelComplete:
      Main_DrawShadowed("Level Complete.", 300, 300, 1, 1, 0);
      break;
    case GameLevelReset_Died:
      Main_DrawShadowed("You are dead.", 300, 300, 1, 0, 0);
      Main_DrawShadowed("Backspace: rewind", 300, 316, 0.7f, 0.8f, 1);
      break;
    case GameLevelReset_GameFinished:
      play = 2;
      GameLib_BreakLoop();
      break;
    default: break;
  }
}

// ---- Save file: two little-endian 32-bit integers, level then point ----

static void Main_PutLE32(unsigned char* p, int v) {
  unsigned int u = (unsigned int)v;
  for (int i = 0; i < 4; i++) p[i] = (unsigned char)(u >> (8 * i));
}

static int Main_GetLE32(const unsigned char* p) {
  unsigned int u = 0;
  for (int i = 0; i < 4; i++) u |= (unsigned int)p[i] << (8 * i);
  return (int)u;
}

void LoadGame(const char* fname) {
  _keep_save = 0;
  Main_Synced();
  FILE* f = fopen(fname, "rb");
  if (!f && errno == ENOENT) return;  // no save: nothing to continue
  if (!f) {
    // There, but not ours to read: never replaced by a new game's progress unasked.
    printf(
        "LoadGame: %s cannot be read (%s); nothing to continue, and %s is kept until the next "
        "save.\n",
        fname, strerror(errno), fname);
    _keep_save = 1;
    return;
  }
  // A short file replaces only the bytes it holds, in file order.
  game_level = 0;
  game_level_point = 1;
  unsigned char buf[8];
  Main_PutLE32(buf, game_level);
  Main_PutLE32(buf + 4, game_level_point);
  size_t n = fread(buf, 1, sizeof(buf), f);
  int extra = fgetc(f) != EOF;
  fclose(f);
  if (n < sizeof(buf)) {
    printf("LoadGame: %s holds %d bytes, not 8; the missing bytes keep level 1, point 1.\n", fname,
           (int)n);
  } else if (extra) {
    printf("LoadGame: %s holds more than 8 bytes; only the first 8 are read.\n", fname);
  }
  game_level = Main_GetLE32(buf);
  game_level_point = Main_GetLE32(buf + 4);
  Main_Synced();
  int has = GameMap_HasSavePoint(game_level, game_level_point);
  int err = errno;
  if (has != 1) {
    char level_file[64], why[128];
    snprintf(level_file, sizeof(level_file), "data/level_%02d.txt", game_level);
    if (has == 0)
      snprintf(why, sizeof(why), "has no such save point");
    else if (err == ENOENT)
      snprintf(why, sizeof(why), "cannot be opened");
    else
      snprintf(why, sizeof(why), "cannot be read (%s)", strerror(err));
    printf(
        "LoadGame: %s names level index %d at save point %d, but %s %s; nothing to continue, "
        "and %s is kept until the next save.\n",
        fname, game_level, game_level_point, level_file, why, fname);
    _keep_save = 1;
    return;
  }
  if (GameMap_CreateLevel(game_level, game_level_point) == 1) game_started = 1;
}

void Main_SetSaveOpener(FILE* (*open)(const char* path, const char* mode)) {
  _save_open = open;
}

int SaveGame(const char* fname) {
  unsigned char buf[8];
  Main_PutLE32(buf, game_level);
  Main_PutLE32(buf + 4, game_level_point);
  // The old save stays whole until the new one is complete on disk.
  int ok = Sys_ReplaceFile("SaveGame", fname, buf, sizeof(buf), _save_open);
  if (ok) Main_Synced();
  return ok;
}

int SaveGameAtExit(const char* fname) {
  return _keep_save ? 0 : SaveGame(fname);
}

// ---- Entry ----

// Each step of the game loop: forward, remembered, or back while rewinding.
// The picture is taken here, not in the step, which a replay runs again.
static int Main_FrameStep() {
  Main_Screenshot();
  return Rewind_Frame(GameLib_ProcLoop);
}

// Progress kept when the player may go without leaving from the title: only
// a change, so that a page only opened writes nothing over another's save.
static void Main_SaveNow() {
  Main_NoteProgress();
  if (_changed) SaveGameAtExit(_save_name);
}

int Main_NewGame() {
  int origin[2] = {0, 0};
  GameLib_SetPos(origin);
  game_level = 0;
  game_level_point = 1;
  game_level_reset = GameLevelReset_Playing;
  int built = GameMap_CreateLevel(0, 1);
  if (!built && errno == ENOENT)
    printf("main: no file for the first level \"data/level_00.txt\".\n");
  if (!built && errno != ENOENT) {
    printf("main: the first level \"data/level_00.txt\" cannot be read (%s).\n", strerror(errno));
  }
  if (built != 1) return 0;
  game_started = 1;
  _keep_save = 0;
  // A new game is new progress, even at the point a save already names.
  _changed = 1;
  Host_FileMade(_save_name);
  return 1;
}

int Main_Run(int argc, char** argv) {
  Random_Seed((unsigned int)time(nullptr));
  if (argc > 1 && strcmp(argv[1], "debug") == 0) {
    gamelib_debug = 1;
    printf("Debug Mode Activated!\n");
  }
  if (!GameLib_Init(640, 480, "Game", 60)) {
    printf("main: cannot open the window or the input; the game cannot run.\n");
    fflush(stdout);
    return 1;
  }
  img_logo = Draw_LoadImage("data/logo.bmp");
  img_end = Draw_LoadImage("data/end.bmp");
  font = Draw_DefaultFont(255, 255, 255, 255);
  GameEnts_Init();
  LoadGame(_save_name);
  Draw_SetLeave(Main_SaveNow);
  GameLib_SetFrameStep(Main_FrameStep);

  do {
    play = 0;
    Draw_Loop(ProcTitle, DrawTitle);
    if (play == 1) {
      if (!game_started && !Main_NewGame()) continue;  // back to the title
      GameLib_Loop(ProcGame, PostProcGame, DrawGame);
    }
    if (play == 2) Draw_Loop(ProcEnd, DrawEnd);
  } while (play != 0);

  SaveGameAtExit(_save_name);
  Draw_Quit();
  return 0;
}
