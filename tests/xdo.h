// Real key presses and pointer moves through xdotool, on a private X server.
// Windowed tests run side by side on one display, where a key press goes to
// whichever window is under the pointer; a test that presses keys therefore
// starts an X server of its own first (Xdo_OwnDisplay).
#ifndef TESTS_XDO_H
#define TESTS_XDO_H

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

#include <functional>
#include <string>

#include "tests/xserver.h"

// The program's private server, stopped when the program ends (after the
// window, which is closed at exit too).
inline XServer& Xdo_Server() {
  static XServer server;
  return server;
}

// Starts a private Xvfb and points DISPLAY at it; stopped at exit.
// False if Xvfb or xdotool is missing.
inline bool Xdo_OwnDisplay() {
  XServer& x = Xdo_Server();
  if (x.pid > 0) return true;
  if (system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    return false;
  if (!x.Start()) return false;
  setenv("DISPLAY", x.display.c_str(), 1);
  // The server's default focus follows the pointer; tests move it into their window.
  return true;
}

// Runs an xdotool command line ("%W" stands for the id of the window titled "Game").
// Returns true on success.
inline bool Xdo(const std::string& args) {
  std::string cmd = "W=$(xdotool search --name '^Game$' | head -1); [ -n \"$W\" ] && ";
  std::string a = args;
  for (size_t at; (at = a.find("%W")) != std::string::npos;) a.replace(at, 2, "$W");
  cmd += "xdotool " + a + " >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

// Takes events until done() holds, for at most about two seconds; returns done().
inline bool Xdo_PumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 200 && !done(); i++) {
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  SDL_PumpEvents();
  return done();
}

#endif
