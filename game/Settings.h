// The player's settings: sound volume, mute, fullscreen and the keys, kept in
// a text file beside the save file. The file tolerates lines it does not
// know and lines that are missing: each setting it lacks keeps its default.
#ifndef GAME_SETTINGS_H
#define GAME_SETTINGS_H

#include "platform/Input.h"

typedef struct {
  int volume;              // 0 (silent) to 10 (as mixed)
  int muted;               // non-zero: no sound, whatever the volume
  int fullscreen;          // non-zero: the window fills the screen
  int keys[InputKey_Max];  // the player's key for each key (Input_GetBinding), 0 for none
} Settings;

// The settings of a first run: volume 10, sound on, in a window, the first keys.
Settings Settings_Default();

// Reads fname into *s, starting from the defaults. A missing file gives the
// defaults (1). A damaged line or value prints a line naming the file and the
// line and keeps that setting's default; unknown lines are skipped silently.
// 0 when the file cannot be read at all (line printed; *s holds the defaults).
int Settings_Load(const char* fname, Settings* s);

// Writes *s to fname, replacing it whole (Sys_ReplaceFile). 1 on success; 0
// (line printed, fname untouched) on failure.
int Settings_Save(const char* fname, const Settings* s);

// Gives the mixer the volume *s asks for (0 while muted).
void Settings_ApplySound(const Settings* s);

// Binds the player's keys of *s (Input_Bind); keys it cannot bind keep theirs.
void Settings_ApplyKeys(const Settings* s);

// Reads the player's keys from the input layer into *s.
void Settings_TakeKeys(Settings* s);

#endif
