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
#include <vector>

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

// Makes path and every missing folder above it; 0 on failure, with the folder
// that could not be made in *failed and errno that of the call that failed.
static int Paths_MakeDirs(const std::string& path, std::string* failed) {
  for (size_t at = 1; at <= path.size(); at++) {
    if (at < path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (Paths_IsDir(part)) continue;
    if (Paths_MakeDir(part) == 0) continue;
    int err = errno;
    // Made meanwhile by another run of the game.
    if (err == EEXIST && Paths_IsDir(part)) continue;
    *failed = part;
    errno = err;
    return 0;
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

// One choice of the player's folder: the variable it comes from and the folder.
struct PathsChoice {
  const char* var;
  std::string dir;
};

// The player's folders in the order they are to be tried: from XDG_DATA_HOME,
// then from HOME.
static std::vector<PathsChoice> Paths_UserDirs(const char* game) {
  std::vector<PathsChoice> dirs;
  const char* xdg = getenv("XDG_DATA_HOME");
  const char* home = getenv("HOME");
  // Relative values are to be ignored: they would depend on where the game starts.
  if (xdg && xdg[0] == '/') dirs.push_back({"XDG_DATA_HOME", std::string(xdg) + "/" + game});
  if (home && home[0]) dirs.push_back({"HOME", std::string(home) + "/.local/share/" + game});
  return dirs;
}

// Whether a choice fits in a path of limit bytes; when not, a line says it is skipped.
static bool Paths_Fits(const char* who, const PathsChoice& c, size_t limit) {
  if (c.dir.size() < limit) return true;
  printf(
      "%s: the folder %s gives is %zu characters long, more than the %zu a path may "
      "have; it is skipped.\n",
      who, c.var, c.dir.size(), limit - 1);
  return false;
}

int Paths_UserDir(const char* game, char* out, size_t size) {
  for (const PathsChoice& c : Paths_UserDirs(game)) {
    if (!Paths_Fits("Paths_UserDir", c, size < PATH_MAX ? size : PATH_MAX)) continue;
    memcpy(out, c.dir.c_str(), c.dir.size() + 1);
    return 1;
  }
  return 0;
}

// The data folder $env names, else installed (relative to the program's own
// folder unless absolute), made absolute. found says whether it is a folder;
// if not, why (a line's reason).
static std::string Paths_ChooseData(const char* installed, const char* env, int* found,
                                    std::string* why) {
  const char* given = env ? getenv(env) : nullptr;
  std::string dir;
  if (given && given[0]) {
    dir = Paths_Absolute(given);
  } else {
    dir = installed ? installed : "";
    if (dir.empty() || dir[0] != '/') dir = Paths_ProgramDir() + "/" + dir;
  }
  struct stat st;
  int exists = stat(dir.c_str(), &st) == 0;
  *found = exists && S_ISDIR(st.st_mode);
  if (!*found) *why = exists ? "not a folder" : strerror(errno);
  return dir;
}

int Paths_FindData(const char* installed, const char* env) {
  if (Paths_IsDir("data")) return 0;
  int found = 0;
  std::string why;
  std::string dir = Paths_ChooseData(installed, env, &found, &why);
  if (!found) {
    printf(
        "Paths_FindData: no data folder: none in the working directory, and %s is not one "
        "(%s).\n",
        dir.c_str(), why.c_str());
    return 0;
  }
  Paths_SetDataDir(dir.c_str());
  return 1;
}

// Why part, which mkdir refused with err, cannot be made, for a line.
static std::string Paths_MakeFailure(const std::string& part, int err) {
  std::string why = "cannot make " + part + " (" + strerror(err) + ")";
  struct stat st;
  if (err == EEXIST && lstat(part.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode))
      why += ", a link to something that does not exist";
    else if (!S_ISDIR(st.st_mode))
      why += ", a file that is not a folder";
  }
  return why;
}

int Paths_Launch(const char* game, const char* installed, const char* env) {
  // Whatever folder the player starts in, and whatever it holds: the data is
  // the installed one (or $env's), even when it is missing, so that the
  // loaders' lines name where it should be.
  int found = 0;
  std::string why;
  std::string data = Paths_ChooseData(installed, env, &found, &why);
  if (!found)
    printf("Paths_Launch: no data folder: %s is not one (%s).\n", data.c_str(), why.c_str());
  Paths_SetDataDir(data.c_str());
  std::vector<PathsChoice> dirs = Paths_UserDirs(game);
  if (dirs.empty()) {
    printf("Paths_Launch: neither XDG_DATA_HOME nor HOME names a folder; files stay here.\n");
    return 0;
  }
  for (size_t k = 0; k < dirs.size(); k++) {
    if (!Paths_Fits("Paths_Launch", dirs[k], PATH_MAX)) continue;
    const char* dir = dirs[k].dir.c_str();
    std::string failed, why;
    if (!Paths_MakeDirs(dirs[k].dir, &failed)) {
      int err = errno;
      why = Paths_MakeFailure(failed, err);
      // A name longer than the system takes: as with a path too long, the next choice.
      if (err == ENAMETOOLONG && k + 1 < dirs.size()) {
        printf("Paths_Launch: the folder %s gives cannot be used: %s; it is skipped.\n",
               dirs[k].var, why.c_str());
        continue;
      }
    } else if (chdir(dir) != 0) {
      why = std::string("cannot enter it (") + strerror(errno) + ")";
    } else {
      printf("Paths_Launch: the save file and screenshots go in %s\n", dir);
      return 1;
    }
    printf("Paths_Launch: cannot use the folder %s: %s; files stay here.\n", dir, why.c_str());
    return 0;
  }
  printf("Paths_Launch: no folder for the player's files can be used; files stay here.\n");
  return 0;
}
