// Shared by the fuzz harnesses: a private scratch folder for the files the
// loaders open by name, and quiet standard output (every refusal prints).
#ifndef TESTS_FUZZ_FUZZ_SCRATCH_H
#define TESTS_FUZZ_FUZZ_SCRATCH_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/testfiles.h"

// Makes a fresh folder under $FUZZ_SCRATCH (else /dev/shm, else /tmp) with an
// empty data/ inside and enters it; ends the program if that fails.
inline void FuzzEnterScratch() {
  static char dir[512];
  const char* parent = getenv("FUZZ_SCRATCH");
  if (!parent) parent = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  snprintf(dir, sizeof dir, "%s/gamefuzz_XXXXXX", parent);
  if (!mkdtemp(dir) || chdir(dir) != 0 || mkdir("data", 0755) != 0) {
    fprintf(stderr, "fuzz: cannot make a scratch folder %s\n", dir);
    exit(1);
  }
  // Removed at exit, so runs leave nothing behind.
  atexit([] {
    if (chdir("/") == 0) {
      char cmd[600];
      snprintf(cmd, sizeof cmd, "rm -rf '%s'", dir);
      if (system(cmd) != 0) fprintf(stderr, "fuzz: could not remove %s\n", dir);
    }
  });
}

// Writes data[0..size) to path in the scratch folder; ends the program on failure.
inline void FuzzWrite(const char* path, const uint8_t* data, size_t size) {
  if (!WriteFile(path, data, size)) {
    fprintf(stderr, "fuzz: cannot write %s\n", path);
    exit(1);
  }
}

// Sends the loaders' messages to /dev/null unless FUZZ_VERBOSE is set.
inline void FuzzQuiet() {
  if (!getenv("FUZZ_VERBOSE") && !freopen("/dev/null", "w", stdout)) exit(1);
}

#endif
