// levelcheck: replays recorded input against a level, headless, and says
// whether the level was completed, after how many steps, and if not, why.
//
//   levelcheck [-seed N] [-trace] FILE...   check recordings named level_NN_P.txt
//   levelcheck -lint [-Werror] [-Wall] LEVEL.txt...  findings in the compiler's file:line:col form
//   levelcheck -slack [-window N] FILE...    how many steps each run may be off
//   levelcheck -widen FILE...                rewrite runs to the middle of what completes
//   levelcheck -map LEVEL POINT FILE.png     the whole level as the game draws it
//   levelcheck -map-full LEVEL POINT FILE.png    the same at full light
//   levelcheck -record LEVEL POINT FILE      play in a window, write what was held
//   levelcheck -shot LEVEL POINT FILE.bmp    draw the level a second after its start
//   levelcheck -solve LEVEL [POINT]          fewest pushes to the exit, and what else to know
//   levelcheck -solve -record LEVEL POINT FILE   a recording made by driving the game along it
//
// A recording is plain text, one run of steps per line: the keys held, then
// how many world steps they are held for. Keys are U D L R (arrows), Z, X,
// J (space), C (return), T (R, the restart key), E (Escape), F (F12) and B
// (Backspace, rewinding), the letters of Input's key table, written together
// ("UR"); "." holds nothing. The world never reads E and F: the game leaves
// the loop or writes a picture. While B is held the world goes back one step
// per step (four after two seconds), and a death does not end the replay
// while a later run holds B.
// A '#' starts a comment. The level and save point come from the file name:
// level_03_2.txt is level index 3 built at save point 2.
//
// The check does what the frame loop does for each step, without a window:
// feed the keys to Input_Frame, then run GameLib_ProcLoop. The random
// generator is seeded with a fixed value before the level is built and the
// clock is simulated, so a run is repeatable. Exit status: 0 when every file
// given was completed, 1 otherwise.
// Depends on: tools/levelcheck, tools/levellint, tools/levelmap, engine/GameLib,
// game/GameEnts, game/GameMap, game/main (progress), platform/Draw, platform/Input,
// platform/Paths.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/levelcheck.h"
#include "tools/levellint.h"
#include "tools/levelmap.h"
#include "tools/levelpilot.h"
#include "tools/levelsolve.h"

#include "engine/GameLib.h"
#include "engine/Random.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "game/Rewind.h"
#include "game/main.h"
#include "game/main_progress.h"
#include "platform/Draw.h"
#include "platform/DrawShot.h"
#include "platform/Input.h"
#include "platform/Paths.h"

#ifndef GAME_VERSION
#define GAME_VERSION "0"
#endif

// ---------------------------------------------------------------- in a window

static std::vector<LevelCheck_Run> _recorded;
static int _recorded_end = 0;

// Each step of the frame loop: note what is held (the frame loop has just
// sampled it), then play the step, or go back while the rewind key is held.
static int LevelCheck_RecordFrame() {
  if (Input_GetKey(InputKey_Screenshot)) Draw_SaveScreenshoot("shot.bmp");  // as in the game
  int keys = 0;
  for (int k = 0; k < InputKey_Max; k++) {
    if (Input_GetKey((InputKey)k) != InputKey_Released) keys |= 1 << k;
  }
  if (!_recorded.empty() && _recorded.back().keys == keys) {
    _recorded.back().steps++;
  } else {
    _recorded.push_back({keys, 1});
  }
  return Rewind_Frame(GameLib_ProcLoop);
}

// After each step: stop at the first death or completion.
static void LevelCheck_RecordPostProc() {
  Main_Restart();  // as the game's post-process does while playing
  if (game_level_reset != GameLevelReset_Playing && !_recorded_end) {
    _recorded_end = 1;
    GameLib_BreakLoop();
  }
}

// Opens a window and builds level `level` at save point `point` with the
// fixed seed. 1 when built; 0 with a line printed otherwise.
// Opens the game's window and builds the catalogue. 1 when open; 0 with a line printed.
static int LevelCheck_OpenWindow() {
  if (!GameLib_Init(640, 480, "Game", 60)) {
    printf("levelcheck: no window could be opened.\n");
    return 0;
  }
  GameEnts_Init();
  return 1;
}

