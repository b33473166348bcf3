// The desktop host: the window close ends the loops, the files are on the
// disk already, and only a Windows program needs its console borrowed.
// Depends on: SDL's fullscreen toggle, Windows' console calls (on Windows only).
#include "platform/Host.h"

#include <stdio.h>

#include <SDL.h>

#ifdef _WIN32
#include <windows.h>
#endif

void Host_Start() {
#ifdef _WIN32
  // A windowed program starts without console streams; borrow the parent's.
  AttachConsole(ATTACH_PARENT_PROCESS);
  if (GetStdHandle(STD_OUTPUT_HANDLE) != 0) {
    freopen("CONIN$", "r", stdin);
    freopen("CONOUT$", "w", stdout);
    freopen("CONOUT$", "w", stderr);
  }
#endif
}

void Host_Opened(void (*leaving)()) {
  (void)leaving;  // a desktop player leaves through the loops, which save
}

void Host_FrameDrawn(int pausing) {
  (void)pausing;  // the swap shows the frame; the loop's pause is enough
}

void Host_FileMade(const char* name) {
  (void)name;
}

void Host_Closing() {}

void Host_SoundMuted(int muted) {
  (void)muted;
}

void Host_SetFullscreen(SDL_Surface* screen, int on) {
  // The library keeps the GL context across the toggle and scales the
  // picture to the screen as it scales it to an enlarged window.
  if (on != Host_IsFullscreen(screen)) SDL_WM_ToggleFullScreen(screen);
}

int Host_IsFullscreen(SDL_Surface* screen) {
  return (screen->flags & SDL_FULLSCREEN) != 0;
}
