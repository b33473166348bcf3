// The program entry and its screens: title, game and end, with the help, the
// pause menu and the list of levels; the save file.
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

// Title screen step: a menu of Start (or Continue and New game), Levels once
// a level is finished, Help and Quit; Space or Return chooses, X or Z starts
// a new game while one is in progress. 0 once a choice is made (play = 1 for
// the game), Escape is pressed or Quit chosen (play stays 0), else 1.
int ProcTitle();
// Logo, the menu, the keys in two quiet lines and the credit.
void DrawTitle();

// End screen step: 0 when Space, Return or Escape is pressed, else 1.
int ProcEnd();
// End picture and the closing lines.
void DrawEnd();

// Game callbacks around the world step and drawing pass; none can fail.
void ProcGame();      // before the entities' behaviours; does nothing (see Main_FrameStep)
void PostProcGame();  // rebuilds the level at a key press after death or completion
void DrawGame();      // level label and messages; ends the loop when the game is finished

// The pause menu's items, top to bottom.
enum PauseItem {
  Pause_Continue,
  Pause_Restart,
  Pause_Sound,
  Pause_Fullscreen,
  Pause_Keys,
  Pause_Help,
  Pause_Levels,
  Pause_Title,
  Pause_Count
};

// Pause menu step: Continue, Restart, Sound (Left and Right change it),
// Fullscreen, Keys, Help, Levels, Quit to title. 0 once one is chosen or
// Escape pressed (Continue), else 1.
int ProcPause();
// The still level under the menu.
void DrawPause();

// Keys screen step: Space on a row waits for the next key the player may
// take, which becomes the row's (Escape keeps the keys); Back to the first
// keys; Done. 0 once left, else 1.
int ProcKeys();

// Sound off or back on, anywhere (M); kept in the settings file.
void Main_ToggleMute();
// The sound volume, 0 to 10 (held there), which also turns the sound back on.
void Main_SetVolume(int volume);
// The window fills the screen, or goes back (F11, Alt+Enter); kept in the settings file.
void Main_ToggleFullscreen();
// Runs the help screen until Space, Return, Escape or the help key; not
// from inside a world step.
void Main_ShowHelp();

// One step of the game loop as the player sees it: the keys of every screen
// (F12, M, F11, the help) and the level's clock, then the world, forward or
// back while rewinding. 0 once the loop is to end, else 1.
int Main_FrameStep();

// Builds the level again at the last save point touched, also under a
// message. 1 when built; 0 when no game is in progress or the build failed.
int Main_RestartNow();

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
