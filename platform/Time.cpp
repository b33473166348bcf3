// Microsecond clock and precise pause.
// Depends on: the platform's monotonic counter; SDL for the millisecond delay.
#include "platform/Time.h"

#include <SDL.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#include <time.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

static long long (*_time_source)() = nullptr;
static void (*_time_sleep)(int ms) = nullptr;

static long long Time_PlatformNow() {
#ifdef _WIN32
  LARGE_INTEGER freq, count;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&count);
  // Whole seconds and the remainder apart, so counter * 1000000 never overflows.
  long long secs = count.QuadPart / freq.QuadPart;
  long long rest = count.QuadPart % freq.QuadPart;
  return secs * 1000000LL + rest * 1000000LL / freq.QuadPart;
#else
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
#endif
}

static void Time_PlatformSleep(int ms) {
#ifdef __EMSCRIPTEN__
  // A page runs only while the program sleeps; even the last millisecond
  // hands the browser its turn.
  emscripten_sleep((unsigned)ms);
  return;
#endif
  if (ms > 0) {
    SDL_Delay((Uint32)ms);
  } else {
#ifdef _WIN32
    Sleep(0);
#else
    sched_yield();
#endif
  }
}

long long Time_GetTime() {
  return _time_source ? _time_source() : Time_PlatformNow();
}

void Time_Pause(int pausa) {
  long long t = Time_GetTime();
  long long tend = t + pausa;
  do {
    long long diff = tend - t;
#ifdef __EMSCRIPTEN__
    // A browser's timer never wakes early, and each further one costs at least
    // 4 ms: one sleep, rounded up, rather than a last millisecond of yields.
    int ms = (int)((diff + 999) / 1000);
#else
    int ms = diff > 1000 ? (int)(diff / 1000) : 0;
#endif
    if (_time_sleep)
      _time_sleep(ms);
    else
      Time_PlatformSleep(ms);
    t = Time_GetTime();
  } while (tend >= t);
}

void Time_SetSource(long long (*now)()) {
  _time_source = now;
}

void Time_SetSleep(void (*sleep)(int ms)) {
  _time_sleep = sleep;
}
