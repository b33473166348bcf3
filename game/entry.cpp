// The executable's entry point: --help and --version, the window's icon and
// size, then the game, which lives in the game library.
// Depends on: main (the game), Draw (window settings), Paths (the installed
// program's folders).
//
// Built twice: as the build tree's "game", which runs where it is started, and
// as the installed program (GAME_DATA_DIR defined), which reads the data it was
// installed with and keeps its save file in the player's folder unless it is
// started in a folder that has its own "data".
#include <stdio.h>
#include <string.h>

#include "game/main.h"
#include "platform/Draw.h"
#include "platform/Paths.h"

#ifndef GAME_VERSION
#define GAME_VERSION "0"
#endif
#ifndef GAME_NAME
#define GAME_NAME "game"
#endif

static void Entry_Help(const char* program) {
  printf(
      "Usage: %s [debug]\n"
      "A puzzle game in dark rooms: push barrels into spiked pits, dodge arrows,\n"
      "keep away from lava, touch the save points and reach the exit.\n"
      "\n"
      "  debug      print the time of every step when a level is left; Space\n"
      "             switches between walking through walls and normal play\n"
      "  --help     show this help and leave\n"
      "  --version  show the version and leave\n"
      "\n"
      "Keys: arrows walk, Space or Return start or continue, X starts over,\n"
      "Escape goes back to the title and leaves from there, F12 writes shot.bmp.\n"
      "\n"
      "Started in a folder that holds \"data\", the game reads it and writes\n"
      "game.save and shot.bmp there.\n",
      program);
#ifdef GAME_DATA_DIR
  printf(
      "Elsewhere it reads its installed data ($%s overrides where) and keeps\n"
      "its files in $XDG_DATA_HOME/%s (~/.local/share/%s).\n",
      GAME_DATA_ENV, GAME_NAME, GAME_NAME);
#endif
  printf(
      "\n"
      "The window is enlarged by the largest whole factor that fits the screen;\n"
      "SDL12COMPAT_WINDOW_SCALING=N sets the factor yourself and\n"
      "SDL12COMPAT_SCALE_METHOD=linear smooths the pixels.\n");
}

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--help") == 0) {
    const char* slash = strrchr(argv[0], '/');
    Entry_Help(slash ? slash + 1 : argv[0]);
    return 0;
  }
  if (argc > 1 && strcmp(argv[1], "--version") == 0) {
    printf("%s %s\n", GAME_NAME, GAME_VERSION);
    return 0;
  }
#ifdef GAME_DATA_DIR
  Paths_Launch(GAME_NAME, GAME_DATA_DIR, GAME_DATA_ENV);
#endif
  Draw_SetWindowIcon("data/icon.bmp");
  Draw_SetFitDesktop(1);
  return Main_Run(argc, argv);
}
