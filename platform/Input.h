// Keyboard and mouse as logical keys and a direction.
// Statuses change only in Input_Frame, which the frame loop calls before every step.
#ifndef PLATFORM_INPUT_H
#define PLATFORM_INPUT_H

// A new key is one enumerator here and one row in Input.cpp's key table (its
// physical keys and its recording letter); the build fails until both exist.
enum InputKey {
  InputKey_Action1 = 0,      // Z
  InputKey_Action2 = 1,      // X
  InputKey_Up = 2,           // up arrow
  InputKey_Down = 3,         // down arrow
  InputKey_Left = 4,         // left arrow
  InputKey_Right = 5,        // right arrow
  InputKey_Jump = 6,         // space
  InputKey_Continue = 7,     // Return or keypad Enter
  InputKey_Restart = 8,      // R: build the level again at the last save point
  InputKey_Escape = 9,       // Escape: leave the running screen
  InputKey_Screenshot = 10,  // F12: write the window's picture while held
  InputKey_Rewind = 11,      // Backspace, or the pad's left shoulder: time runs back while held
  InputKey_Max = 12
};

enum InputKeyStatus {
  InputKey_Released = 0,
  InputKey_Pressed = 1,  // went down since the previous sample
  InputKey_Holded = 2    // down at this sample and the previous one
};

// Starts the joystick subsystem (result ignored) and releases every key; returns 1.
int Input_Init();

// Samples the keyboard (or the feed) and advances every key's status.
void Input_Frame();

// Told by the frame loop of every key-down event (sym an SDLK_ value): the
// keys it stands for are down at the next keyboard sample even if released
// before it, so that a tap shorter than a frame is not lost.
void Input_KeyWentDown(int sym);

// Advances one key's status from a raw down flag (non-zero = down).
void Input_SetKey(InputKey key, int status);

// The key's current status.
InputKeyStatus Input_GetKey(InputKey key);

// 1 if some key that is not a command of its own (Restart, Escape, Screenshot)
// is InputKey_Pressed at this sample, else 0: the "press any key" of the game.
int Input_AnyKey();

// Writes a unit direction (mouse while a button is down, else the arrows) to
// dir[0], dir[1] and returns 1; writes (0, 0) and returns 0 when there is none.
int Input_GetDir(float* dir);

// While down is non-null, Input_Frame reads key k as held when down[k] != 0
// (InputKey_Max entries) instead of the keyboard, with no SDL call, and
// Input_GetDir reads only the arrow keys; null returns to the keyboard and mouse.
void Input_SetFeed(const int* down);

// While dir is non-null, Input_GetDir gives dir[0], dir[1] (a direction read
// earlier by Input_GetDir; (0, 0) is none) instead of the mouse and the arrow
// keys: a step replayed as it was played. Null returns to them.
void Input_SetFeedDir(const float* dir);

// The upper-case letter that names the key in recordings ('U' for Up); 0 for
// a value that is no key.
char Input_KeyLetter(InputKey key);

// The key a letter names, either case; -1 when no key has that letter.
int Input_KeyOfLetter(char letter);

#endif
