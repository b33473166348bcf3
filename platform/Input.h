// Keyboard and mouse as logical keys and a direction.
// Statuses change only in Input_Frame, which the frame loop calls before every step.
#ifndef PLATFORM_INPUT_H
#define PLATFORM_INPUT_H

union SDL_Event;

// A new key is one enumerator here and one row in Input.cpp's key table (its
// physical keys and its recording letter); the build fails until both exist.
enum InputKey {
  InputKey_Action1 = 0,      // Z
  InputKey_Action2 = 1,      // X
  InputKey_Up = 2,           // up arrow, W
  InputKey_Down = 3,         // down arrow, S
  InputKey_Left = 4,         // left arrow, A
  InputKey_Right = 5,        // right arrow, D
  InputKey_Jump = 6,         // space; the pad's A
  InputKey_Continue = 7,     // Return or keypad Enter
  InputKey_Restart = 8,      // R: build the level again at the last save point; the pad's Y
  InputKey_Escape = 9,       // Escape: leave the running screen; the pad's B or Start
  InputKey_Screenshot = 10,  // F12: write the window's picture while held
  InputKey_Rewind = 11,      // Backspace, or the pad's left shoulder: time runs back while held
  InputKey_Help = 12,        // F1 or H; the pad's Select
  InputKey_Mute = 13,        // M: sound off or on
  InputKey_Fullscreen = 14,  // F11 or Alt+Enter
  InputKey_Max = 15
};

enum InputKeyStatus {
  InputKey_Released = 0,
  InputKey_Pressed = 1,  // went down since the previous sample
  InputKey_Holded = 2    // down at this sample and the previous one
};

// Starts the joystick subsystem and opens every gamepad there is (none is
// fine), releases every key and binds the first keys; returns 1.
int Input_Init();

// Takes one event of the frame loop's pump: key presses, so that a press and
// release between two samples still counts once; Alt+Enter; the gamepad's
// buttons, hat and left stick. Events of other kinds are ignored.
void Input_HandleEvent(const union SDL_Event* event);

// Samples the keyboard, the gamepad and the presses taken since the last
// sample (or the feed instead of all three) and advances every key's status.
void Input_Frame();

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

// ---- Keys the player binds ----
// Physical keys are the platform's key codes, opaque to callers. Every key has
// fixed keys that always work (the arrows, Return, Escape, F1, F11, F12) and
// may have one key of the player's (W, A, S, D, Space, R, H, M, Z, X at first).

// The player's key for key, 0 for none.
int Input_GetBinding(InputKey key);

// Fixed key slot (0 or 1) of key, 0 for none.
int Input_GetFixed(InputKey key, int slot);

// Makes code the player's key for key (0: none), taking it from any other key
// that had it; 1 when done. 0 (nothing changed) when key takes no key of the
// player's (Continue, Escape, Screenshot, Fullscreen) or code has no name or
// is a fixed key.
int Input_Bind(InputKey key, int code);

// The player's key for key as it was at first.
int Input_DefaultBinding(InputKey key);

// Every player's key as it was at first.
void Input_ResetBindings();

// A physical key's name ("W", "Up", "Space", "F1"); "" for 0 or a key without one.
const char* Input_CodeName(int code);

// The code of a name Input_CodeName gives, any case; 0 when none has it.
int Input_CodeOfName(const char* name);

// Counts the logical key as pressed at the next sample, as a tap between two
// samples would: a button outside the window (a page's) asks for its key so.
void Input_Tap(InputKey key);

// The physical key pressed last since the previous call (or since start), 0
// when none: for asking the player for a key.
int Input_TakePressedCode();

#endif