static int LevelCheck_OpenLevel(int level, int point) {
  if (!LevelCheck_OpenWindow()) return 0;
  game_level = level;
  game_level_point = point;
  game_level_reset = GameLevelReset_Playing;
  Random_Seed(LevelCheck_DefaultSeed);
  int built = GameMap_CreateLevel(level, point);
  if (!built) printf("levelcheck: level %d has no file.\n", level);
  return built == 1;  // else the loader has said why
}

// Plays level `level` from save point `point` in a window with the keyboard
// and writes what was held, step by step, to fname. 1 when written.
static int LevelCheck_Record(int level, int point, const char* fname) {
  if (!LevelCheck_OpenLevel(level, point)) return 0;
  GameLib_SetFrameStep(LevelCheck_RecordFrame);
  GameLib_Loop(nullptr, LevelCheck_RecordPostProc, nullptr);
  char comment[128];
  snprintf(comment, sizeof(comment), "level %d from save point %d, recorded by hand, %s", level,
           point,
           game_level_reset == GameLevelReset_LevelComplete ||
                   game_level_reset == GameLevelReset_GameFinished
               ? "completed"
           : game_level_reset == GameLevelReset_Died ? "the player died"
                                                     : "left unfinished");
  return LevelCheck_WriteRecording(fname, _recorded, comment);
}

// Builds the level, lets the camera settle on the player for a second and
// writes a picture of the first frame after that to fname. 1 when done.
static int LevelCheck_Shot(int level, int point, const char* fname) {
  if (!LevelCheck_OpenLevel(level, point)) return 0;
  int down[InputKey_Max] = {};
  Input_SetFeed(down);
  for (int s = 0; s < 60; s++) {
    Input_Frame();
    GameLib_ProcLoop();
  }
  Input_SetFeed(nullptr);
  GameLib_DrawLoop();
  if (!Draw_SaveScreenshoot(fname)) return 0;  // its line printed
  printf("levelcheck: level %d at save point %d drawn to %s\n", level, point, fname);
  return 1;
}

// ---------------------------------------------------------------- commands

// -record LEVEL POINT FILE and -shot LEVEL POINT FILE: argv holds the three.
static int LevelCheck_RecordCommand(int argc, char** argv) {
  (void)argc;
  int ok = LevelCheck_Record(atoi(argv[0]), atoi(argv[1]), argv[2]);
  Draw_Quit();
  return ok ? 0 : 1;
}

static int LevelCheck_ShotCommand(int argc, char** argv) {
  (void)argc;
  int ok = LevelCheck_Shot(atoi(argv[0]), atoi(argv[1]), argv[2]);
  Draw_Quit();
  return ok ? 0 : 1;
}

// A level given as an index ("7"), in the data folder (Paths_Data: the
// installed one away from a "data"), or a file's path, as it is.
static std::string LevelCheck_LevelFile(const char* level) {
  if (strspn(level, "0123456789") == strlen(level) && *level) {
    char fname[64], path[4096];
    snprintf(fname, sizeof(fname), "data/level_%02d.txt", atoi(level));
    const char* file = Paths_Data(fname, path, sizeof path);
    return file ? file : fname;
  }
  return level;
}

// -map LEVEL POINT picture.png, and -map-full: LEVEL is a level index or a
// level file's path.
static int LevelCheck_MapCommand(int full, char** argv) {
  std::string file = LevelCheck_LevelFile(argv[0]);
  const char* level = file.c_str();
  LevelMap_Picture pic;
  int ok = LevelCheck_OpenWindow() && LevelMap_Draw(level, atoi(argv[1]), full, &pic) &&
           LevelMap_WritePng(argv[2], pic);
  if (ok) {
    printf("levelcheck: %s at save point %s drawn%s to %s (%d x %d)\n", level, argv[1],
           full ? " at full light" : "", argv[2], pic.w, pic.h);
  }
  Draw_Quit();
  return ok ? 0 : 1;
}

