// Real key presses and pointer moves through xdotool, on a private X server.
// Windowed tests run side by side on one display, where a key press goes to
// whichever window is under the pointer; a test that presses keys therefore
// starts an X server of its own first (Xdo_OwnDisplay).
#ifndef TESTS_XDO_H
#define TESTS_XDO_H

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

static pid_t xdo_server = 0;

static void Xdo_StopServer() {
  if (xdo_server > 0) {
    kill(xdo_server, SIGTERM);
    waitpid(xdo_server, nullptr, 0);
    xdo_server = 0;
  }
}

// Starts a private Xvfb (which picks a free display number itself) and points
// DISPLAY at it; stopped at exit. Returns false if Xvfb or xdotool is missing.
inline bool Xdo_OwnDisplay() {
  if (xdo_server > 0) return true;
  if (system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
           "tcp", (char*)nullptr);
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) return false;
  xdo_server = pid;
  atexit(Xdo_StopServer);
  char buf[32] = {};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);  // the display number, once it is ready
  close(fds[0]);
  if (n <= 0) return false;
  setenv("DISPLAY", (":" + std::to_string(atoi(buf))).c_str(), 1);
  // Leave the server's default: keyboard focus follows the pointer.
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
