// The progress of play put back where a new game starts; needs no test framework.
#ifndef TESTS_PROGRESS_H
#define TESTS_PROGRESS_H

#include "game/main_progress.h"

// Level index 0, save point 1, playing.
inline void ResetProgress() {
  game_level = 0;
  game_level_point = 1;
  game_level_reset = GameLevelReset_Playing;
}

#endif
