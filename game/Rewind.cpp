// Going back in time: the steps played forward since the last build, and the
// replays that take the world back to any of them. See Rewind.h.
// Depends on: History, GameLib, Input, the progress variables.
#include "game/Rewind.h"

#include <deque>

#include "engine/GameLib.h"
#include "engine/History.h"
#include "game/main_progress.h"
#include "platform/Input.h"

// What a step was played with: every key's state, the direction the player's
// behaviour read, and the clock the behaviours went by.
struct Rewind_Input {
  unsigned int keys;  // two bits per key, an InputKeyStatus each
  float dir[2];
  long long clock;
};

// _log[i] played step _log_first + i; from the oldest snapshot's step on.
static std::deque<Rewind_Input> _log;
static int _log_first = 0;
static int _step = 0;        // the step the world stands at
static int _builds = -1;     // GameLib_Builds() when the past began
static int _death_step = 0;  // first step after which the player was dead; 0: none
static int _held = 0;        // steps the rewind key has been held
static int _going = 0, _at_oldest = 0;

// Starts the past at the world as it is: step 0, played at `clock`.
static void Rewind_Begin(long long clock) {
  _builds = GameLib_Builds();
  _log.clear();
  _log.push_back({0, {0, 0}, clock});
  _log_first = 0;
  _step = 0;
  _death_step = 0;
  History_Reset();
}

void Rewind_Reset() {
  // Built between steps: as if by a step just before the coming one.
  Rewind_Begin(GameLib_WorldClock() - 1000000 / 60);
}

int Rewind_Going() {
  return _going;
}

int Rewind_AtOldest() {
  return _at_oldest;
}

int Rewind_Step() {
  return _step;
}

size_t Rewind_Bytes() {
  return _log.size() * sizeof(Rewind_Input);
}

int Rewind_Oldest() {
  int oldest = History_Oldest();
  return oldest < 0 ? _step : oldest;
}

static unsigned int Rewind_ReadKeys() {
  unsigned int keys = 0;
  for (int k = 0; k < InputKey_Max; k++) keys |= (unsigned int)Input_GetKey((InputKey)k) << (2 * k);
  return keys;
}

// Gives every key the state it had: released, just pressed, or held.
static void Rewind_SetKeys(unsigned int keys) {
  for (int k = 0; k < InputKey_Max; k++) {
    InputKeyStatus s = (InputKeyStatus)((keys >> (2 * k)) & 3);
    Input_SetKey((InputKey)k, 0);
    if (s != InputKey_Released) Input_SetKey((InputKey)k, 1);
    if (s == InputKey_Holded) Input_SetKey((InputKey)k, 1);
  }
}

// Plays one step forward and remembers what it was played with.
static int Rewind_Forward(int (*step)()) {
  Rewind_Input in;
  in.keys = Rewind_ReadKeys();
  Input_GetDir(in.dir);
  int before = game_level_reset;
  int rc = step();
  if (GameLib_Builds() != _builds) {
    Rewind_Begin(GameLib_StepClock());  // built anew within the step: the past starts here
    return rc;
  }
  in.clock = GameLib_StepClock();
  // Play goes on from here: what lay after this step is no longer the future.
  while (!_log.empty() && _log_first + (int)_log.size() - 1 > _step) _log.pop_back();
  if (_death_step > _step) _death_step = 0;
  _step++;
  _log.push_back(in);
  if (before == GameLevelReset_Playing && game_level_reset == GameLevelReset_Died) {
    _death_step = _step;
  }
  History_Stepped(_step);
  // Steps before the oldest snapshot cannot be replayed any more.
  while (_log.size() > 1 && _log_first < History_Oldest()) {
    _log.pop_front();
    _log_first++;
  }
  return rc;
}

// While going back, snapshots every kPassEvery steps are made ahead of the
// step shown, down to kAhead steps below it and at most kAheadSteps replayed
// steps per step back: each step back then replays a few steps only.
constexpr int kPassEvery = 8;
constexpr int kAhead = 64;
constexpr int kAheadSteps = 16;

// The world stands at step `from`: replays the remembered steps up to `to`,
// leaving snapshots for going back at every multiple of kPassEvery.
static void Rewind_Replay(int from, int to, int (*step)()) {
  for (int t = from + 1; t <= to; t++) {
    const Rewind_Input& in = _log[t - _log_first];
    Rewind_SetKeys(in.keys);
    Input_SetFeedDir(in.dir);
    GameLib_SetStepClock(in.clock);
    step();
    if (t % kPassEvery == 0 && t < to) History_Pass(t);
  }
}

// Takes the world back to step `target` (not before the oldest snapshot).
static void Rewind_To(int target, int (*step)()) {
  unsigned int live = Rewind_ReadKeys();
  GameLib_SetSilent(1);
  int budget = kAheadSteps;
  int lowest = Rewind_Oldest();
  for (int g = (target - 1) / kPassEvery * kPassEvery;
       g > target - kAhead && g > lowest && budget > 0; g -= kPassEvery) {
    int from = History_Nearest(g);
    if (from == g) continue;
    int to = from + budget < g ? from + budget : g;
    History_Restore(from);
    Rewind_Replay(from, to, step);
    History_Pass(to);
    budget -= to - from;
  }
  int from = History_Restore(target);
  if (from >= 0) {
    Rewind_Replay(from, target, step);
    _step = target;
  }
  History_Passed(target);
  Input_SetFeedDir(nullptr);
  GameLib_SetSilent(0);
  // The keyboard's states go on from what is really held, not what was replayed.
  Rewind_SetKeys(live);
}

int Rewind_Frame(int (*step)()) {
  if (GameLib_Builds() != _builds) Rewind_Reset();
  if (Input_GetKey(InputKey_Rewind) == InputKey_Released) {
    _held = 0;
    _going = _at_oldest = 0;
    return Rewind_Forward(step);
  }
  _going = 1;
  int oldest = Rewind_Oldest();
  int target;
  if (game_level_reset == GameLevelReset_Died && _death_step > 0) {
    // From a death, straight back to the last step alive; the pace starts after.
    target = _death_step - 1;
  } else {
    _held++;
    target = _step - (_held > Rewind_SlowSteps ? Rewind_FastSpeed : 1);
  }
  if (target < oldest) target = oldest;
  _at_oldest = target == _step && _step == oldest;
  if (target != _step) Rewind_To(target, step);
  // The world's time goes on from the step shown, whatever time going back took.
  GameLib_SetWorldClock(_log[_step - _log_first].clock);
  return 1;
}
