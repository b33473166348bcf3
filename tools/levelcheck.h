// Replays recorded input against a level, headless: reads and writes
// recordings and says whether the level was completed, when, and if not, why.
#ifndef TOOLS_LEVELCHECK_H
#define TOOLS_LEVELCHECK_H

#include <string>
#include <vector>

// The random generator's seed for a replay unless another is asked for.
constexpr int LevelCheck_DefaultSeed = 1;

// One run of a recording: keys held (InputKey bits) for `steps` world steps.
struct LevelCheck_Run {
  int keys;
  int steps;
  int line = 0;  // line of the recording file it was read from; 0 when made otherwise
};

// How far one run of a recording may be shortened or lengthened, the rest
// unchanged, with the level still completed: every length from steps - shorter
// to steps + longer completes.
struct LevelCheck_Slack {
  int run;      // index in the recording
  int shorter;  // steps it may lose; == steps when it can be left out entirely
  int longer;   // steps it may gain
  int limit;    // how far each side was tried: shorter or longer == limit means "or more"
};

struct LevelCheck_Result {
  int built;                  // 0: the level file could not be opened
  int has_player;             // 0: no save point with the requested number
  int completed;              // 1 when game_level_reset became 2 or 3
  int reset;                  // game_level_reset when the run stopped
  int steps;                  // world steps run
  int input_steps;            // steps the recording holds
  char cause[32];             // what killed the player: "pit", "lava", "arrow"; else ""
  float death_x, death_y;     // where the player was when it died
  float player_x, player_y;   // last known player position
  unsigned long long digest;  // hash of the final world, for repeatability
};

// Reads a recording. 1 on success; 0 with a line printed naming the file and
// the line that is wrong.
int LevelCheck_ReadRecording(const char* fname, std::vector<LevelCheck_Run>* runs);

// Writes runs in the recording format. 1 on success, 0 (line printed) on failure.
int LevelCheck_WriteRecording(const char* fname, const std::vector<LevelCheck_Run>& runs,
                              const char* comment);

// Level index and save point from a name ending in level_NN_P.txt; 1 if it matched.
int LevelCheck_ParseName(const char* fname, int* level, int* point);

// Builds the catalogue once, without a window (images get no texture); later
// calls do nothing. LevelCheck_Play calls it.
void LevelCheck_Init();

// Builds level `level` at save point `point` and plays `runs` until the level
// is completed, the player dies or the input runs out. trace: print the player
// every step. The result says which; it never fails short of a crash.
LevelCheck_Result LevelCheck_Play(int level, int point, const std::vector<LevelCheck_Run>& runs,
                                  unsigned seed, int trace);

// Play one step at a time, as LevelCheck_Play does: Start builds the level
// with the seed and the simulated clock at 0 (r filled as far as it goes; 1
// when there is a player), Step runs one world step holding `keys` (InputKey
// bits), Finish fills in how it ended and stops feeding input.
int LevelCheck_Start(int level, int point, unsigned seed, LevelCheck_Result* r);
void LevelCheck_Step(int keys, LevelCheck_Result* r);
void LevelCheck_Finish(LevelCheck_Result* r);

// The player in the world, or null when there is none (dead, or at the exit).
struct Tag_Entity* LevelCheck_Player();

// Hash of the world as it is: every listed entity's kind, body, flags, light
// and counter in list order, the progress variables and the camera.
unsigned long long LevelCheck_Digest();

// While out is non-null, LevelCheck_Play appends the world's digest after every step.
void LevelCheck_SetStepDigests(std::vector<unsigned long long>* out);

// While non-null, LevelCheck_Play calls watch after every step (the world as it left it).
void LevelCheck_SetStepWatch(void (*watch)());

// One line describing the result, for people and for the tests' messages.
std::string LevelCheck_Describe(const char* name, const LevelCheck_Result& r);

// Slack of every run of a recording that completes level `level` from save
// point `point`: each length tried from 1 to `limit` steps either way (not
// below 0), stopping at the first that fails. Empty when the recording as
// given does not complete.
std::vector<LevelCheck_Slack> LevelCheck_SlackOf(int level, int point,
                                                 const std::vector<LevelCheck_Run>& runs,
                                                 unsigned seed, int limit);

// The narrower side of a run's window: how many steps it may be off either
// way (a run that may be left out may only be longer, so its longer side).
int LevelCheck_SlackMargin(const LevelCheck_Slack& s, int steps);

// Widens a recording that completes: the last run held 30 steps longer (play
// stops at the exit), then each run tighter than `need` steps either way moved
// to the middle of the lengths that complete, a few passes over the whole.
// Returns how many runs are still tighter than `need`; -1 (runs untouched)
// when the recording does not complete.
int LevelCheck_Widen(int level, int point, std::vector<LevelCheck_Run>* runs, unsigned seed,
                     int need);

// Keys of a run as the recording writes them ("UR", ".").
std::string LevelCheck_KeysText(int keys);

// Checks one recording file named level_NN_P.txt and prints its result line;
// 1 if it completes the level, 0 (line printed) otherwise. out may be null.
int LevelCheck_CheckFile(const char* fname, unsigned seed, int trace, LevelCheck_Result* out);

#endif
