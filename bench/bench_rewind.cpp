// Going back in time: what one step back costs at four steps per step, what a
// minute of kept history takes in memory, and what keeping it (the snapshots
// and the remembered input) adds to a step of normal play; on every shipped
// recording and on a generated level of 10 000 entities. Times are processor
// time of the world step alone. For the memory, every marked entity is
// relit after each step, as the drawing does for what it shows, so that
// records change at least as often as they do in play.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <time.h>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "engine/GameLib.h"
#include "engine/History.h"
#include "engine/Random.h"
#include "game/GameEnts.h"
#include "game/Rewind.h"
#include "game/main.h"
#include "game/main_progress.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "tools/levelcheck.h"
#include "tools/levelgen.h"

namespace {

// Times are the thread's processor time: what the work costs, whatever else
// the machine runs meanwhile.
struct Clock {
  typedef double time_point;
  static double now() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
  }
};

double Us(double t0) {
  return Clock::now() - t0;
}

std::string Root() {
  std::string f = __FILE__;
  return f.substr(0, f.rfind("/bench/"));
}

struct Recording {
  std::string name;
  int level, point;
  std::vector<int> keys;  // one entry per step
};

const std::vector<Recording>& Recordings() {
  static std::vector<Recording> all;
  if (!all.empty()) return all;
  std::string dir = Root() + "/tests/solutions";
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.rfind("level_", 0) == 0) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    Recording r;
    std::vector<LevelCheck_Run> runs;
    std::string path = dir + "/" + n;
    if (!LevelCheck_ParseName(path.c_str(), &r.level, &r.point) ||
        !LevelCheck_ReadRecording(path.c_str(), &runs)) {
      continue;
    }
    r.name = n;
    for (const LevelCheck_Run& run : runs) r.keys.insert(r.keys.end(), run.steps, run.keys);
    all.push_back(r);
  }
  return all;
}

int g_keys[InputKey_Max];

int WorldStep() {
  GameLib_ProcLoop();
  Main_Restart();
  return 1;
}

// One step of play holding `keys`: through the rewinding frame, or (bare) the
// world step alone; relit: then the relighting a drawn frame does.
void Play(int keys, int bare, int relit = 0) {
  for (int k = 0; k < InputKey_Max; k++) g_keys[k] = (keys >> k) & 1;
  Input_Frame();
  if (bare) {
    WorldStep();
  } else {
    Rewind_Frame(WorldStep);
  }
  if (relit) GameLib_UpdateIlumination();
}

// Builds a shipped level, on the real clock, fed from g_keys.
void Start(const Recording& r) {
  LevelCheck_Init();
  if (chdir(Root().c_str()) != 0) return;
  LevelCheck_Result res;
  LevelCheck_Start(r.level, r.point, LevelCheck_DefaultSeed, &res);
  Time_SetSource(nullptr);
  Input_SetFeed(g_keys);
  Rewind_Reset();
}

// The generated level of 10 000 entities.
void StartGenerated() {
  static std::string map;
  int side = 0;
  if (map.empty()) map = LevelGen_ForEntities(7, 10000, &side);
  LevelCheck_Init();
  Time_SetSource(nullptr);
  Input_SetFeed(g_keys);
  game_level_reset = GameLevelReset_Playing;
  int origin[2] = {0, 0};
  GameLib_SetPos(origin);
  Random_Seed(1);
  LevelGen_Load(map, 1);
  Rewind_Reset();
}

// Walking to and fro inside the middle room, out of the shooters' lanes.
int GeneratedKeys(int s) {
  int phase = s % 120;
  return phase < 45 ? 1 << InputKey_Left : phase < 60 ? 0 : phase < 105 ? 1 << InputKey_Right : 0;
}

// A recording's keys, then walking to and fro, until `steps` (or a death).
int KeysAt(const Recording& r, int s) {
  int lead = std::max(0, (int)r.keys.size() - 60);  // short of the exit
  if (s < lead) return r.keys[s];
  int phase = (s - lead) % 120;
  return phase < 45 ? 1 << InputKey_Left : phase < 60 ? 0 : phase < 105 ? 1 << InputKey_Right : 0;
}

