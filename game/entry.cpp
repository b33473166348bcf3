// The executable's entry point: --help and --version, the window's icon and
// size, then the game, which lives in the game library.
// Depends on: main (the game), Draw (window settings), Paths (the installed
// program's folders).
//
// Built twice: as the build tree's "game", which reads "data" where it is
// started and writes there, and as the installed program (GAME_DATA_DIR
// defined), which reads the data it was installed with (or $GAME_DATA_ENV's)
// and keeps its files in the player's folder, wherever it is started.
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
      "Keys:\n"
      "  arrow keys or W, A, S, D  walk; a mouse button held down walks toward the pointer;\n"
      "                            on a menu or a list: choose\n"
      "  walking into a barrel     pushes it; a barrel pushed into a spiked pit fills it\n"
      "  Space or Return           choose on the title, a list or the pause menu\n"
      "  X or Z                    on the title, with a game in progress: start over\n"
      "  R                         in a level: start again at the last save point touched\n"
      "  Backspace                 in a level: hold to run the world back, also after a death\n"
      "  any game key              after \"You are dead.\" or \"Level Complete.\": go on\n"
      "  Escape                    in a level: the pause menu (sound, fullscreen, keys,\n"
      "                            levels); on a list or the end screen: back;\n"
      "                            on the title: save and leave\n"
      "  F1 or H                   the help: the keys and the rules of the rooms\n"
      "  M                         sound off or back on, on any screen\n"
      "  F11 or Alt+Enter          fill the screen, or go back to the window\n"
      "  F12                       write a screenshot, shot.bmp, while held\n"
      "A gamepad works too; the player's keys can be changed in the pause menu.\n"
      "\n",
      program);
#ifdef GAME_DATA_DIR
  printf(
      "It reads its installed data ($%s names another folder), wherever it is\n"
      "started, and keeps game.save, progress.txt, settings.txt and shot.bmp in\n"
      "$XDG_DATA_HOME/%s (~/.local/share/%s).\n",
      GAME_DATA_ENV, GAME_NAME, GAME_NAME);
#else
  printf(
      "It reads \"data\" in the working directory and writes game.save, progress.txt,\n"
      "settings.txt and shot.bmp there.\n");
#endif
  printf(
      "\n"
      "The window is enlarged by the largest whole factor that fits nine tenths\n"
      "of the screen; SDL12COMPAT_WINDOW_SCALING=N sets the factor yourself and\n"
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
