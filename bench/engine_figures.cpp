// The world step's figures as one table, from one source that builds against
// any version of the engine (bench/compare_engines.sh builds it against an
// older one too and prints both side by side): on generated levels of 1 000 to
// 100 000 entities, the mean step trusting the last (as inside the game loop),
// the step that looks at everything (every 60th), a lone step (called on its
// own), the growth exponent of each over 1k-100k; then, with a window, the
// 400 by 400 level in the game loop: steps a second and the worst step.
// Usage: engine_figures [--no-window | --loop-only]
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/GameLib.h"
#include "engine/GameLib_internal.h"
#include "game/main_progress.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "tools/levelcheck.h"
#include "tools/levelgen.h"

namespace {

int g_keys[InputKey_Max];

void Walk(int s) {
  const InputKey walk[4] = {InputKey_Right, InputKey_Down, InputKey_Left, InputKey_Up};
  for (int& k : g_keys) k = 0;
  g_keys[walk[(s / 150) % 4]] = 1;
}

void Build(const std::string& map) {
  LevelCheck_Init();
  Time_SetSource(nullptr);
  Input_SetFeed(g_keys);
  game_level = 99;
  game_level_point = 1;
  game_level_reset = 0;
  int origin[2] = {0, 0};
  GameLib_SetPos(origin);
  srand(1);
  LevelGen_Load(map, 1);
}

double StepUs(int s) {
  Walk(s);
  Input_Frame();
  auto t0 = std::chrono::steady_clock::now();
  GameLib_ProcLoop();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

struct Figures {
  int entities;
  double trusted, every60, every60_worst, lone;
};

Figures Measure(int n) {
  int side = 0;
  Build(LevelGen_ForEntities(7, n, &side));
  Figures f = {GameLib_NumEntities(), 0, 0, 0, 0};
  GameLib_SetTrustSteps(1);
  int s = 0;
  for (; s < 120; s++) StepUs(s);  // arrows in the air, the order settled
  // Ten windows of 60 steps: the slowest of each is the one that looks at everything.
  double rest = 0, peaks = 0;
  int rest_n = 0;
  for (int w = 0; w < 10; w++) {
    std::vector<double> t;
    for (int k = 0; k < 60; k++) t.push_back(StepUs(s++));
    auto top = std::max_element(t.begin(), t.end());
    peaks += *top;
    f.every60_worst = std::max(f.every60_worst, *top);
    for (auto it = t.begin(); it != t.end(); ++it) {
      if (it != top) rest += *it, rest_n++;
    }
  }
  f.trusted = rest / rest_n;
  f.every60 = peaks / 10;
  GameLib_SetTrustSteps(0);
  double lone = 0;
  for (int k = 0; k < 60; k++) lone += StepUs(s++);
  f.lone = lone / 60;
  GameLib_DelEnts();
  return f;
}

// Least-squares slope of log(y) against log(x).
double Exponent(const std::vector<Figures>& fs, double Figures::*y) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const Figures& f : fs) {
    double lx = log((double)f.entities), ly = log(f.*y);
    sx += lx, sy += ly, sxx += lx * lx, sxy += lx * ly;
  }
  double n = (double)fs.size();
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// The game loop on the 400 by 400 level.
int g_loop_steps = 0;
std::chrono::steady_clock::time_point g_from, g_to;  // steps 60 to 1200
long long g_a[3], g_p[3];  // last three readings of the spans (see LoopPostProc)
double g_worst_us = 0;
void LoopProc() {
  Walk(g_loop_steps);
}
// Inside step k: t_proc + t_col + t_over hold step k, t_postproc steps before
// it, so step k - 1 took (a[k-1] - a[k-2]) + (p[k] - p[k-1]); the drawing sort
// is in no span.
void LoopPostProc() {
  g_a[0] = g_a[1], g_a[1] = g_a[2], g_a[2] = t_proc + t_col + t_over;
  g_p[0] = g_p[1], g_p[1] = g_p[2], g_p[2] = t_postproc;
  if (++g_loop_steps >= 3) {
    g_worst_us = std::max(g_worst_us, (double)((g_a[1] - g_a[0]) + (g_p[2] - g_p[1])));
  }
  if (g_loop_steps == 60) g_from = std::chrono::steady_clock::now();
  if (g_loop_steps >= 1200) {
    g_to = std::chrono::steady_clock::now();
    GameLib_BreakLoop();
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool window = !(argc > 1 && strcmp(argv[1], "--no-window") == 0) && getenv("DISPLAY");
  bool sizes = !(argc > 1 && strcmp(argv[1], "--loop-only") == 0);
  if (window) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    window = GameLib_Init(640, 480, "Game", 60);
  }
  printf("%9s %12s %12s %12s %12s\n", "entities", "trusted_us", "every60_us", "worst60_us",
         "lone_us");
  std::vector<Figures> fs;
  for (int n : {1000, 3000, 10000, 30000, 100000}) {
    if (!sizes) break;
    Figures f = Measure(n);
    fs.push_back(f);
    printf("%9d %12.1f %12.1f %12.1f %12.1f\n", f.entities, f.trusted, f.every60, f.every60_worst,
           f.lone);
    fflush(stdout);
  }
  if (sizes)
    printf("exponent 1k-100k: trusted %.3f, every 60th %.3f, lone %.3f\n",
           Exponent(fs, &Figures::trusted), Exponent(fs, &Figures::every60),
           Exponent(fs, &Figures::lone));
  if (!window) {
    printf("400x400 in the game loop: no window\n");
    return 0;
  }
  Build(LevelGen_Make(7, 400, 400));
  int entities = GameLib_NumEntities();
  GameLib_Loop(LoopProc, LoopPostProc, nullptr);
  double secs = std::chrono::duration<double>(g_to - g_from).count();
  printf(
      "400x400 in the game loop (%d entities): %.1f steps/s over steps 60-1200, worst step "
      "after the first %.2f ms, drawing %.2f ms a frame\n",
      entities, (1200 - 60) / secs, g_worst_us / 1000, (double)t_draw / fdraw_count / 1000);
  printf("  per step, us: behaviours %lld, collisions %lld, overlaps %lld, movement %lld\n",
         t_proc / fproc_count, t_col / fproc_count, t_over / fproc_count, t_postproc / fproc_count);
  return 0;
}
