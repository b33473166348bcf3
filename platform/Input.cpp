// Keyboard and mouse as logical keys and a direction.
#include "platform/Input.h"

int Input_Init() { return 1; }
void Input_Frame() {}
void Input_SetKey(InputKey, int) {}
InputKeyStatus Input_GetKey(InputKey) { return InputKey_Released; }
int Input_AnyKey() { return 0; }
int Input_GetDir(float* dir) { dir[0] = dir[1] = 0; return 0; }
void Input_SetFeed(const int*) {}
