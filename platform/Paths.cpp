// Where the game's files are read and written: the data folder and the player's folder.
// Depends on: the C library and POSIX (environment, stat, mkdir, chdir, the
// program's own path in /proc).
#include "platform/Paths.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#ifdef _WIN32
#include <direct.h>
#endif

// ---------------------------------------------------------------- globals

static std::string _data_dir;  // replaces the leading "data" of data names; empty: none

// ---------------------------------------------------------------- helpers

static bool Paths_IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static int Paths_MakeDir(const std::string& path) {
#ifdef _WIN32
  return _mkdir(path.c_str());
#else
  // The folders a program makes for its user's files are private to the user.
  return mkdir(path.c_str(), 0700);
#endif
}

// Makes path and every missing folder above it; 0 (errno set) on failure.
static int Paths_MakeDirs(const std::string& path) {
  for (size_t at = 1; at <= path.size(); at++) {
    if (at < path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (Paths_IsDir(part)) continue;
    if (Paths_MakeDir(part) != 0 && !(errno == EEXIST && Paths_IsDir(part))) return 0;
  }
  return 1;
}

// The folder holding the running program; empty if the system does not say.
static std::string Paths_ProgramDir() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return "";
  std::string dir(exe, (size_t)n);
  return dir.substr(0, dir.rfind('/'));
}

// An absolute form of path (made from the working directory), so that it still
// holds after the working directory changes.
static std::string Paths_Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof(cwd))) return path;
  return std::string(cwd) + "/" + path;
}

// ---------------------------------------------------------------- interface

void Paths_SetDataDir(const char* dir) {
  _data_dir = dir ? dir : "";
}

const char* Paths_Data(const char* name, char* out, size_t size) {
  std::string path = name;
  if (!_data_dir.empty() && strncmp(name, "data/", 5) == 0) path = _data_dir + (name + 4);
  if (path.size() + 1 > size) return nullptr;
  memcpy(out, path.c_str(), path.size() + 1);
  return out;
}

int Paths_UserDir(const char* game, char* out, size_t size) {
  std::string dir;
  const char* xdg = getenv("XDG_DATA_HOME");
  const char* home = getenv("HOME");
  // Relative values are to be ignored: they would depend on where the game starts.
  if (xdg && xdg[0] == '/')
    dir = std::string(xdg) + "/" + game;
  else if (home && home[0])
    dir = std::string(home) + "/.local/share/" + game;
  else
    return 0;
  if (dir.size() + 1 > size) return 0;
  memcpy(out, dir.c_str(), dir.size() + 1);
  return 1;
}

int Paths_FindData(const char* installed, const char* env) {
  if (Paths_IsDir("data")) return 0;
  const char* given = env ? getenv(env) : nullptr;
  std::string dir;
  if (given && given[0]) {
    dir = Paths_Absolute(given);
  } else {
    dir = installed;
    if (dir.empty() || dir[0] != '/') dir = Paths_ProgramDir() + "/" + dir;
  }
  if (!Paths_IsDir(dir)) {
    printf("Paths_FindData: no data folder: none in the working directory, and %s is not one.\n",
           dir.c_str());
    return 0;
  }
  Paths_SetDataDir(dir.c_str());
  return 1;
}

int Paths_Launch(const char* game, const char* installed, const char* env) {
  if (Paths_IsDir("data")) return 0;
  Paths_FindData(installed, env);
  char dir[PATH_MAX];
  if (!Paths_UserDir(game, dir, sizeof(dir))) {
    printf("Paths_Launch: neither XDG_DATA_HOME nor HOME names a folder; files stay here.\n");
    return 0;
  }
  if (!Paths_MakeDirs(dir) || chdir(dir) != 0) {
    printf("Paths_Launch: cannot use the folder %s: %s; files stay here.\n", dir, strerror(errno));
    return 0;
  }
  printf("Paths_Launch: the save file and screenshots go in %s\n", dir);
  return 1;
}
