// A push-puzzle solver on a cell model of a level: the player walks four ways
// between free cells and pushes barrels one cell at a time; a barrel fills a
// spiked pit (which becomes floor) or burns in lava. Arrows are left out, but
// their lanes are known. It finds the fewest pushes, then the fewest moves, to
// an exit from one save point, and what a designer wants to know besides:
// pits and barrels the level could do without, pushes that lose the level,
// and whether the obvious plan works.
#ifndef TOOLS_LEVELSOLVE_H
#define TOOLS_LEVELSOLVE_H

#include <string>
#include <vector>

// What a cell of the model is. Save points and the cells barrels start on are floor.
enum LevelSolve_Kind {
  LevelSolve_Blank = 0,  // nothing: neither player nor barrel goes there; arrows fly over
  LevelSolve_Wall,       // a column, rock or lamp: stops arrows
  LevelSolve_Shooter,    // blocks the player and barrels; arrows pass it
  LevelSolve_Floor,
  LevelSolve_Pit,     // spiked: a barrel fills it, the player dies in it
  LevelSolve_Lava,    // burns a barrel, the player dies in it; it stays
  LevelSolve_Exit,    // an exit or the end point: reaching it ends the segment
  LevelSolve_Sealed,  // a pit closed for a what-if: nothing enters it
};

// An arrow shooter's lane: the cells its arrows cross, nearest first, until a wall.
struct LevelSolve_Lane {
  int shooter;  // cell of the shooter
  int dir;      // 0 up, 1 down, 2 left, 3 right
  std::vector<int> cells;
};

// A level as the cell model sees it, built at one save point. Cells are
// indices into a grid with a blank border: cell = (j + 1) * (w + 2) + i + 1
// for map cell (i, j).
struct LevelSolve_Model {
  int w = 0, h = 0;                 // the map's size in cells
  int point = 0;                    // the save point it was built at
  int start = -1;                   // the player's cell
  std::vector<unsigned char> kind;  // LevelSolve_Kind by cell
  std::vector<int> barrels;         // start cells, in reading order
  std::vector<int> pits;            // spiked pits, in reading order
  std::vector<LevelSolve_Lane> lanes;
  std::vector<int> point_cells;  // cell of save point n at [n], -1 when absent (n 0 to 9)
};

// Reads a level file as the loader does and builds the model at save point
// `point`. 1 when built; 0 when the file cannot be read as a level; -1 when
// it has no save point `point`. why (may be null) says what was wrong.
int LevelSolve_Load(const char* fname, int point, LevelSolve_Model* m, std::string* why);

// How far a search may go before it gives up.
struct LevelSolve_Limits {
  long states = 2000000;  // states stored
  double seconds = 10.0;  // wall-clock time
};

enum LevelSolve_Status {
  LevelSolve_Solved = 0,
  LevelSolve_NoSolution,   // every reachable state was searched
  LevelSolve_StateBudget,  // stopped on the state budget: unknown
  LevelSolve_TimeLimit,    // stopped on the time limit: unknown
};

// One push: the barrel's cell before it, the direction, which barrel (index
// into LevelSolve_Model.barrels) and the moves walked just before it.
struct LevelSolve_Push {
  int from;
  int dir;
  int barrel;
  int walk;
};

struct LevelSolve_Result {
  int status = LevelSolve_NoSolution;
  int pushes = 0, moves = 0;  // moves count every cell the player steps, pushes included
  long states = 0;            // states stored by the search
  double seconds = 0.0;
  std::vector<LevelSolve_Push> route;
  std::string path;                // every move: u d l r walking, U D L R pushing
  std::vector<int> pits_filled;    // indices into the model's pits
  std::vector<int> barrels_used;   // indices into the model's barrels, pushed at least once
  std::vector<int> lanes_crossed;  // indices into the model's lanes entered unshielded
  std::vector<int> points_passed;  // save point numbers stepped on, in order
};

// The fewest pushes and then the fewest moves from the model's start to an exit.
LevelSolve_Result LevelSolve_Solve(const LevelSolve_Model& m, const LevelSolve_Limits& lim);

// What a designer is told about one segment.
struct LevelSolve_Findings {
  LevelSolve_Result best;
  long states = 0;  // every search's states together
  double seconds = 0.0;
  // Pits some fewest-push solution leaves unfilled; -1 in spare_known when a
  // what-if search stopped on a limit.
  std::vector<int> spare_pits;
  int spare_known = 1;
  // Spare pits whose filling lets the route skip a lane that the best route
  // without them crosses, with that lane (index into the model's lanes).
  std::vector<int> skip_pits, skip_lanes;
  // Barrels some solution never pushes.
  std::vector<int> idle_barrels;
  int idle_known = 1;
  // Pushes from a state that can still finish into one that cannot; counted
  // over every state reachable from the start (traps_complete 1), or over
  // those searched before a limit (0: a lower bound). -1 when not looked for.
  long traps = -1;
  int traps_complete = 0;
  long trap_pushes = 0;                     // distinct barrel cell and direction among them
  std::vector<LevelSolve_Push> trap_first;  // the first of each (up to 3), nearest the start first
  std::vector<int> trap_depth;              // pushes made before each of trap_first
  // Whether "push the nearest barrel into the nearest pit on the way" finishes.
  int greedy = 0;
  std::string greedy_why;  // where it goes wrong, when it does
};

// What to look for: LevelSolve_Analyse always solves; these add the rest.
enum LevelSolve_Ask {
  LevelSolve_AskSpare = 1,
  LevelSolve_AskIdle = 2,
  LevelSolve_AskTraps = 4,
  LevelSolve_AskGreedy = 8,
  LevelSolve_AskAll = 15,
};

// Solves the segment and answers what `ask` asks for, each search within `lim`.
LevelSolve_Findings LevelSolve_Analyse(const LevelSolve_Model& m, const LevelSolve_Limits& lim,
                                       int ask);

// A cell in the lint's form, "line:col" of its symbol in the file.
std::string LevelSolve_Where(const LevelSolve_Model& m, int cell);

// The cell's map coordinates (i, j).
void LevelSolve_CellXY(const LevelSolve_Model& m, int cell, int* i, int* j);

// "up", "down", "left" or "right".
const char* LevelSolve_DirName(int dir);

// The findings as levelcheck -solve prints them, one line each, for segment
// `name` ("data/level_05.txt from S1").
std::string LevelSolve_Report(const char* name, const LevelSolve_Model& m,
                              const LevelSolve_Findings& f);

#endif
