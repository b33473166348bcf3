// The program entry and its three screens: title, game and end; the save file.
// Depends on the world engine (GameLib), the catalogue (GameEnts) and the
// level loader (GameMap); all drawing goes through the platform's Draw.
#include "game/main.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "engine/GameLib.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "platform/Input.h"

int game_level = 0;
int game_level_point = 1;
int game_level_reset = 0;

int play = 0;
int game_started = 0;

DrawImg img_logo = nullptr;
DrawImg img_end = nullptr;
DrawFnt font = nullptr;

static const char* const _save_name = "game.save";

static FILE* (*_save_open)(const char* path, const char* mode) = nullptr;

// ---- Title and end screens ----

static int KeyPressed(InputKey k) {
  return Input_GetKey(k) == InputKey_Pressed;
}

int ProcTitle() {
  if (KeyPressed(InputKey_Jump) || KeyPressed(InputKey_Continue)) {
    play = 1;
    return 0;
  }
  if ((KeyPressed(InputKey_Action1) || KeyPressed(InputKey_Action2)) && game_started) {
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
  if (KeyPressed(InputKey_Jump) || KeyPressed(InputKey_Continue)) return 0;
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

void ProcGame() {}

int Main_Restart() {
  if (game_level_reset != 0 || !KeyPressed(InputKey_Restart)) return 0;
  // The camera stays and glides to the rebuilt player, as after a death.
  return GameMap_CreateLevel(game_level, game_level_point);
}

void PostProcGame() {
  if (Main_Restart()) return;
  // A finished game is DrawGame's to end; a key pressed in the step the end
  // point was reached must not rebuild the last level over it.
  if (game_level_reset == 0 || game_level_reset == 3 || !Input_AnyKey()) return;
  if (GameMap_CreateLevel(game_level, game_level_point)) {
    if (game_level_reset == 2) {
      int origin[2] = {0, 0};
      GameLib_SetPos(origin);
    }
    // After a death the camera stays and glides to the rebuilt player.
    game_level_reset = 0;
  } else {
    // No file for this level: the game is over.
    play = 2;
    GameLib_BreakLoop();
  }
}

static void DrawShadowed(const char* text, int x, int y, float r, float g, float b) {
  Draw_SetColor(0, 0, 0, 0.5f);
  Draw_DrawText(font, text, x + 1, y + 1);
  Draw_SetColor(r, g, b, 1);
  Draw_DrawText(font, text, x, y);
}

void DrawGame() {
  char label[64];
  // Wide enough that the last index a save file can name still reads one higher.
  snprintf(label, sizeof(label), "Level: %lld.%d", (long long)game_level + 1, game_level_point);
  DrawShadowed(label, 16, 16, 1, 1, 1);
  switch (game_level_reset) {
    case 2: DrawShadowed("Level Complete.", 300, 300, 1, 1, 0); break;
    case 1: DrawShadowed("You are dead.", 300, 300, 1, 0, 0); break;
    case 3:
      play = 2;
      GameLib_BreakLoop();
      break;
    default: break;
  }
}

// ---- Save file: two little-endian 32-bit integers, level then point ----

static void PutLE32(unsigned char* p, int v) {
  unsigned int u = (unsigned int)v;
  for (int i = 0; i < 4; i++) p[i] = (unsigned char)(u >> (8 * i));
}

static int GetLE32(const unsigned char* p) {
  unsigned int u = 0;
  for (int i = 0; i < 4; i++) u |= (unsigned int)p[i] << (8 * i);
  return (int)u;
}

void LoadGame(const char* fname) {
  FILE* f = fopen(fname, "rb");
  if (!f) return;  // no save: nothing to continue
  // A short file replaces only the bytes it holds, in file order.
  game_level = 0;
  game_level_point = 1;
  unsigned char buf[8];
  PutLE32(buf, game_level);
  PutLE32(buf + 4, game_level_point);
  size_t n = fread(buf, 1, sizeof(buf), f);
  int extra = fgetc(f) != EOF;
  fclose(f);
  if (n < sizeof(buf)) {
    printf("LoadGame: %s holds %d bytes, not 8; the missing bytes keep level 1, point 1.\n", fname,
           (int)n);
  } else if (extra) {
    printf("LoadGame: %s holds more than 8 bytes; only the first 8 are read.\n", fname);
  }
  game_level = GetLE32(buf);
  game_level_point = GetLE32(buf + 4);
  if (!GameMap_CreateLevel(game_level, game_level_point)) {
    printf("LoadGame: %s names level index %d, which has no level file.\n", fname, game_level);
  }
  game_started = 1;
}

void Main_SetSaveOpener(FILE* (*open)(const char* path, const char* mode)) {
  _save_open = open;
}

static int SyncFile(FILE* f) {
#ifdef _WIN32
  return _commit(_fileno(f)) == 0;
#else
  return fsync(fileno(f)) == 0;
#endif
}

static int ReplaceFile(const char* from, const char* to) {
#ifdef _WIN32
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return rename(from, to) == 0;
#endif
}

int SaveGame(const char* fname) {
  // The old save stays whole until the new one is complete on disk.
  size_t len = strlen(fname);
  char* tmp = (char*)malloc(len + 5);
  if (!tmp) {
    printf("SaveGame: out of memory.\n");
    exit(1);
  }
  memcpy(tmp, fname, len);
  memcpy(tmp + len, ".tmp", 5);

  unsigned char buf[8];
  PutLE32(buf, game_level);
  PutLE32(buf + 4, game_level_point);

  const char* failed = nullptr;
  int err = 0;
  FILE* f = _save_open ? _save_open(tmp, "wb") : fopen(tmp, "wb");
  if (!f) {
    failed = "cannot create";
    err = errno;
  } else {
    if (fwrite(buf, 1, sizeof(buf), f) != sizeof(buf))
      failed = "cannot write";
    else if (fflush(f) != 0)
      failed = "cannot flush";
    else if (!SyncFile(f))
      failed = "cannot sync";
    if (failed) err = errno;
    if (fclose(f) != 0 && !failed) {
      failed = "cannot close";
      err = errno;
    }
    if (!failed && !ReplaceFile(tmp, fname)) {
      failed = "cannot rename it over the save";
      err = errno;
    }
    if (failed) remove(tmp);
  }
  if (failed) {
    printf("SaveGame: %s: %s (%s); %s keeps its old content.\n", tmp, failed, strerror(err), fname);
  }
  free(tmp);
  return failed == nullptr;
}

// ---- Entry ----

// Progress kept when the player may go without leaving from the title.
static void SaveNow() {
  SaveGame(_save_name);
}

static void NewGame() {
  int origin[2] = {0, 0};
  GameLib_SetPos(origin);
  game_level = 0;
  game_level_point = 1;
  game_level_reset = 0;
  if (!GameMap_CreateLevel(0, 1))
    printf("main: no file for the first level \"data/level_00.txt\".\n");
  game_started = 1;
}

int Main_Run(int argc, char** argv) {
  srand((unsigned int)time(nullptr));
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
  Draw_SetLeave(SaveNow);

  do {
    play = 0;
    Draw_Loop(ProcTitle, DrawTitle);
    if (play == 1) {
      if (!game_started) NewGame();
      GameLib_Loop(ProcGame, PostProcGame, DrawGame);
    }
    if (play == 2) Draw_Loop(ProcEnd, DrawEnd);
  } while (play != 0);

  SaveGame(_save_name);
  Draw_Quit();
  return 0;
}
