// A private X server (Xvfb) for tests whose key presses must reach their own
// window and no other.
#ifndef TESTS_XSERVER_H
#define TESTS_XSERVER_H

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

class XServer {
 public:
  pid_t pid = -1;
  std::string display;  // ":N" once started

  // Starts Xvfb with one screen ("WxHxD") on a display number chosen here:
  // an explicit number is claimed through the server's lock file, so servers
  // started side by side cannot end up sharing one, as they can when each lets
  // the server pick. True once the server reports being ready.
  bool Start(const char* screen = "640x480x24") {
    int first = 200 + (int)(getpid() % 4000);
    for (int n = first; n < first + 50; n++) {
      if (StartOn(n, screen)) return true;
    }
    return false;
  }

  // Ends the server, waiting at most five seconds before killing it outright.
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int t = 0; t < 5000; t += 20) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      struct timespec ts = {0, 20 * 1000000L};
      nanosleep(&ts, nullptr);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }

  ~XServer() { Stop(); }

 private:
  bool StartOn(int n, const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      std::string name = ":" + std::to_string(n), fd = std::to_string(fds[1]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      // -noreset: the server otherwise resets when its last client leaves, and
      // a connection made meanwhile fails; the classic SDL 1.2 connects once to
      // probe, leaves, and at once connects again.
      execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen,
             "-nolisten", "tcp", "-noreset", (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    if (child < 0) {
      close(fds[0]);
      return false;
    }
    // The server writes its number and then a newline once ready (EOF if it
    // gave up); closing the pipe before the newline arrives makes that second
    // write kill it.
    std::string line;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    if (c != '\n' || line.empty()) {
      kill(child, SIGTERM);
      waitpid(child, nullptr, 0);
      return false;
    }
    pid = child;
    display = ":" + std::to_string(n);
    return true;
  }
};

#endif
