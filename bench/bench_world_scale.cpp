// The world step and the drawing pass on generated levels of 1 000 to 100 000
// entities, through the spatial index and (for the step) over the whole list;
// the first step after building a large level; the worst step of every
// shipped recording. Times are also given as a share of the 16 667 us step.
// The drawing benchmarks need a display (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/GameLib.h"
#include "engine/Random.h"
#include "engine/GameLib_internal.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "game/main_progress.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "tools/levelcheck.h"
#include "tools/levelgen.h"

namespace {

const double kStepUs = 1e6 / 60;

const std::string& Map(int entities) {
  static std::vector<std::pair<int, std::string>> made;
  for (auto& m : made) {
    if (m.first == entities) return m.second;
  }
  int side = 0;
  made.push_back({entities, LevelGen_ForEntities(7, entities, &side)});
  return made.back().second;
}

int g_keys[InputKey_Max];
int g_catalogue = 0;  // 1: built without a window, 2: with one (pictures as textures)

// The catalogue, on the real clock so that the phases are timed.
void Init() {
  if (!g_catalogue) g_catalogue = 1;
  LevelCheck_Init();
  Time_SetSource(nullptr);
  Input_SetFeed(g_keys);
}

// A window first, so that the catalogue's pictures become textures. False
// without a display, or when the catalogue was built windowless already.
bool InitWindow() {
  static int opened = -1;
  if (opened < 0) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    opened = !g_catalogue && getenv("DISPLAY") && GameLib_Init(640, 480, "Game", 60);
    if (opened) g_catalogue = 2;
  }
  if (opened) Init();
  return opened == 1;
}

void Build(int entities) {
  Init();
  game_level_reset = 0;
  int origin[2] = {0, 0};
  GameLib_SetPos(origin);
  Random_Seed(1);
  LevelGen_Load(Map(entities), 1);
}

// One step with the player walking a square through the doorways.
void Step(int s) {
  const InputKey walk[4] = {InputKey_Right, InputKey_Down, InputKey_Left, InputKey_Up};
  for (int& k : g_keys) k = 0;
  g_keys[walk[(s / 150) % 4]] = 1;
  Input_Frame();
  GameLib_ProcLoop();
}