static int LevelCheck_MapLitCommand(int argc, char** argv) {
  (void)argc;
  return LevelCheck_MapCommand(0, argv);
}

static int LevelCheck_MapFullCommand(int argc, char** argv) {
  (void)argc;
  return LevelCheck_MapCommand(1, argv);
}

// [-seed N] [-trace] FILE...: replays each recording; 0 when all completed,
// 1 when one did not, 2 (usage printed) for an unknown option or no file.
static int LevelCheck_ReplayCommand(int argc, char** argv) {
  unsigned seed = LevelCheck_DefaultSeed;
  int trace = 0;
  int files = 0, passed = 0;
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "-seed") == 0 && i + 1 < argc) {
      seed = (unsigned)strtoul(argv[++i], nullptr, 10);
    } else if (strcmp(argv[i], "-trace") == 0) {
      trace = 1;
    } else if (argv[i][0] == '-') {
      return 2;
    } else {
      files++;
      passed += LevelCheck_CheckFile(argv[i], seed, trace, nullptr);
    }
  }
  if (files == 0) return 2;
  if (files > 1) printf("levelcheck: %d of %d completed\n", passed, files);
  return passed == files ? 0 : 1;
}

// [-Werror] [-Wall] FILE...: lints each level file (-Wall: with the notes);
// 1 when an error (with -Werror, or a warning) was found, 2 for an unknown
// option or no file.
static int LevelCheck_LintCommand(int argc, char** argv) {
  int werror = 0, wall = 0, files = 0, errors = 0, warnings = 0;
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "-Werror") == 0) {
      werror = 1;
    } else if (strcmp(argv[i], "-Wall") == 0) {
      wall = 1;
    } else if (argv[i][0] == '-') {
      return 2;
    }
  }
  for (int i = 0; i < argc; i++) {
    if (argv[i][0] == '-') continue;
    files++;
    for (const LevelLint_Finding& f : LevelLint_Check(argv[i], wall)) {
      printf("%s\n", LevelLint_Format(argv[i], f).c_str());
      if (f.severity == LevelLint_Error) {
        errors++;
      } else if (f.severity == LevelLint_Warning) {
        warnings++;
      }
    }
  }
  if (files == 0) return 2;
  printf("levelcheck: %d error%s and %d warning%s in %d file%s%s\n", errors, errors == 1 ? "" : "s",
         warnings, warnings == 1 ? "" : "s", files, files == 1 ? "" : "s",
         werror && warnings ? " (warnings are errors)" : "");
  return errors || (werror && warnings) ? 1 : 0;
}

// What a person can hold a key for: a run this many steps shorter or longer
// must still complete, unless it can be left out altogether.
constexpr int kHumanSlack = 2;

// One side of a run's window, as printed: "-3", "-10 or more", "-21 (left out)".
static std::string LevelCheck_SideText(char sign, int d, int limit, int left_out) {
  char buf[48];
  snprintf(buf, sizeof(buf), "%c%d%s", sign, d,
           left_out     ? " (left out)"
           : d == limit ? " or more"
                        : "");
  return buf;
}

