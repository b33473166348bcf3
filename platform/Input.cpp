// Keyboard, gamepad and mouse as logical keys and a direction.
// Depends on: SDL's key and mouse state (filled by the frame loop's event pump),
// the pump's events (presses, the gamepad), its joystick interface, and its
// window surface for the size the mouse is measured against.
#include "platform/Input.h"

#include <ctype.h>
#include <math.h>
#include <string.h>
#include <SDL.h>

// The browser library's headers leave out SDL 1.2's key state call, which both
// libraries have, indexed by the same key symbols.
extern "C" Uint8* SDL_GetKeyState(int* numkeys);

// ---------------------------------------------------------------- the key table

typedef struct {
  InputKey key;
  char letter;   // names the key in recordings; unique, upper case
  int sym[2];    // fixed physical keys (SDLK_ values), 0 for none; down if either is
  bool command;  // a command of its own, which Input_AnyKey does not count
  int own;       // the player's key at first (0: none); -1: takes no key of the player's
} InputKeyDef;

static constexpr InputKeyDef _key_defs[] = {
    {InputKey_Action1, 'Z', {0, 0}, false, SDLK_z},
    {InputKey_Action2, 'X', {0, 0}, false, SDLK_x},
    {InputKey_Up, 'U', {SDLK_UP, 0}, false, SDLK_w},
    {InputKey_Down, 'D', {SDLK_DOWN, 0}, false, SDLK_s},
    {InputKey_Left, 'L', {SDLK_LEFT, 0}, false, SDLK_a},
    {InputKey_Right, 'R', {SDLK_RIGHT, 0}, false, SDLK_d},
    {InputKey_Jump, 'J', {0, 0}, false, SDLK_SPACE},
    {InputKey_Continue, 'C', {SDLK_RETURN, SDLK_KP_ENTER}, false, -1},
    {InputKey_Restart, 'T', {0, 0}, true, SDLK_r},
    {InputKey_Escape, 'E', {SDLK_ESCAPE, 0}, true, -1},
    {InputKey_Screenshot, 'F', {SDLK_F12, 0}, true, -1},
    {InputKey_Rewind, 'B', {SDLK_BACKSPACE, 0}, true, -1},  // also the pad's left shoulder
    {InputKey_Help, 'H', {SDLK_F1, 0}, true, SDLK_h},
    {InputKey_Mute, 'M', {0, 0}, true, SDLK_m},
    {InputKey_Fullscreen, 'S', {SDLK_F11, 0}, true, -1},
};

