// Where the game's files are read and written. The program built in the
// source tree reads "data/..." and writes its save file and screenshots in the
// working directory; the installed program (Paths_Launch) reads the data it
// was installed with and keeps its own files in the player's folder.
#ifndef PLATFORM_PATHS_H
#define PLATFORM_PATHS_H

#include <stddef.h>

// Makes the names "data/..." given to Paths_Data read from dir instead; null or
// "" goes back to the working directory's "data" folder (the default).
void Paths_SetDataDir(const char* dir);

// The path to open for a file name the game uses: "data/x" is "<dir>/x" once a
// data folder is set, any other name stays as it is. Written to out; null
// (out untouched) if it does not fit in size bytes.
const char* Paths_Data(const char* name, char* out, size_t size);

// The player's folder for the game: $XDG_DATA_HOME/<game>, or
// $HOME/.local/share/<game> when XDG_DATA_HOME is unset, empty, relative or
// gives a path longer than the system allows or size holds (a line printed).
// Written to out; 0 when neither variable gives one that fits.
int Paths_UserDir(const char* game, char* out, size_t size);

// For a program that may run from any folder: when the working directory has
// no "data" folder, uses $env if set, else installed (relative to the folder
// of the program itself unless absolute), if that folder exists. 1 when a data
// folder was set, 0 when "data" stays (a line is printed when none is found).
int Paths_FindData(const char* installed, const char* env);

// The installed game's start, wherever it is started: the data is $env's
// folder if set, else installed (as for Paths_FindData), never the working
// directory's "data" (a line when that folder is missing); then the player's
// folder, created if missing, becomes the working directory, where the save
// file and screenshots go; a folder from XDG_DATA_HOME with a name too long
// for the system gives way to the one from HOME. 1 after moving there; 0 when
// the folder cannot be made or entered (a line with the reason; files stay here).
int Paths_Launch(const char* game, const char* installed, const char* env);

#endif
