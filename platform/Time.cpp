// Microsecond clock and precise pause.
#include "platform/Time.h"

long long Time_GetTime() { return 0; }
void Time_Pause(int) {}
void Time_SetSource(long long (*)()) {}
void Time_SetSleep(void (*)(int)) {}