// Names of the physical keys a player may bind (and of the fixed ones, for
// the screens that list them). Letters and digits are added in code.
static const struct {
  int code;
  const char* name;
} _code_names[] = {
    {SDLK_UP, "Up"},
    {SDLK_DOWN, "Down"},
    {SDLK_LEFT, "Left"},
    {SDLK_RIGHT, "Right"},
    {SDLK_SPACE, "Space"},
    {SDLK_RETURN, "Return"},
    {SDLK_KP_ENTER, "Enter"},
    {SDLK_ESCAPE, "Escape"},
    {SDLK_TAB, "Tab"},
    {SDLK_BACKSPACE, "Backspace"},
    {SDLK_INSERT, "Insert"},
    {SDLK_DELETE, "Delete"},
    {SDLK_HOME, "Home"},
    {SDLK_END, "End"},
    {SDLK_PAGEUP, "Page Up"},
    {SDLK_PAGEDOWN, "Page Down"},
    {SDLK_LSHIFT, "Left Shift"},
    {SDLK_RSHIFT, "Right Shift"},
    {SDLK_LCTRL, "Left Ctrl"},
    {SDLK_RCTRL, "Right Ctrl"},
    {SDLK_LALT, "Left Alt"},
    {SDLK_RALT, "Right Alt"},
    {SDLK_COMMA, ","},
    {SDLK_PERIOD, "."},
    {SDLK_MINUS, "-"},
    {SDLK_EQUALS, "="},
    {SDLK_SEMICOLON, ";"},
    {SDLK_QUOTE, "'"},
    {SDLK_SLASH, "/"},
    {SDLK_BACKSLASH, "\\"},
    {SDLK_LEFTBRACKET, "["},
    {SDLK_RIGHTBRACKET, "]"},
    {SDLK_BACKQUOTE, "`"},
    {SDLK_F1, "F1"},
    {SDLK_F2, "F2"},
    {SDLK_F3, "F3"},
    {SDLK_F4, "F4"},
    {SDLK_F5, "F5"},
    {SDLK_F6, "F6"},
    {SDLK_F7, "F7"},
    {SDLK_F8, "F8"},
    {SDLK_F9, "F9"},
    {SDLK_F10, "F10"},
    {SDLK_F11, "F11"},
    {SDLK_F12, "F12"},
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

// The pad as the usual layout numbers its buttons: A, B, X, Y, the two
// shoulders, Select (Back), Start.
constexpr int kPadA = 0, kPadB = 1, kPadY = 3, kPadLeftShoulder = 4, kPadSelect = 6, kPadStart = 7;
// A stick's axis counts from -32768 to 32767; a quarter of the way is no push.
constexpr int kPadDeadZone = 8192;
constexpr int kMaxPads = 4;
constexpr int kMaxLatched = 32;

// ---------------------------------------------------------------- state

static InputKeyStatus _keys[InputKey_Max];
static const int* _feed = nullptr;        // borrowed; non-null replaces keyboard and mouse
static const float* _feed_dir = nullptr;  // borrowed; non-null replaces mouse and arrows
static int _own[InputKey_Max];            // the player's key of each key, 0 for none

// Presses since the last sample: the keys' codes, and logical keys pressed outright.
static int _latched[kMaxLatched];
static int _n_latched = 0;
static unsigned char _latched_key[InputKey_Max];
static int _last_code = 0;      // for Input_TakePressedCode
static int _return_as_alt = 0;  // Return went down with Alt: fullscreen, not Continue

// The gamepad: what its buttons hold down, and its hat and stick as directions.
static unsigned char _pad_button[InputKey_Max];
static unsigned char _pad_hat[4], _pad_stick[4];  // up, down, left, right
static SDL_Joystick* _pads[kMaxPads];
static int _joysticks_on = 0;  // the subsystem started
static int _samples = 0;       // counts samples, to look for new pads now and then

// ---------------------------------------------------------------- interface

// Opens the pads not yet open: a browser shows a pad only once a button was
// pressed on it, after the game has started.
static void Input_OpenPads() {
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n && i < kMaxPads; i++)
    if (!_pads[i]) _pads[i] = SDL_JoystickOpen(i);
}

int Input_Init() {
  for (int k = 0; k < InputKey_Max; k++) _keys[k] = InputKey_Released;
  Input_ResetBindings();
  if (!_joysticks_on && SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
    _joysticks_on = 1;
    Input_OpenPads();
    SDL_JoystickEventState(SDL_ENABLE);
  }
  return 1;
}

static int Input_Latched(int code) {
  for (int i = 0; i < _n_latched; i++)
    if (_latched[i] == code) return 1;
  return 0;
}

static void Input_Latch(int code) {
  if (code && _n_latched < kMaxLatched && !Input_Latched(code)) _latched[_n_latched++] = code;
}

// The logical key a pad button stands for; InputKey_Max for none.
static InputKey Input_PadKey(int button) {
  switch (button) {
    case kPadA: return InputKey_Jump;
    case kPadB:
    case kPadStart: return InputKey_Escape;
    case kPadY: return InputKey_Restart;
    case kPadLeftShoulder: return InputKey_Rewind;
    case kPadSelect: return InputKey_Help;
    default: return InputKey_Max;
  }
}

void Input_HandleEvent(const SDL_Event* e) {
  switch (e->type) {
    case SDL_KEYDOWN: {
      int sym = (int)e->key.keysym.sym;
      if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (e->key.keysym.mod & KMOD_ALT)) {
        _return_as_alt = 1;
        _latched_key[InputKey_Fullscreen] = 1;
        break;
      }
      Input_Latch(sym);
      if (Input_CodeName(sym)[0]) _last_code = sym;
      break;
    }
    case SDL_KEYUP:
      if (e->key.keysym.sym == SDLK_RETURN || e->key.keysym.sym == SDLK_KP_ENTER)
        _return_as_alt = 0;
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      InputKey k = Input_PadKey(e->jbutton.button);
      if (k == InputKey_Max) break;
      _pad_button[k] = e->type == SDL_JOYBUTTONDOWN;
      if (_pad_button[k]) _latched_key[k] = 1;
      break;
    }
    case SDL_JOYHATMOTION:
      if (e->jhat.hat != 0) break;
      _pad_hat[0] = (e->jhat.value & SDL_HAT_UP) != 0;
      _pad_hat[1] = (e->jhat.value & SDL_HAT_DOWN) != 0;
      _pad_hat[2] = (e->jhat.value & SDL_HAT_LEFT) != 0;
      _pad_hat[3] = (e->jhat.value & SDL_HAT_RIGHT) != 0;
      for (int i = 0; i < 4; i++)
        if (_pad_hat[i]) _latched_key[InputKey_Up + i] = 1;
      break;
    case SDL_JOYAXISMOTION: {
      if (e->jaxis.axis > 1) break;  // the left stick only
      int v = e->jaxis.value;
      unsigned char* neg = &_pad_stick[e->jaxis.axis == 0 ? 2 : 0];  // left or up
      neg[0] = v < -kPadDeadZone;
      neg[1] = v > kPadDeadZone;
      break;
    }
    default: break;
  }
}

