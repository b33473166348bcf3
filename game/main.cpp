// The program entry and its three screens: title, game and end.
#include "game/main.h"

int game_level = 0;
int game_level_point = 1;
int game_level_reset = 0;

int Main_Run(int argc, char** argv) {
  (void)argc;
  (void)argv;
  return 0;
}
