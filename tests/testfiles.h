// Where the tests find the build, the sources and a scratch path of their own,
// and reading and writing a whole file. Needs no test framework.
#ifndef TESTS_TESTFILES_H
#define TESTS_TESTFILES_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

// The build folder: GAME_BINARY_DIR, or else two levels above this test
// program (tests are built in <build>/tests, the game and tools in <build>;
// ctest may hand over only the first variable of a test's list).
inline std::string BinaryDir() {
  if (const char* d = getenv("GAME_BINARY_DIR")) return d;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return ".";
  std::string dir(exe, (size_t)n);
  for (int up = 0; up < 2; up++) dir = dir.substr(0, dir.rfind('/'));
  return dir;
}

// The source folder: GAME_SOURCE_DIR, or else the working folder (tests run
// from the repository root).
inline std::string SourceDir() {
  if (const char* d = getenv("GAME_SOURCE_DIR")) return d;
  char cwd[4096];
  return getcwd(cwd, sizeof(cwd)) ? cwd : ".";
}

// The whole of a file, empty if it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

// Replaces path's content with data[0, n); false if it cannot be written whole.
inline bool WriteFile(const std::string& path, const void* data, size_t n) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = n == 0 || fwrite(data, 1, n, f) == n;
  return fclose(f) == 0 && ok;
}
inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteFile(path, bytes.data(), bytes.size());
}
inline bool WriteFile(const std::string& path, const std::string& bytes) {
  return WriteFile(path, bytes.data(), bytes.size());
}

// A scratch path under the build directory (or /tmp), unique per name and
// process: ctest runs each test of a program as its own process, in parallel,
// and one must not read a file while another rewrites it.
inline std::string ScratchPath(const std::string& name) {
  const char* dir = getenv("GAME_BINARY_DIR");
  return std::string(dir ? dir : "/tmp") + "/h1_" + std::to_string((long)getpid()) + "_" + name;
}

#endif