// Going back from the end of each recording at four steps per step: the time
// of each step back, on average and at worst.
void BM_RewindFrameShipped(benchmark::State& state) {
  const int B = 1 << InputKey_Rewind;
  for (auto _ : state) {
    double total = 0, worst = 0;
    int frames = 0;
    std::string worst_name;
    for (const Recording& r : Recordings()) {
      Start(r);
      for (int s = 0; s < (int)r.keys.size() && game_level_reset == GameLevelReset_Playing; s++) {
        Play(r.keys[s], 0);
      }
      for (int f = 0; f < Rewind_SlowSteps; f++) Play(B, 0);  // up to speed
      while (!Rewind_AtOldest()) {
        auto t0 = Clock::now();
        Play(B, 0);
        double us = Us(t0);
        total += us;
        frames++;
        if (us > worst) {
          worst = us;
          worst_name = r.name;
        }
      }
    }
    state.counters["mean_us"] = total / frames;
    state.counters["worst_us"] = worst;
    state.counters["frames"] = frames;
    state.SetLabel("worst in " + worst_name);
  }
}
BENCHMARK(BM_RewindFrameShipped)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every recording played forward, steps through the rewinding frame against
// bare world steps, in turns: what remembering and snapshots add to a step.
void BM_KeepingCostShipped(benchmark::State& state) {
  for (auto _ : state) {
    double t[2] = {0, 0};
    long long steps = 0;
    for (int round = 0; round < 3; round++) {
      for (const Recording& r : Recordings()) {
        for (int bare = 0; bare < 2; bare++) {
          Start(r);
          auto t0 = Clock::now();
          for (int s = 0; s < (int)r.keys.size() && game_level_reset == GameLevelReset_Playing;
               s++) {
            Play(r.keys[s], bare);
            steps += bare;
          }
          t[bare] += Us(t0);
        }
      }
    }
    state.counters["step_us"] = t[1] / steps;
    state.counters["kept_step_us"] = t[0] / steps;
    state.counters["added_pct"] = 100.0 * (t[0] - t[1]) / t[1];
  }
}
BENCHMARK(BM_KeepingCostShipped)->Iterations(1)->Unit(benchmark::kMillisecond);

// Ten minutes on each level from its first save point: the recording, then
// walking to and fro; the history's bytes per minute kept, at worst.
void BM_MemoryPerMinuteShipped(benchmark::State& state) {
  const int ten_minutes = 10 * 60 * 60;
  for (auto _ : state) {
    double worst = 0, sum = 0;
    int levels = 0;
    std::string worst_name;
    for (const Recording& r : Recordings()) {
      if (r.point != 1) continue;
      Start(r);
      int s = 0;
      for (; s < ten_minutes && game_level_reset == GameLevelReset_Playing; s++) {
        Play(KeysAt(r, s), 0, 1);
      }
      double minutes = (Rewind_Step() - Rewind_Oldest()) / 3600.0;
      double per_minute = (History_Bytes() + Rewind_Bytes()) / minutes;
      sum += per_minute;
      levels++;
      if (per_minute > worst) {
        worst = per_minute;
        worst_name = r.name;
      }
    }
    state.counters["worst_MB_per_min"] = worst / (1 << 20);
    state.counters["mean_MB_per_min"] = sum / levels / (1 << 20);
    state.counters["worst_MB_10min"] = 10 * worst / (1 << 20);
    state.SetLabel("worst in " + worst_name);
  }
}
BENCHMARK(BM_MemoryPerMinuteShipped)->Iterations(1)->Unit(benchmark::kMillisecond);

// The generated level: a minute of walking kept and bare, then stepping back
// at four steps per step.
void BM_Generated10000(benchmark::State& state) {
  const int B = 1 << InputKey_Rewind;
  const int minute = 3600;
  for (auto _ : state) {
    double t[2] = {0, 0};
    for (int bare = 1; bare >= 0; bare--) {
      StartGenerated();
      auto t0 = Clock::now();
      for (int s = 0; s < minute; s++) Play(GeneratedKeys(s), bare);
      t[bare] = Us(t0);
    }
    state.counters["step_us"] = t[1] / minute;
    state.counters["added_pct"] = 100.0 * (t[0] - t[1]) / t[1];
    state.counters["MB_per_min"] = (History_Bytes() + Rewind_Bytes()) / double(1 << 20);
    state.counters["kept_steps"] = Rewind_Step() - Rewind_Oldest();
    for (int f = 0; f < Rewind_SlowSteps; f++) Play(B, 0);
    double total = 0, worst = 0;
    int frames = 0;
    while (!Rewind_AtOldest()) {
      auto t0 = Clock::now();
      Play(B, 0);
      double us = Us(t0);
      total += us;
      worst = std::max(worst, us);
      frames++;
    }
    state.counters["back_mean_us"] = total / frames;
    state.counters["back_worst_us"] = worst;
    state.counters["entities"] = GameLib_NumEntities();
  }
}
BENCHMARK(BM_Generated10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
