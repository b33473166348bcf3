// Progress of play: written by the behaviours, read by the screens and the tools.
// Defined with the screens in main.cpp.
#ifndef GAME_MAIN_PROGRESS_H
#define GAME_MAIN_PROGRESS_H

// Values of game_level_reset.
enum GameLevelReset {
  GameLevelReset_Playing = 0,
  GameLevelReset_Died = 1,
  GameLevelReset_LevelComplete = 2,  // game_level already names the next level
  GameLevelReset_GameFinished = 3
};

// Values of game_death_cause: what killed the player.
enum GameDeath {
  GameDeath_None = 0,
  GameDeath_Arrow = 1,
  GameDeath_Spikes = 2,
  GameDeath_Lava = 3
};

extern int game_level;        // index of the current level, from 0
extern int game_level_point;  // save point the level is built at
extern int game_level_reset;  // a GameLevelReset
extern int game_death_cause;  // a GameDeath: the first thing that killed, since the last build

#endif
