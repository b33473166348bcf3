// levelcheck's replay: recordings read and written, a level played from them
// headless with a simulated clock and fixed seed, and the outcome described.
// Depends on: engine/GameLib, game/GameEnts, game/GameMap, game/main (progress),
// platform/Input, platform/Time.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tools/levelcheck.h"

#include "engine/GameLib.h"
#include "engine/Random.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "game/Rewind.h"
#include "game/main.h"
#include "game/main_progress.h"
#include "platform/Input.h"
#include "platform/Time.h"

// A run's keys are a bit set, bit k for InputKey k; each key's letter is Input's.
static_assert(InputKey_Max < 31, "a run's keys are the bits of an int");

// ---------------------------------------------------------------- recordings

// Parses one key word ("UR", "."); the InputKey bits, or -1 for an unknown letter.
static int LevelCheck_ParseKeys(const char* word) {
  if (strcmp(word, ".") == 0) return 0;
  int keys = 0;
  for (const char* p = word; *p; p++) {
    int k = Input_KeyOfLetter(*p);
    if (k < 0) return -1;
    keys |= 1 << k;
  }
  return keys;
}

// Reads a recording. 1 on success; 0 with a line printed naming the file and
// the line that is wrong.
int LevelCheck_ReadRecording(const char* fname, std::vector<LevelCheck_Run>* runs) {
  runs->clear();
  FILE* f = fopen(fname, "r");
  if (!f) {
    printf("levelcheck: %s: cannot be opened (%s).\n", fname, strerror(errno));
    return 0;
  }
  char line[512];
  int lineno = 0;
  int ok = 1;
  while (fgets(line, sizeof(line), f)) {
    lineno++;
    char* hash = strchr(line, '#');
    if (hash) *hash = 0;
    char word[64];
    char extra[8];
    long steps = 0;
    int n = sscanf(line, "%63s %ld %7s", word, &steps, extra);
    if (n <= 0) continue;  // blank or comment only
    int keys = n >= 2 ? LevelCheck_ParseKeys(word) : -1;
    if (n != 2 || keys < 0 || steps <= 0 || steps > 1000000) {
      std::string letters;
      for (int k = 0; k < InputKey_Max; k++) (letters += Input_KeyLetter((InputKey)k)) += ' ';
      printf("levelcheck: %s:%d: expected keys (%sor .) and a step count > 0.\n", fname, lineno,
             letters.c_str());
      ok = 0;
      break;
    }
    runs->push_back({keys, (int)steps, lineno});
  }
  fclose(f);
  return ok;
}

std::string LevelCheck_KeysText(int keys) {
  std::string word;
  for (int k = 0; k < InputKey_Max; k++) {
    if (keys & (1 << k)) word += Input_KeyLetter((InputKey)k);
  }
  return word.empty() ? "." : word;
}

// Writes runs in the recording format. 1 on success, 0 (line printed) on failure.
int LevelCheck_WriteRecording(const char* fname, const std::vector<LevelCheck_Run>& runs,
                              const char* comment) {
  FILE* f = fopen(fname, "w");
  if (!f) {
    printf("levelcheck: %s: cannot be written.\n", fname);
    return 0;
  }
  int ok = fprintf(f, "# %s\n", comment) > 0;
  for (const LevelCheck_Run& r : runs) {
    if (fprintf(f, "%s %d\n", LevelCheck_KeysText(r.keys).c_str(), r.steps) < 0) ok = 0;
  }
  if (fclose(f) != 0) ok = 0;
  if (!ok) printf("levelcheck: %s: writing failed.\n", fname);
  return ok;
}

// Level index and save point from a name ending in level_NN_P.txt; 1 if it matched.
int LevelCheck_ParseName(const char* fname, int* level, int* point) {
  const char* base = strrchr(fname, '/');
  base = base ? base + 1 : fname;
  char tail[8] = "";
  if (sscanf(base, "level_%d_%d%7s", level, point, tail) != 3) return 0;
  return strcmp(tail, ".txt") == 0;
}

// ---------------------------------------------------------------- the world

static long long _sim_time = 0;  // microseconds, advanced one step at a time
static long long LevelCheck_Clock() {
  return _sim_time;
}

static const char* _death_cause = nullptr;
static float _death_pos[2];

// Remembers what killed the player: the callback that turned play into death.
static void LevelCheck_NoteDeath(const char* cause, int before, Entity* player) {
  if (before == GameLevelReset_Playing && game_level_reset == GameLevelReset_Died &&
      !_death_cause) {
    _death_cause = cause;
    _death_pos[0] = player->pos[0];
    _death_pos[1] = player->pos[1];
  }
}

static void LevelCheck_PitOverlap(Entity* e1, Entity* e2) {
  int before = game_level_reset;
  hole_spiked_overlap(e1, e2);
  LevelCheck_NoteDeath("pit", before, e2);
}

