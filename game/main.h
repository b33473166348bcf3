// The program entry and its three screens: title, game and end.
#ifndef GAME_MAIN_H
#define GAME_MAIN_H

// Progress of play, written by the behaviours and read by the screens.
extern int game_level;       // index of the current level, from 0
extern int game_level_point; // save point the level is built at
extern int game_level_reset; // 0 playing, 1 died, 2 level complete, 3 game finished

// Runs the whole game; returns the process exit status.
int Main_Run(int argc, char** argv);

#endif