// [-window N] FILE...: for each run of each recording, the lengths that still
// complete; 0 when every recording completes and no run is tighter than
// kHumanSlack either way, 1 otherwise, 2 for a usage error.
static int LevelCheck_SlackCommand(int argc, char** argv) {
  int limit = 10, files = 0, ok = 1;
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "-window") == 0 && i + 1 < argc && atoi(argv[i + 1]) > 0) {
      limit = atoi(argv[++i]);
    } else if (argv[i][0] == '-') {
      return 2;
    }
  }
  int need = limit < kHumanSlack ? limit : kHumanSlack;
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "-window") == 0) {
      i++;
      continue;
    }
    files++;
    const char* fname = argv[i];
    int level = 0, point = 0;
    std::vector<LevelCheck_Run> runs;
    LevelCheck_Result r = {};
    if (!LevelCheck_CheckFile(fname, LevelCheck_DefaultSeed, 0, &r) ||
        !LevelCheck_ParseName(fname, &level, &point) || !LevelCheck_ReadRecording(fname, &runs)) {
      ok = 0;
      continue;
    }
    std::vector<LevelCheck_Slack> slack =
        LevelCheck_SlackOf(level, point, runs, LevelCheck_DefaultSeed, limit);
    int tightest = -1, tight_margin = 0;
    for (const LevelCheck_Slack& s : slack) {
      const LevelCheck_Run& run = runs[s.run];
      int left_out = s.shorter == run.steps;
      int margin = LevelCheck_SlackMargin(s, run.steps);
      if (tightest < 0 || margin < tight_margin) {
        tightest = s.run;
        tight_margin = margin;
      }
      if (margin < need) ok = 0;
      printf("%s:%d: %-3s %4d  completes from %d to %d steps (%s/%s)%s\n", fname, run.line,
             LevelCheck_KeysText(run.keys).c_str(), run.steps, run.steps - s.shorter,
             run.steps + s.longer, LevelCheck_SideText('-', s.shorter, limit, left_out).c_str(),
             LevelCheck_SideText('+', s.longer, limit, 0).c_str(),
             margin < need ? "  too tight" : "");
    }
    if (tightest >= 0) {
      const LevelCheck_Run& run = runs[tightest];
      printf("%s: tightest run: line %d, %s %d, %d step%s either way (%d runs)\n", fname, run.line,
             LevelCheck_KeysText(run.keys).c_str(), run.steps, tight_margin,
             tight_margin == 1 ? "" : "s", (int)runs.size());
    }
  }
  if (files == 0) return 2;
  return ok ? 0 : 1;
}

// -solve -record LEVEL POINT FILE: solves the segment, drives the real engine
// along the route, widens the runs and writes the recording if it completes.
// 0 when written, 1 when the solver or the pilot failed (it says where).
static int LevelCheck_SolveRecord(const LevelSolve_Limits& lim, const char* level_arg,
                                  const char* point_arg, const char* out) {
  if (strspn(level_arg, "0123456789") != strlen(level_arg) || !*level_arg ||
      strspn(point_arg, "0123456789") != strlen(point_arg) || !*point_arg) {
    return 2;
  }
  int level = atoi(level_arg), point = atoi(point_arg);
  std::string fname = LevelCheck_LevelFile(level_arg);
  LevelSolve_Model m;
  std::string why;
  if (LevelSolve_Load(fname.c_str(), point, &m, &why) != 1) {
    printf("levelcheck: %s: %s.\n", fname.c_str(), why.c_str());
    return 1;
  }
  LevelSolve_Findings f;
  f.best = LevelSolve_Solve(m, lim);
  f.states = f.best.states;
  f.seconds = f.best.seconds;
  std::string name = fname + " from S" + std::to_string(point);
  if (f.best.status != LevelSolve_Solved) {
    printf("%s", LevelSolve_Report(name.c_str(), m, f).c_str());
    return 1;
  }
  printf("%s: solved: %d push%s, %d moves; driving the game along it\n", name.c_str(),
         f.best.pushes, f.best.pushes == 1 ? "" : "es", f.best.moves);
  std::vector<LevelCheck_Run> runs;
  if (!LevelPilot_Drive(level, point, m, f.best, &runs, &why)) {
    printf("%s: the recording does not complete: %s\n", name.c_str(), why.c_str());
    return 1;
  }
  int tight = LevelCheck_Widen(level, point, &runs, LevelCheck_DefaultSeed, kHumanSlack);
  LevelCheck_Result r = LevelCheck_Play(level, point, runs, LevelCheck_DefaultSeed, 0);
  if (tight < 0 || !r.completed) {
    printf("%s: the widened recording does not complete: %s\n", name.c_str(),
           LevelCheck_Describe(out, r).c_str());
    return 1;
  }
  char comment[160];
  snprintf(comment, sizeof(comment),
           "level %d from save point %d, made by levelcheck -solve -record: %d pushes, %d moves",
           level, point, f.best.pushes, f.best.moves);
  if (!LevelCheck_WriteRecording(out, runs, comment)) return 1;
  printf("%s\n", LevelCheck_Describe(out, r).c_str());
  printf("%s: %zu runs, %d tighter than %d steps either way\n", out, runs.size(), tight,
         kHumanSlack);
  return 0;
}