static void LevelCheck_LavaOverlap(Entity* e1, Entity* e2) {
  int before = game_level_reset;
  hole_lava_overlap(e1, e2);
  LevelCheck_NoteDeath("lava", before, e2);
}

static int LevelCheck_ArrowCollision(Entity* e1, Entity* e2, float t, float* n) {
  int before = game_level_reset;
  int rc = arrow_collision(e1, e2, t, n);
  LevelCheck_NoteDeath("arrow", before, e2);
  return rc;
}

// Builds the catalogue once, without a window: every picture and sound handle
// is then whatever loading gave (images get no texture), which the world step
// never looks at. The killing callbacks are wrapped to learn the cause of death.
void LevelCheck_Init() {
  static int done = 0;
  if (done) return;
  done = 1;
  Time_SetSource(LevelCheck_Clock);
  GameEnts_Init();
  int size[2] = {640, 480};
  GameLib_SetSize(size);
  ent_hole_spiked->overlap = LevelCheck_PitOverlap;
  ent_hole_lava->overlap = LevelCheck_LavaOverlap;
  Entity* arrows[4] = {ent_arrow_up, ent_arrow_down, ent_arrow_left, ent_arrow_right};
  for (Entity* a : arrows) a->collision = LevelCheck_ArrowCollision;
}

static Entity* LevelCheck_FindPlayer() {
  for (int i = 0; i < GameLib_NumEntities(); i++) {
    Entity* e = GameLib_GetEntity(i);
    if (e && e->type == Ent_Player && GameLib_EntityState(i) == EntitySlot_Listed) return e;
  }
  return nullptr;
}

static void LevelCheck_Hash(unsigned long long* h, const void* data, size_t n) {
  const unsigned char* p = (const unsigned char*)data;
  for (size_t i = 0; i < n; i++) {
    *h ^= p[i];
    *h *= 1099511628211ULL;
  }
}

static std::vector<unsigned long long>* _step_digests = nullptr;

void LevelCheck_SetStepDigests(std::vector<unsigned long long>* out) {
  _step_digests = out;
}

static void (*_step_watch)() = nullptr;

void LevelCheck_SetStepWatch(void (*watch)()) {
  _step_watch = watch;
}

// FNV-1a over every listed entity's kind, body, flags, light and counter, in
// list order, and over the progress variables and the camera.
unsigned long long LevelCheck_Digest() {
  unsigned long long h = 14695981039346656037ULL;
  for (int i = 0; i < GameLib_NumEntities(); i++) {
    Entity* e = GameLib_GetEntity(i);
    if (!e || GameLib_EntityState(i) != EntitySlot_Listed) continue;
    LevelCheck_Hash(&h, &e->type, sizeof(e->type));
    LevelCheck_Hash(&h, e->pos, sizeof(e->pos));
    LevelCheck_Hash(&h, e->vel, sizeof(e->vel));
    LevelCheck_Hash(&h, &e->flags, sizeof(e->flags));
    LevelCheck_Hash(&h, e->light, sizeof(e->light));
    LevelCheck_Hash(&h, &e->A, sizeof(e->A));
  }
  int progress[3] = {game_level, game_level_point, game_level_reset};
  LevelCheck_Hash(&h, progress, sizeof(progress));
  int cam[2];
  GameLib_GetPos(cam);
  LevelCheck_Hash(&h, cam, sizeof(cam));
  return h;
}

static int _down[InputKey_Max];  // what the next step holds

int LevelCheck_Start(int level, int point, unsigned seed, LevelCheck_Result* r) {
  LevelCheck_Init();
  *r = {};
  _death_cause = nullptr;
  _sim_time = 0;
  GameLib_SetWorldClock(0);  // what an earlier play went back in time by is forgotten
  game_level = level;
  game_level_point = point;
  game_level_reset = GameLevelReset_Playing;
  int origin[2] = {0, 0};
  GameLib_SetPos(origin);
  Random_Seed(seed);

  // A recording made from a save point the level lacks cannot be replayed from
  // the one the game would fall back to.
  int has_point = GameMap_HasSavePoint(level, point);
  if (!GameMap_CreateLevel(level, point)) return 0;
  r->built = 1;
  Entity* player = has_point == 1 ? LevelCheck_FindPlayer() : nullptr;
  r->has_player = player != nullptr;
  if (player) {
    r->player_x = player->pos[0];
    r->player_y = player->pos[1];
  }
  for (int& d : _down) d = 0;
  Input_SetFeed(_down);
  return r->has_player;
}

// One world step as the game plays it: the step, then the restart key.
static int LevelCheck_WorldStep() {
  GameLib_ProcLoop();
  Main_Restart();  // what the game's post-process does while playing
  return 1;
}

