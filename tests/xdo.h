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

// Starts one Xvfb on display n; true once it reports being ready.
static bool Xdo_StartServer(int n) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string display = ":" + std::to_string(n), fd = std::to_string(fds[1]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
           "-nolisten", "tcp", (char*)nullptr);
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return false;
  }
  // The server writes its number and then a newline once ready (EOF if it gave up);
  // closing the pipe before the newline arrives makes that second write kill it.
  std::string line;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  close(fds[0]);
  if (c != '\n' || line.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
  }
  xdo_server = pid;
  return true;
}

// Starts a private Xvfb and points DISPLAY at it; stopped at exit. The display
// number is chosen here: an explicit number is claimed through the server's
// lock file, so servers started side by side cannot end up sharing one, as
// they can when each lets the server pick. False if Xvfb or xdotool is missing.
inline bool Xdo_OwnDisplay() {
  if (xdo_server > 0) return true;
  if (system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    return false;
  int first = 200 + (int)(getpid() % 4000);
  for (int n = first; n < first + 50; n++) {
    if (Xdo_StartServer(n)) {
      atexit(Xdo_StopServer);
      setenv("DISPLAY", (":" + std::to_string(n)).c_str(), 1);
      // The server's default focus follows the pointer; tests move it into their window.
      return true;
    }
  }
  return false;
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