// args: entities, index (0 off, 1 on, 2 on with each step trusting the last,
// as inside the game loop)
void BM_GeneratedStep(benchmark::State& state) {
  GameLib_SetSpatialIndex(state.range(1) != 0);
  GameLib_SetTrustSteps(state.range(1) == 2);
  Build((int)state.range(0));
  int s = 0;
  for (; s < 120; s++) Step(s);  // arrows in the air
  long long proc0 = t_proc, col0 = t_col, over0 = t_over, post0 = t_postproc;
  int steps0 = fproc_count;
  double worst = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Step(s++);
    double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    worst = std::max(worst, us);
  }
  double steps = fproc_count - steps0;
  state.counters["proc_us"] = (t_proc - proc0) / steps;
  state.counters["col_us"] = (t_col - col0) / steps;
  state.counters["over_us"] = (t_over - over0) / steps;
  state.counters["post_us"] = (t_postproc - post0) / steps;
  state.counters["worst_us"] = worst;
  state.counters["entities"] = GameLib_NumEntities();
  GameLib_SetSpatialIndex(1);
  GameLib_SetTrustSteps(0);
}
BENCHMARK(BM_GeneratedStep)
    ->ArgsProduct({{1000, 3000, 10000, 30000, 100000}, {1, 2}})
    ->Args({1000, 0})
    ->Args({3000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMicrosecond);

// The first step after the level is built: the drawing order made from scratch.
void BM_FirstStep(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Build((int)state.range(0));
    state.ResumeTiming();
    Step(0);
  }
  state.counters["entities"] = GameLib_NumEntities();
}
BENCHMARK(BM_FirstStep)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Building the level itself, light marks included.
void BM_BuildLevel(benchmark::State& state) {
  for (auto _ : state) Build((int)state.range(0));
  state.counters["entities"] = GameLib_NumEntities();
}
BENCHMARK(BM_BuildLevel)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// A level of side by side cells, every one a lamp but the save point in the
// middle: each lamp added marks what its light reaches, through the index.
// The file is written once per size in a scratch folder; only the build is timed.
void BM_BuildLampLevel(benchmark::State& state) {
  int side = (int)state.range(0);
  std::string map = std::to_string(side) + " " + std::to_string(side) + " Lamps\n";
  for (int y = 0; y < side; y++) {
    for (int x = 0; x < side; x++) map += x == side / 2 && y == side / 2 ? "S1" : "l ";
    map += "\n";
  }
  char cwd[4096], dir[] = "/tmp/lamps_XXXXXX";
  if (!getcwd(cwd, sizeof(cwd)) || !mkdtemp(dir)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  std::string data = std::string(dir) + "/data", file = data + "/level_99.txt";
  FILE* f = mkdir(data.c_str(), 0755) == 0 ? fopen(file.c_str(), "w") : nullptr;
  if (!f || fwrite(map.data(), 1, map.size(), f) != map.size() || fclose(f) != 0 ||
      chdir(dir) != 0) {
    state.SkipWithError("cannot write the level");
    return;
  }
  Init();
  for (auto _ : state) GameMap_CreateLevel(99, 1);
  state.counters["entities"] = GameLib_NumEntities();
  state.counters["file_kb"] = map.size() / 1024.0;
  GameLib_DelEnts();
  if (chdir(cwd) != 0) state.SkipWithError("cannot go back to the working folder");
  remove(file.c_str());
  rmdir(data.c_str());
  rmdir(dir);
}
BENCHMARK(BM_BuildLampLevel)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Every shipped recording replayed whole; the slowest single step of all.
void BM_RecordingWorstStep(benchmark::State& state) {
  GameLib_SetSpatialIndex((int)state.range(0));
  Init();
  std::vector<std::string> names;
  for (int l = 0; l < 100; l++) {
    for (int p = 1; p <= 9; p++) {
      char name[64];
      snprintf(name, sizeof(name), "tests/solutions/level_%02d_%d.txt", l, p);
      FILE* f = fopen(name, "r");
      if (!f) continue;
      fclose(f);
      names.push_back(name);
    }
  }
  double worst = 0, worst_later = 0, total = 0;
  long long steps = 0;
  std::vector<double> all;
  for (auto _ : state) {
    for (const std::string& name : names) {
      int level = 0, point = 0;
      std::vector<LevelCheck_Run> runs;
      LevelCheck_ParseName(name.c_str(), &level, &point);
      LevelCheck_ReadRecording(name.c_str(), &runs);
      game_level = level;
      game_level_point = point;
      game_level_reset = 0;
      int origin[2] = {0, 0};
      GameLib_SetPos(origin);
      Random_Seed(1);
      GameMap_CreateLevel(level, point);
      int first = 1;
      for (const LevelCheck_Run& run : runs) {
        for (int s = 0; s < run.steps && game_level_reset == 0; s++) {
          for (int k = 0; k < InputKey_Max; k++) g_keys[k] = (run.keys >> k) & 1;
          Input_Frame();
          auto t0 = std::chrono::steady_clock::now();
          GameLib_ProcLoop();
          double us =
              std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                  .count();
          worst = std::max(worst, us);
          if (!first) worst_later = std::max(worst_later, us);
          first = 0;
          all.push_back(us);
          total += us;
          steps++;
        }
      }
    }
  }
  std::sort(all.begin(), all.end());
  state.counters["worst_us"] = worst;
  state.counters["worst_pct"] = 100 * worst / kStepUs;
  // The first step sorts a freshly built level; after it, the worst of the rest.
  state.counters["worst_later_us"] = worst_later;
  state.counters["p999_us"] = all.empty() ? 0 : all[all.size() * 999 / 1000];
  state.counters["mean_us"] = total / steps;
  state.counters["recordings"] = (double)names.size();
  GameLib_SetSpatialIndex(1);
}
BENCHMARK(BM_RecordingWorstStep)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

// The drawing pass, CPU side (no glFinish), with the view on the player as it
// walks; the step before each frame is not timed. args: entities, index on.
void BM_GeneratedDraw(benchmark::State& state) {
  if (!InitWindow()) {
    state.SkipWithError("needs a display, and to run before any windowless benchmark");
    return;
  }
  GameLib_SetSpatialIndex((int)state.range(1));
  Build((int)state.range(0));
  int s = 0;
  for (; s < 60; s++) Step(s);
  for (auto _ : state) {
    state.PauseTiming();
    Step(s++);
    state.ResumeTiming();
    GameLib_DrawLoop();
  }
  state.counters["entities"] = GameLib_NumEntities();
  GameLib_SetSpatialIndex(1);
}
BENCHMARK(BM_GeneratedDraw)
    ->ArgsProduct({{1000, 10000, 100000}, {1}})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMicrosecond);

int g_loop_steps = 0;
void LoopProc() {
  const InputKey walk[4] = {InputKey_Right, InputKey_Down, InputKey_Left, InputKey_Up};
  for (int& k : g_keys) k = 0;
  g_keys[walk[(g_loop_steps / 150) % 4]] = 1;
}
void LoopPostProc() {
  if (++g_loop_steps % 120 == 0) GameLib_BreakLoop();
}
void NoSleep(int) {}

// The drawing pass as the game loop runs it, one frame per step: its own
// profile (t_draw, CPU side, no glFinish) over 120 frames per iteration.
void BM_GeneratedDrawInLoop(benchmark::State& state) {
  if (!InitWindow()) {
    state.SkipWithError("needs a display, and to run before any windowless benchmark");
    return;
  }
  Build((int)state.range(0));
  Time_SetSleep(NoSleep);
  for (auto _ : state) {
    GameLib_Loop(LoopProc, LoopPostProc, nullptr);
    state.SetIterationTime((double)t_draw / fdraw_count / 1e6);
  }
  Time_SetSleep(nullptr);
  state.counters["entities"] = GameLib_NumEntities();
}
BENCHMARK(BM_GeneratedDrawInLoop)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
