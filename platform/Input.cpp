// Keyboard and mouse as logical keys and a direction.
// Depends on: SDL's key and mouse state (filled by the frame loop's event pump),
// Draw for the window size.
#include "platform/Input.h"

#include <math.h>
#include <SDL.h>

#include "platform/Draw.h"
#ifdef __EMSCRIPTEN__
#include "platform/Web.h"
#endif

static InputKeyStatus _keys[InputKey_Max];
static const int* _feed = nullptr;  // borrowed; non-null replaces keyboard and mouse

int Input_Init() {
  SDL_InitSubSystem(SDL_INIT_JOYSTICK);
  for (int k = 0; k < InputKey_Max; k++) _keys[k] = InputKey_Released;
  return 1;
}

void Input_Frame() {
  if (_feed) {
    for (int k = 0; k < InputKey_Max; k++) Input_SetKey((InputKey)k, _feed[k]);
    return;
  }
  Uint8* keys = SDL_GetKeyState(nullptr);
  Input_SetKey(InputKey_Action1, keys[SDLK_z]);
  Input_SetKey(InputKey_Action2, keys[SDLK_x]);
  Input_SetKey(InputKey_Up, keys[SDLK_UP]);
  Input_SetKey(InputKey_Down, keys[SDLK_DOWN]);
  Input_SetKey(InputKey_Left, keys[SDLK_LEFT]);
  Input_SetKey(InputKey_Right, keys[SDLK_RIGHT]);
  Input_SetKey(InputKey_Jump, keys[SDLK_SPACE]);
  Input_SetKey(InputKey_Continue, keys[SDLK_RETURN] | keys[SDLK_KP_ENTER]);
  Input_SetKey(InputKey_Restart, keys[SDLK_r]);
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
    if (k != InputKey_Restart && _keys[k] == InputKey_Pressed) return 1;
  return 0;
}

int Input_GetDir(float* dir) {
  if (!_feed) {
    int mx = 0, my = 0;
    Uint8 buttons = SDL_GetMouseState(&mx, &my);
    if (buttons) {
      int width, height;
      Draw_GetScreenSize(&width, &height);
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