void Input_Frame() {
  if (_feed) {
    for (int k = 0; k < InputKey_Max; k++) Input_SetKey((InputKey)k, _feed[k]);
    _n_latched = 0;
    memset(_latched_key, 0, sizeof _latched_key);
    return;
  }
  if (_joysticks_on && ++_samples % 60 == 0) Input_OpenPads();
  Uint8* keys = SDL_GetKeyState(nullptr);
  for (const InputKeyDef& d : _key_defs) {
    int codes[3] = {d.sym[0], d.sym[1], _own[d.key]};
    int down = _latched_key[d.key] || _pad_button[d.key];
    for (int sym : codes) {
      if (!sym) continue;
      if (d.key == InputKey_Continue && _return_as_alt &&
          (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))
        continue;
      down |= keys[sym] | Input_Latched(sym);
    }
    if (d.key >= InputKey_Up && d.key <= InputKey_Right)
      down |= _pad_hat[d.key - InputKey_Up] | _pad_stick[d.key - InputKey_Up];
    Input_SetKey(d.key, down);
  }
  _n_latched = 0;
  memset(_latched_key, 0, sizeof _latched_key);
}

void Input_Tap(InputKey key) {
  if (key >= 0 && key < InputKey_Max) _latched_key[key] = 1;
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

int Input_GetBinding(InputKey key) {
  return key >= 0 && key < InputKey_Max ? _own[key] : 0;
}

int Input_GetFixed(InputKey key, int slot) {
  if (key < 0 || key >= InputKey_Max || slot < 0 || slot > 1) return 0;
  return _key_defs[key].sym[slot];
}

int Input_Bind(InputKey key, int code) {
  if (key < 0 || key >= InputKey_Max || _key_defs[key].own < 0) return 0;
  if (code == 0) {
    _own[key] = 0;
    return 1;
  }
  if (!Input_CodeName(code)[0]) return 0;
  for (const InputKeyDef& d : _key_defs)
    if (d.sym[0] == code || d.sym[1] == code) return 0;
  for (int& own : _own)
    if (own == code) own = 0;
  _own[key] = code;
  return 1;
}

int Input_DefaultBinding(InputKey key) {
  if (key < 0 || key >= InputKey_Max || _key_defs[key].own < 0) return 0;
  return _key_defs[key].own;
}

void Input_ResetBindings() {
  for (int k = 0; k < InputKey_Max; k++) _own[k] = Input_DefaultBinding((InputKey)k);
}

const char* Input_CodeName(int code) {
  // Letters and digits are their own key codes in both libraries.
  if (code >= 'a' && code <= 'z') {
    static const char* const letters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                            "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                            "S", "T", "U", "V", "W", "X", "Y", "Z"};
    return letters[code - 'a'];
  }
  if (code >= '0' && code <= '9') {
    static const char* const digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    return digits[code - '0'];
  }
  if (code == 0) return "";
  for (const auto& n : _code_names)
    if (n.code == code) return n.name;
  return "";
}

// Equal names, whatever the case of their letters.
static int Input_SameName(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return 0;
  return *a == *b;
}

int Input_CodeOfName(const char* name) {
  if (!name || !name[0]) return 0;
  if (!name[1]) {
    int c = tolower((unsigned char)name[0]);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return c;
  }
  for (const auto& n : _code_names)
    if (Input_SameName(n.name, name)) return n.code;
  return 0;
}

int Input_TakePressedCode() {
  int c = _last_code;
  _last_code = 0;
  return c;
}
