// A world step after the first allocates nothing: every shipped recording
// replayed and a generated level of 10 000 entities walked, with every
// allocation counted while a step runs (the program's C allocations through
// the linker's wrapping, C++ ones through its own operator new).
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "engine/GameLib.h"
#include "game/GameEnts.h"
#include "game/main.h"
#include "game/main_progress.h"
#include "platform/Input.h"
#include "tools/levelcheck.h"
#include "tools/levelgen.h"

// Counts heap allocations made inside a world step and fails if a step after the first makes one.
// The malloc family wrappers and operator new share g_counting and g_allocs, and add to the total
// only while the flag is up. CountedStep raises that flag around GameLib_ProcLoop alone, so
// loading, input and restarts between steps stay out of the count. Both tests attach their key
// array with Input_SetFeed before stepping and detach it before the array goes out of scope.
static bool g_counting = false;
static long g_allocs = 0;

extern "C" {
void* __real_malloc(size_t n);
void* __real_calloc(size_t n, size_t size);
void* __real_realloc(void* p, size_t n);
void* __wrap_malloc(size_t n) {
  if (g_counting) g_allocs++;
  return __real_malloc(n);
}
void* __wrap_calloc(size_t n, size_t size) {
  if (g_counting) g_allocs++;
  return __real_calloc(n, size);
}
void* __wrap_realloc(void* p, size_t n) {
  if (g_counting) g_allocs++;
  return __real_realloc(p, n);
}
}

void* operator new(size_t n) {
  if (g_counting) g_allocs++;
  // Calling the real malloc directly keeps one new from counting twice. A size of 0 becomes 1,
  // since malloc(0) may return null, which would be thrown as bad_alloc.
  void* p = __real_malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t n) {
  return operator new(n);
}
void operator delete(void* p) noexcept {
  free(p);
}
void operator delete[](void* p) noexcept {
  free(p);
}
void operator delete(void* p, size_t) noexcept {
  free(p);
}
void operator delete[](void* p, size_t) noexcept {
  free(p);
}

namespace {

// One step with `keys` held; the allocations it made.
long CountedStep(int* down, int keys) {
  // Bit k of keys drives key k: 1 << InputKey_Down sets down[InputKey_Down] to 1 and clears the
  // others.
  for (int k = 0; k < InputKey_Max; k++) down[k] = (keys >> k) & 1;
  Input_Frame();
  // The total is never reset, so the step's share is a difference.
  long before = g_allocs;
  g_counting = true;
  GameLib_ProcLoop();
  g_counting = false;
  return g_allocs - before;
}

std::vector<std::string> Recordings() {
  std::vector<std::string> files;
  DIR* dir = opendir("tests/solutions");
  while (dir) {
    dirent* ent = readdir(dir);
    if (!ent) break;
    std::string name = ent->d_name;
    // The size test keeps the subtraction from wrapping below zero on short names.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".txt") {
      files.push_back("tests/solutions/" + name);
    }
  }
  if (dir) closedir(dir);
  // readdir promises no order; sorting makes runs repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(StepAllocations, NoneAfterTheFirstStepOfEveryRecording) {
  std::vector<std::string> files = Recordings();
  ASSERT_GE(files.size(), 15u);
  int down[InputKey_Max] = {};
  for (const std::string& f : files) {
    int level = 0, point = 0;
    std::vector<LevelCheck_Run> runs;
    ASSERT_TRUE(LevelCheck_ParseName(f.c_str(), &level, &point)) << f;
    ASSERT_TRUE(LevelCheck_ReadRecording(f.c_str(), &runs)) << f;
    LevelCheck_Result r;
    if (!LevelCheck_Start(level, point, LevelCheck_DefaultSeed, &r)) continue;
    Input_SetFeed(down);
    int step = 0;
    long later = 0;
    for (const LevelCheck_Run& run : runs) {
      for (int s = 0; s < run.steps && game_level_reset == 0; s++) {
        long n = CountedStep(down, run.keys);
        // The first step's count is dropped, as it may reserve memory.
        if (step++ > 0) later += n;
        Main_Restart();
      }
    }
    Input_SetFeed(nullptr);
    // A replay that ended at once would pass the zero check without proving anything.
    EXPECT_GT(step, 10) << f;
    EXPECT_EQ(later, 0) << f << ": allocations in steps 2 to " << step;
  }
}

TEST(StepAllocations, NoneAfterTheFirstStepOfAGeneratedLevel) {
  int side = 0;
  std::string map = LevelGen_ForEntities(7, 10000, &side);
  LevelCheck_Init();
  game_level = 99;
  game_level_point = 1;
  game_level_reset = 0;
  ASSERT_TRUE(LevelGen_Load(map, 1));
  int down[InputKey_Max] = {};
  Input_SetFeed(down);
  const int walk[4] = {1 << InputKey_Right, 1 << InputKey_Down, 1 << InputKey_Left,
                       1 << InputKey_Up};
  long first = CountedStep(down, walk[0]), later = 0;
  // Each direction is held for 150 steps: s = 149 still walks right, s = 150 turns down, s = 450
  // turns up.
  for (int s = 1; s < 600; s++) later += CountedStep(down, walk[(s / 150) % 4]);
  Input_SetFeed(nullptr);
  EXPECT_GT(first, 0) << "the counting sees the first step's reserves";
  EXPECT_EQ(later, 0) << "allocations in steps 2 to 600";
  GameLib_DelEnts();
}

}  // namespace