// [-states N] [-time S] LEVEL [POINT]: solves the segment from POINT, or
// from every save point of the level; 0 when each was solved, 1 when one has
// no solution or the search stopped on a limit, 2 for a usage error.
static int LevelCheck_SolveCommand(int argc, char** argv) {
  LevelSolve_Limits lim;
  std::vector<const char*> rest;
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "-states") == 0 && i + 1 < argc && atol(argv[i + 1]) > 0) {
      lim.states = atol(argv[++i]);
    } else if (strcmp(argv[i], "-time") == 0 && i + 1 < argc && atof(argv[i + 1]) > 0) {
      lim.seconds = atof(argv[++i]);
    } else if (argv[i][0] == '-' && !(rest.empty() && strcmp(argv[i], "-record") == 0)) {
      return 2;
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!rest.empty() && strcmp(rest[0], "-record") == 0) {
    return rest.size() == 4 ? LevelCheck_SolveRecord(lim, rest[1], rest[2], rest[3]) : 2;
  }
  if (rest.empty() || rest.size() > 2) return 2;
  std::string fname = LevelCheck_LevelFile(rest[0]);
  std::vector<int> points;
  if (rest.size() == 2) {
    if (strspn(rest[1], "0123456789") != strlen(rest[1]) || !*rest[1]) return 2;
    points.push_back(atoi(rest[1]));
  } else {
    LevelSolve_Model m;
    std::string why;
    if (LevelSolve_Load(fname.c_str(), 1, &m, &why) == 0) {
      printf("levelcheck: %s: %s.\n", fname.c_str(), why.c_str());
      return 1;
    }
    for (int n = 0; n < 10; n++)
      if (m.point_cells[n] >= 0) points.push_back(n);
    if (points.empty()) {
      printf("levelcheck: %s: no save point to start from.\n", fname.c_str());
      return 1;
    }
  }
  int ok = 1;
  for (int point : points) {
    LevelSolve_Model m;
    std::string why;
    if (LevelSolve_Load(fname.c_str(), point, &m, &why) != 1) {
      printf("levelcheck: %s: %s.\n", fname.c_str(), why.c_str());
      ok = 0;
      continue;
    }
    LevelSolve_Findings f = LevelSolve_Analyse(m, lim, LevelSolve_AskAll);
    std::string name = fname + " from S" + std::to_string(point);
    printf("%s", LevelSolve_Report(name.c_str(), m, f).c_str());
    if (f.best.status != LevelSolve_Solved) ok = 0;
  }
  return ok ? 0 : 1;
}

static int LevelCheck_Usage();

static int LevelCheck_HelpCommand(int, char**) {
  printf(
      "levelcheck replays recorded input against the game's levels, without a window,\n"
      "and says whether each level was completed, after how many steps, and if not, why.\n"
      "A recording's name says where it starts: level_07_2.txt is level index 7 at save\n"
      "point 2. Levels come from \"data\" in the working directory, else from the\n"
      "installed game's data.\n\n");
  LevelCheck_Usage();
  return 0;
}

static int LevelCheck_VersionCommand(int, char**) {
  printf("levelcheck %s\n", GAME_VERSION);
  return 0;
}

// The text of the first comment line of a file ("" when it has none).
static std::string LevelCheck_FirstComment(const char* fname) {
  std::string text;
  if (FILE* f = fopen(fname, "r")) {
    char line[512];
    while (text.empty() && fgets(line, sizeof(line), f)) {
      const char* hash = strchr(line, '#');
      if (!hash) continue;
      text = hash + 1;
      text.erase(0, text.find_first_not_of(" "));
      text.erase(text.find_last_not_of("\r\n") + 1);
    }
    fclose(f);
  }
  return text;
}

