// The solver: the fewest pushes on every shipped segment, every finding of a
// fixture, the sweep for traps over every reachable state of a shipped
// segment, and a solve on generated levels of growing size. States per second are
// given as a counter.
// Run from anywhere: the levels are read from the source tree.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>

#include "tools/levelgen.h"
#include "tools/levelsolve.h"

namespace {

std::string Repo() {
  std::string f = __FILE__;
  return f.substr(0, f.rfind("/bench/"));
}

LevelSolve_Model Model(const std::string& fname, int point) {
  LevelSolve_Model m;
  std::string why;
  if (LevelSolve_Load(fname.c_str(), point, &m, &why) != 1) {
    fprintf(stderr, "bench_solve: %s: %s\n", fname.c_str(), why.c_str());
  }
  return m;
}

// Every shipped segment in turn, solved: the slowest of them all is what a
// designer waits for.
void BM_SolveEveryShippedSegment(benchmark::State& state) {
  std::vector<LevelSolve_Model> models;
  for (int level = 0; level < 100; level++) {
    char name[64];
    snprintf(name, sizeof(name), "/data/level_%02d.txt", level);
    for (int point = 0; point < 10; point++) {
      LevelSolve_Model m;
      if (LevelSolve_Load((Repo() + name).c_str(), point, &m, nullptr) == 1) models.push_back(m);
    }
  }
  long states = 0;
  for (auto _ : state) {
    for (const LevelSolve_Model& m : models) {
      LevelSolve_Result r = LevelSolve_Solve(m, LevelSolve_Limits());
      states += r.states;
      benchmark::DoNotOptimize(r.pushes);
    }
  }
  state.counters["segments"] = (double)models.size();
  state.counters["states/s"] = benchmark::Counter((double)states, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveEveryShippedSegment)->Unit(benchmark::kMillisecond);

// Every finding of one fixture: solve, spare pits, idle barrels, traps, greedy.
void BM_AnalyseFixture(benchmark::State& state) {
  LevelSolve_Model m = Model(Repo() + "/tests/solver/order.txt", 1);
  long states = 0;
  for (auto _ : state) {
    LevelSolve_Findings f = LevelSolve_Analyse(m, LevelSolve_Limits(), LevelSolve_AskAll);
    states += f.states;
    benchmark::DoNotOptimize(f.traps);
  }
  state.counters["states/s"] = benchmark::Counter((double)states, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalyseFixture)->Unit(benchmark::kMicrosecond);

// The sweep for traps over every state reachable from a shipped segment whose
// sweep is large but completes (level 25 from S1 when this was written).
void BM_TrapSweepShipped(benchmark::State& state) {
  LevelSolve_Model m = Model(Repo() + "/data/level_25.txt", 1);
  long states = 0, traps = 0;
  for (auto _ : state) {
    LevelSolve_Findings f = LevelSolve_Analyse(m, LevelSolve_Limits(), LevelSolve_AskTraps);
    states += f.states;
    traps = f.traps;
  }
  state.counters["traps"] = (double)traps;
  state.counters["states/s"] = benchmark::Counter((double)states, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TrapSweepShipped)->Unit(benchmark::kMillisecond);

// A solve on a generated level of n by n cells: the walk over a large region
// dominates.
void BM_SolveGenerated(benchmark::State& state) {
  int n = (int)state.range(0);
  std::string path = "/tmp/bench_solve_" + std::to_string(n) + ".txt";
  if (FILE* f = fopen(path.c_str(), "w")) {
    fputs(LevelGen_Make(7, n, n).c_str(), f);
    fclose(f);
  }
  LevelSolve_Model m = Model(path, 1);
  remove(path.c_str());
  long states = 0;
  for (auto _ : state) {
    LevelSolve_Result r = LevelSolve_Solve(m, LevelSolve_Limits());
    states += r.states;
    benchmark::DoNotOptimize(r.moves);
  }
  state.counters["barrels"] = (double)m.barrels.size();
  state.counters["states/s"] = benchmark::Counter((double)states, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveGenerated)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
