// Test hooks of the screens' module that the game itself never calls.
#ifndef GAME_MAIN_INTERNAL_H
#define GAME_MAIN_INTERNAL_H

#include <stdio.h>

// Makes SaveGame open its temporary file with open(path, mode) instead of
// making it afresh (to aim it at a device or a full disk); null restores that.
void Main_SetSaveOpener(FILE* (*open)(const char* path, const char* mode));

// The pause menu opened afresh: Continue selected, nothing chosen.
void Main_OpenPause();

// The keys screen opened afresh: its first row selected, waiting for nothing.
void Main_OpenKeys();

// The item the last run of ProcPause ended on (a PauseItem), -1 while none.
int Main_PauseChoice();

#endif