// FILE...: rewrites each recording that completes with its runs widened to
// kHumanSlack steps either way where the level allows; 0 when every run of
// every file has it, 1 otherwise.
static int LevelCheck_WidenCommand(int argc, char** argv) {
  int ok = 1;
  for (int i = 0; i < argc; i++) {
    const char* fname = argv[i];
    int level = 0, point = 0;
    std::vector<LevelCheck_Run> runs;
    if (!LevelCheck_ParseName(fname, &level, &point) || !LevelCheck_ReadRecording(fname, &runs)) {
      ok = 0;
      continue;
    }
    std::vector<LevelCheck_Run> before = runs;
    int tight = LevelCheck_Widen(level, point, &runs, LevelCheck_DefaultSeed, kHumanSlack);
    if (tight < 0) {
      printf("%s: does not complete; left as it is\n", fname);
      ok = 0;
      continue;
    }
    int changed = runs.size() != before.size();
    for (size_t k = 0; k < runs.size() && !changed; k++) {
      changed = runs[k].steps != before[k].steps;
    }
    std::string comment = LevelCheck_FirstComment(fname);
    if (changed &&
        !LevelCheck_WriteRecording(fname, runs, comment.empty() ? "widened" : comment.c_str())) {
      ok = 0;
      continue;
    }
    printf("%s: %s, %zu runs (was %zu), %d still tighter than %d steps either way\n", fname,
           changed ? "rewritten" : "unchanged", runs.size(), before.size(), tight, kHumanSlack);
    if (tight) ok = 0;
  }
  return ok ? 0 : 1;
}

// A command chosen by its first argument; min_args counts what follows it.
// run gets those arguments and returns the exit status, 2 for a usage error.
struct LevelCheck_Command {
  const char* flag;
  int min_args;
  int (*run)(int argc, char** argv);
  const char* usage;
};

// clang-format off
static const LevelCheck_Command kCommands[] = {
    {"-lint",   1, LevelCheck_LintCommand,   "-lint [-Werror] [-Wall] data/level_NN.txt..."},
    {"-slack",  1, LevelCheck_SlackCommand,  "-slack [-window N] level_NN_P.txt..."},
    {"-map",      3, LevelCheck_MapLitCommand,  "-map LEVEL POINT picture.png"},
    {"-map-full", 3, LevelCheck_MapFullCommand, "-map-full LEVEL POINT picture.png"},
    {"-widen",  1, LevelCheck_WidenCommand,  "-widen level_NN_P.txt..."},
    {"-record", 3, LevelCheck_RecordCommand, "-record LEVEL POINT level_NN_P.txt"},
    {"-shot",   3, LevelCheck_ShotCommand,   "-shot LEVEL POINT picture.bmp"},
    {"-solve",  1, LevelCheck_SolveCommand,  "-solve [-states N] [-time S] LEVEL [POINT]\n"
                "       levelcheck -solve -record LEVEL POINT level_NN_P.txt"},
    {"--help",    0, LevelCheck_HelpCommand,    "--help | --version"},
    {"--version", 0, LevelCheck_VersionCommand, nullptr},
};
// clang-format on

static int LevelCheck_Usage() {
  printf("usage: levelcheck [-seed N] [-trace] level_NN_P.txt...\n");
  for (const LevelCheck_Command& c : kCommands)
    if (c.usage) printf("       levelcheck %s\n", c.usage);
  return 2;
}

int main(int argc, char** argv) {
#ifdef GAME_DATA_DIR
  Paths_FindData(GAME_DATA_DIR, GAME_DATA_ENV);  // the installed levels, away from a data folder
#endif
  int status = -1;
  for (const LevelCheck_Command& c : kCommands) {
    if (argc >= 2 && strcmp(argv[1], c.flag) == 0) {
      status = argc - 2 >= c.min_args ? c.run(argc - 2, argv + 2) : 2;
      break;
    }
  }
  if (status < 0) status = LevelCheck_ReplayCommand(argc - 1, argv + 1);
  return status == 2 ? LevelCheck_Usage() : status;
}