void LevelCheck_Step(int keys, LevelCheck_Result* r) {
  for (int key = 0; key < InputKey_Max; key++) _down[key] = (keys >> key) & 1;
  _sim_time += 1000000 / 60;
  Input_Frame();
  // Forward, or back while the rewind key is held, as the game's loop does.
  Rewind_Frame(LevelCheck_WorldStep);
  if (game_level_reset == GameLevelReset_Playing) _death_cause = nullptr;  // rewound past it
  r->steps++;
  if (_step_digests) _step_digests->push_back(LevelCheck_Digest());
  if (_step_watch) _step_watch();
  if (Entity* player = LevelCheck_FindPlayer()) {
    r->player_x = player->pos[0];
    r->player_y = player->pos[1];
  }
}

void LevelCheck_Finish(LevelCheck_Result* r) {
  Input_SetFeed(nullptr);
  r->reset = game_level_reset;
  r->completed = game_level_reset == GameLevelReset_LevelComplete ||
                 game_level_reset == GameLevelReset_GameFinished;
  if (_death_cause) {
    snprintf(r->cause, sizeof(r->cause), "%s", _death_cause);
    r->death_x = _death_pos[0];
    r->death_y = _death_pos[1];
  }
  r->digest = LevelCheck_Digest();
}

Entity* LevelCheck_Player() {
  return LevelCheck_FindPlayer();
}

// Builds level `level` at save point `point` and plays `runs` until the level
// is completed, the player dies or the input runs out. trace: print the player
// every step. The result says which; it never fails short of a crash.
LevelCheck_Result LevelCheck_Play(int level, int point, const std::vector<LevelCheck_Run>& runs,
                                  unsigned seed, int trace) {
  LevelCheck_Result r;
  int playing = LevelCheck_Start(level, point, seed, &r);
  for (const LevelCheck_Run& run : runs) r.input_steps += run.steps;
  if (!r.built) return r;
  // Play stops at a completion, and at a death unless a run from here on
  // rewinds: the world then steps on, as the game's does, until it does.
  size_t last_rewind = 0;
  for (size_t k = 0; k < runs.size(); k++) {
    if (runs[k].keys & (1 << InputKey_Rewind)) last_rewind = k + 1;
  }
  auto goes_on = [last_rewind](size_t k) {
    return game_level_reset == GameLevelReset_Playing ||
           (game_level_reset == GameLevelReset_Died && k < last_rewind);
  };
  for (size_t k = 0; k < runs.size() && playing && goes_on(k); k++) {
    for (int s = 0; s < runs[k].steps && goes_on(k); s++) {
      LevelCheck_Step(runs[k].keys, &r);
      if (trace) {
        Entity* player = LevelCheck_FindPlayer();
        printf("step %5d keys %02x player (%7.2f, %7.2f) vel (%5.2f, %5.2f) point %d reset %d",
               r.steps, runs[k].keys, r.player_x, r.player_y, player ? player->vel[0] : 0.0f,
               player ? player->vel[1] : 0.0f, game_level_point, game_level_reset);
        // A step spent going back shows the step the world went back to.
        if (Rewind_Going()) printf(" rewound to %d", Rewind_Step());
        printf("\n");
      }
    }
  }
  LevelCheck_Finish(&r);
  return r;
}

// One line describing the result, for people and for the tests' messages.
std::string LevelCheck_Describe(const char* name, const LevelCheck_Result& r) {
  char buf[256];
  if (!r.built) {
    snprintf(buf, sizeof(buf), "%s: FAILED: the level file cannot be opened", name);
  } else if (!r.has_player) {
    snprintf(buf, sizeof(buf), "%s: FAILED: the level has no save point for the player", name);
  } else if (r.completed) {
    snprintf(buf, sizeof(buf), "%s: completed%s after %d steps (%.1f s)", name,
             r.reset == GameLevelReset_GameFinished ? ", game finished," : "", r.steps,
             r.steps / 60.0);
  } else if (r.reset == GameLevelReset_Died) {
    snprintf(buf, sizeof(buf),
             "%s: FAILED: the player died by %s at (%.0f, %.0f), cell (%d, %d), after %d steps",
             name, r.cause[0] ? r.cause : "something unknown", r.death_x, r.death_y,
             (int)(r.death_x / 32), (int)(r.death_y / 32), r.steps);
  } else {
    snprintf(buf, sizeof(buf),
             "%s: FAILED: the input ran out after %d steps, player at (%.0f, %.0f), cell (%d, %d)",
             name, r.steps, r.player_x, r.player_y, (int)(r.player_x / 32), (int)(r.player_y / 32));
  }
  return buf;
}

