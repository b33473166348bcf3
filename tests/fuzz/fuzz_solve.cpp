// Fuzz harness of the solver: the bytes are a level file, read into the cell
// model at save point 1 and solved with every finding asked for, within
// limits small enough for a fuzzer's second per input.
#include <string>

#include "tests/fuzz/fuzz_scratch.h"
#include "tools/levelsolve.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzQuiet();
  FuzzEnterScratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWrite("data/level_00.txt", data, size);
  LevelSolve_Model m;
  if (LevelSolve_Load("data/level_00.txt", 1, &m, nullptr) != 1) return 0;
  LevelSolve_Limits lim;
  lim.states = 3000;
  lim.seconds = 0.1;
  LevelSolve_Findings f = LevelSolve_Analyse(m, lim, LevelSolve_AskAll);
  std::string report = LevelSolve_Report("fuzz", m, f);
  return report.empty();  // never: a report has at least its first line
}
