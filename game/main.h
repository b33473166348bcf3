// The program entry and its three screens: title, game and end; the save file.
#ifndef GAME_MAIN_H
#define GAME_MAIN_H

#include "platform/DrawGL.h"

extern int play;          // screen that follows: 0 leave, 1 the game, 2 the end screen
extern int game_started;  // non-zero while the world holds a level to continue

extern DrawImg img_logo;  // title picture, null if "data/logo.bmp" failed
extern DrawImg img_end;   // end picture, null if "data/end.bmp" failed
extern DrawFnt font;      // the built-in font in white

// Runs the whole game; returns the process exit status (1 when the window
// or input cannot be opened, else 0).
int Main_Run(int argc, char** argv);

// Title screen step: 0 once a choice is made (play = 1) or Escape is pressed
// (play stays 0: the game leaves), else 1. F12 held writes "shot.bmp".
int ProcTitle();
// Logo, the Start (or Continue and Start) lines and the credit.
void DrawTitle();

// End screen step: 0 when Space, Return or Escape is pressed, else 1; F12 as on the title.
int ProcEnd();
// End picture and the closing lines.
void DrawEnd();

// Game callbacks around the world step and drawing pass; none can fail.
void ProcGame();      // before the entities' behaviours; does nothing (F12 is the frame step's)
void PostProcGame();  // rebuilds the level at a key press after death or completion
void DrawGame();      // level label and messages; ends the loop when the game is finished

// During play (no message shown), a fresh press of the restart key builds the
// current level again at the last save point touched, as after a death but
// without one. 1 if it rebuilt, else 0 (nothing changed).
int Main_Restart();

// Reads level and save point from fname and builds that level; a missing file
// leaves no game in progress, a short one (line printed) keeps the start values
// for the bytes it lacks. A save naming a level without a file or a save point
// the level lacks builds nothing and leaves no game in progress (line printed).
void LoadGame(const char* fname);

// Writes level and save point to fname (8 bytes) through a temporary file in
// the same folder moved over it. 1 on success; 0 (line printed, fname left
// as it was, temporary file removed) on any failure.
int SaveGame(const char* fname);

// Sets up a new game: level 1 at save point 1, the camera at the origin. 0 (a
// line printed, telling a missing first level from an unreadable one) when it
// cannot be played.
int Main_NewGame();

// SaveGame at the end of the run, except after a save LoadGame could not honour
// while no new game has begun since: that file is kept as it is. 1 if written.
int SaveGameAtExit(const char* fname);

#endif