// Checks one recording file named level_NN_P.txt; 1 if it completes the level.
int LevelCheck_CheckFile(const char* fname, unsigned seed, int trace, LevelCheck_Result* out) {
  int level = 0, point = 0;
  if (!LevelCheck_ParseName(fname, &level, &point)) {
    printf("levelcheck: %s: the name must be level_NN_P.txt (level index, save point).\n", fname);
    return 0;
  }
  std::vector<LevelCheck_Run> runs;
  if (!LevelCheck_ReadRecording(fname, &runs)) return 0;
  LevelCheck_Result r = LevelCheck_Play(level, point, runs, seed, trace);
  if (out) *out = r;
  printf("%s\n", LevelCheck_Describe(fname, r).c_str());
  return r.completed;
}

// ---------------------------------------------------------------- slack

// The slack of run k alone, the rest of the recording as given.
static LevelCheck_Slack LevelCheck_RunSlack(int level, int point,
                                            const std::vector<LevelCheck_Run>& runs, size_t k,
                                            unsigned seed, int limit) {
  LevelCheck_Slack s = {(int)k, 0, 0, limit};
  for (int sign = -1; sign <= 1; sign += 2) {
    int* side = sign < 0 ? &s.shorter : &s.longer;
    for (int d = 1; d <= limit; d++) {
      int steps = runs[k].steps + sign * d;
      if (steps < 0) break;
      // A run of no steps is the recording without it.
      std::vector<LevelCheck_Run> tried = runs;
      if (steps == 0) {
        tried.erase(tried.begin() + k);
      } else {
        tried[k].steps = steps;
      }
      if (!LevelCheck_Play(level, point, tried, seed, 0).completed) break;
      *side = d;
    }
  }
  return s;
}

std::vector<LevelCheck_Slack> LevelCheck_SlackOf(int level, int point,
                                                 const std::vector<LevelCheck_Run>& runs,
                                                 unsigned seed, int limit) {
  std::vector<LevelCheck_Slack> out;
  if (!LevelCheck_Play(level, point, runs, seed, 0).completed) return out;
  for (size_t k = 0; k < runs.size(); k++) {
    out.push_back(LevelCheck_RunSlack(level, point, runs, k, seed, limit));
  }
  return out;
}

int LevelCheck_SlackMargin(const LevelCheck_Slack& s, int steps) {
  if (s.shorter == steps) return s.longer;  // left out, it may only be longer
  return s.shorter < s.longer ? s.shorter : s.longer;
}

// How many runs are tighter than `need` steps either way.
static int LevelCheck_TightRuns(int level, int point, const std::vector<LevelCheck_Run>& runs,
                                unsigned seed, int need) {
  int tight = 0;
  for (size_t k = 0; k < runs.size(); k++) {
    LevelCheck_Slack s = LevelCheck_RunSlack(level, point, runs, k, seed, need);
    tight += LevelCheck_SlackMargin(s, runs[k].steps) < need;
  }
  return tight;
}

int LevelCheck_Widen(int level, int point, std::vector<LevelCheck_Run>* runs, unsigned seed,
                     int need) {
  LevelCheck_Result r = LevelCheck_Play(level, point, *runs, seed, 0);
  if (runs->empty() || !r.completed) return -1;
  // Play stops at the exit, so spare steps at the end change nothing played,
  // but let every earlier run end a little early or late.
  const int spare = 30;
  if (r.input_steps - r.steps < spare) runs->back().steps += spare - (r.input_steps - r.steps);
  const int limit = 3 * need;
  // Moving one run changes the windows of the others, so each pass is kept
  // only if it leaves fewer tight runs than the best so far.
  std::vector<LevelCheck_Run> best = *runs;
  int best_tight = LevelCheck_TightRuns(level, point, best, seed, need);
  for (int pass = 0; pass < 6 && best_tight > 0; pass++) {
    int changed = 0;
    for (size_t k = 0; k < runs->size(); k++) {
      LevelCheck_Run& run = (*runs)[k];
      LevelCheck_Slack s = LevelCheck_RunSlack(level, point, *runs, k, seed, limit);
      if (LevelCheck_SlackMargin(s, run.steps) >= need) continue;
      // The middle of the window; a run that may be left out needs room only
      // to be longer, and goes when even one step leaves too little.
      int lo = run.steps - s.shorter, hi = run.steps + s.longer;
      int mid = lo == 0 ? hi - need : (lo + hi) / 2;
      if (mid <= 0 && lo == 0) {
        runs->erase(runs->begin() + k);
        k--;
        changed = 1;
      } else if (mid > 0 && mid != run.steps) {
        run.steps = mid;
        changed = 1;
      }
    }
    if (!changed) break;
    int tight = LevelCheck_TightRuns(level, point, *runs, seed, need);
    if (tight < best_tight) {
      best = *runs;
      best_tight = tight;
    }
  }
  *runs = best;
  return best_tight;
}
