// Turns a route of the solver's cell model into a recording by driving the
// real engine along it, step by step: walk to the cell behind the barrel,
// line up, push, stop on the cell; and says where the physics and the cells
// disagree.
#ifndef TOOLS_LEVELPILOT_H
#define TOOLS_LEVELPILOT_H

#include <string>
#include <vector>

#include "tools/levelcheck.h"
#include "tools/levelsolve.h"

// Plays level index `level` from save point `point` along `route` (solved on
// `m`, the model of the same level and point) with the fixed seed, and fills
// `runs` with what was held. 1 when the level was completed; 0 with why
// saying where it went wrong (the runs then hold the play up to there).
int LevelPilot_Drive(int level, int point, const LevelSolve_Model& m,
                     const LevelSolve_Result& route, std::vector<LevelCheck_Run>* runs,
                     std::string* why);

#endif
