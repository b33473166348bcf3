// Keyboard and mouse as logical keys and a direction.
// Depends on: SDL's key and mouse state (filled by the frame loop's event pump)
// and its window surface for the size the mouse is measured against.
#include "platform/Input.h"

#include <ctype.h>
#include <math.h>
#include <SDL.h>

// The browser library's headers leave out SDL 1.2's key state call, which both
// libraries have, indexed by the same key symbols.
extern "C" Uint8* SDL_GetKeyState(int* numkeys);

// ---------------------------------------------------------------- the key table

typedef struct {
  InputKey key;
  char letter;   // names the key in recordings; unique, upper case
  int sym[2];    // physical keys (SDLK_ values), 0 for none; down if either is
  bool command;  // a command of its own, which Input_AnyKey does not count
} InputKeyDef;

static constexpr InputKeyDef _key_defs[] = {
    {InputKey_Action1, 'Z', {SDLK_z, 0}, false},
    {InputKey_Action2, 'X', {SDLK_x, 0}, false},
    {InputKey_Up, 'U', {SDLK_UP, 0}, false},
    {InputKey_Down, 'D', {SDLK_DOWN, 0}, false},
    {InputKey_Left, 'L', {SDLK_LEFT, 0}, false},
    {InputKey_Right, 'R', {SDLK_RIGHT, 0}, false},
    {InputKey_Jump, 'J', {SDLK_SPACE, 0}, false},
    {InputKey_Continue, 'C', {SDLK_RETURN, SDLK_KP_ENTER}, false},
    {InputKey_Restart, 'T', {SDLK_r, 0}, true},
    {InputKey_Escape, 'E', {SDLK_ESCAPE, 0}, true},
    {InputKey_Screenshot, 'F', {SDLK_F12, 0}, true},
    {InputKey_Rewind, 'B', {SDLK_BACKSPACE, 0}, true},  // also the pad's left shoulder
};

constexpr int kKeyDefs = (int)(sizeof(_key_defs) / sizeof(_key_defs[0]));
static_assert(kKeyDefs == InputKey_Max, "every InputKey needs one row in _key_defs");

// Rows in InputKey order, each with an upper-case letter no other row has.
static constexpr bool Input_TableIsSound() {
  for (int i = 0; i < kKeyDefs; i++) {
    char c = _key_defs[i].letter;
    if (_key_defs[i].key != i || c < 'A' || c > 'Z') return false;
    for (int j = 0; j < i; j++)
      if (_key_defs[j].letter == c) return false;
  }
  return true;
}
static_assert(Input_TableIsSound(), "_key_defs: rows out of order, or a letter missing or twice");

// ---------------------------------------------------------------- state

static InputKeyStatus _keys[InputKey_Max];
static const int* _feed = nullptr;        // borrowed; non-null replaces keyboard and mouse
static const float* _feed_dir = nullptr;  // borrowed; non-null replaces mouse and arrows
static SDL_Joystick* _pad = nullptr;
// Keys whose key went down since the last sample (Input_KeyWentDown): a tap
// shorter than a frame, down and up within one event pump, still counts.
static bool _went_down[InputKey_Max];
// The left shoulder in the button numbering most pads have.
constexpr int kPadLeftShoulder = 4;

// ---------------------------------------------------------------- interface

int Input_Init() {
  SDL_InitSubSystem(SDL_INIT_JOYSTICK);
  if (!_pad && SDL_NumJoysticks() > 0) _pad = SDL_JoystickOpen(0);
  for (int k = 0; k < InputKey_Max; k++) _keys[k] = InputKey_Released;
  return 1;
}

void Input_Frame() {
  if (_feed) {
    for (int k = 0; k < InputKey_Max; k++) Input_SetKey((InputKey)k, _feed[k]);
    for (bool& w : _went_down) w = false;
    return;
  }
  Uint8* keys = SDL_GetKeyState(nullptr);
  for (const InputKeyDef& d : _key_defs) {
    int down = _went_down[d.key];
    _went_down[d.key] = false;
    for (int sym : d.sym)
      if (sym) down |= keys[sym];
    if (d.key == InputKey_Rewind && _pad && SDL_JoystickNumButtons(_pad) > kPadLeftShoulder) {
      SDL_JoystickUpdate();
      down |= SDL_JoystickGetButton(_pad, kPadLeftShoulder);
    }
    Input_SetKey(d.key, down);
  }
}

void Input_KeyWentDown(int sym) {
  for (const InputKeyDef& d : _key_defs) {
    for (int k : d.sym)
      if (k && k == sym) _went_down[d.key] = true;
  }
}

void Input_SetKey(InputKey key, int status) {
  if (key < 0 || key >= InputKey_Max) return;
  if (!status)
    _keys[key] = InputKey_Released;
  else
    _keys[key] = _keys[key] == InputKey_Released ? InputKey_Pressed : InputKey_Holded;
}

InputKeyStatus Input_GetKey(InputKey key) {
  if (key < 0 || key >= InputKey_Max) return InputKey_Released;
  return _keys[key];
}

int Input_AnyKey() {
  for (int k = 0; k < InputKey_Max; k++)
    if (!_key_defs[k].command && _keys[k] == InputKey_Pressed) return 1;
  return 0;
}

int Input_GetDir(float* dir) {
  if (_feed_dir) {
    dir[0] = _feed_dir[0];
    dir[1] = _feed_dir[1];
    return dir[0] != 0 || dir[1] != 0;
  }
  if (!_feed) {
    int mx = 0, my = 0;
    Uint8 buttons = SDL_GetMouseState(&mx, &my);
    if (buttons) {
      // Measured against the window the library opened (0 by 0 before one).
      SDL_Surface* screen = SDL_GetVideoSurface();
      int width = screen ? screen->w : 0, height = screen ? screen->h : 0;
      // Half the width in integers, half the height in reals (equal for even sizes).
      float x = (float)(mx - width / 2);
      float y = (float)my - (float)height / 2.0f;
      if (x == 0 && y == 0) {
        dir[0] = dir[1] = 0;
        return 0;
      }
      float dlen = 1.0f / sqrtf(x * x + y * y);
      dir[0] = x * dlen;
      dir[1] = y * dlen;
      return 1;
    }
  }
  float x = 0, y = 0;
  if (_keys[InputKey_Up]) y -= 1;
  if (_keys[InputKey_Down]) y += 1;
  if (_keys[InputKey_Left]) x -= 1;
  if (_keys[InputKey_Right]) x += 1;
  float vlen = x * x + y * y;
  if (vlen > 0) {
    vlen = sqrtf(vlen);
    dir[0] = x * (1.0f / vlen);
    dir[1] = y * (1.0f / vlen);
    return 1;
  }
  dir[0] = dir[1] = 0;
  return 0;
}

void Input_SetFeed(const int* down) {
  _feed = down;
}

void Input_SetFeedDir(const float* dir) {
  _feed_dir = dir;
}

char Input_KeyLetter(InputKey key) {
  if (key < 0 || key >= InputKey_Max) return 0;
  return _key_defs[key].letter;
}

int Input_KeyOfLetter(char letter) {
  char c = (char)toupper((unsigned char)letter);
  for (const InputKeyDef& d : _key_defs)
    if (d.letter == c) return d.key;
  return -1;
}
