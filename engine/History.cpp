// The world's past: snapshots of the whole world every History_Interval steps.
// Each snapshot holds the list of slots (pointer, state, record), the pool, the
// camera, the random state and the game's kept bytes. A record is shared with
// the snapshot before when its bytes did not change, so still things (floors,
// walls) cost a pointer per snapshot, not a record.
// Depends on: GameLib, Entity, Random.
#include "engine/History.h"

#include <string.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "engine/GameLib.h"
#include "engine/Random.h"
#include "physics/Entity.h"

// A record's bytes as saved, shared by every snapshot in which they held.
struct History_Version {
  int refs;
  Entity rec;
};

struct History_Snap {
  int step = 0;
  int passing = 0;  // 1: taken while going back, dropped once play goes forward
  std::vector<Entity*> ents;
  std::vector<int> states;  // empty while every slot is listed, as between steps
  std::vector<History_Version*> recs;
  std::shared_ptr<const std::vector<Entity*>> free_list;
  int n_handed = 0;
  int locked = 0, pending = 0;
  int cam[2] = {0, 0};
  RandomState random = {};
  std::vector<unsigned char> kept;
};

struct History_Block {
  void* p;
  int size;
};

// Never destroyed: the versions its snapshots hold stay reachable to the end.
static std::deque<History_Snap>& _snaps = *new std::deque<History_Snap>;
static History_Block _blocks[16];
static int _n_blocks = 0;
static int _kept_size = 0;
static size_t _n_versions = 0;  // versions alive
static size_t _slot_bytes = 0;  // slot tables and kept bytes of every snapshot
static size_t _free_bytes = 0;  // free lists, each counted once however shared
static int _n_passing = 0;      // snapshots taken while going back
static int _min_steps = History_MinSteps;
static size_t _budget = History_Budget, _ceiling = History_Ceiling;

void History_SetLimits(int min_steps, size_t budget, size_t ceiling) {
  _min_steps = min_steps > 0 ? min_steps : History_MinSteps;
  _budget = budget > 0 ? budget : History_Budget;
  _ceiling = ceiling > 0 ? ceiling : History_Ceiling;
}

void History_Keep(void* p, int size) {
  for (int b = 0; b < _n_blocks; b++) {
    if (_blocks[b].p == p) return;  // kept already
  }
  if (_n_blocks >= 16 || size <= 0) return;
  _blocks[_n_blocks++] = {p, size};
  _kept_size += size;
}

static size_t History_SnapBytes(const History_Snap& s) {
  return s.ents.size() * (sizeof(Entity*) + sizeof(History_Version*)) +
         s.states.size() * sizeof(int) + s.kept.size() + sizeof(History_Snap);
}

static void History_Release(History_Version* v) {
  if (--v->refs == 0) {
    delete v;
    _n_versions--;
  }
}

static void History_Drop(History_Snap& s) {
  _n_passing -= s.passing;
  for (History_Version* v : s.recs) {
    if (v) History_Release(v);
  }
  _slot_bytes -= History_SnapBytes(s);
  if (s.free_list && s.free_list.use_count() == 1) {
    _free_bytes -= s.free_list->size() * sizeof(Entity*);
  }
  s.free_list.reset();
}

// The version of e's record in `prev` when its bytes still hold, else null.
// The list keeps its order from one snapshot to the next but for what was
// added, removed or sorted anew, so prev is walked along with the list.
static History_Version* History_Match(const History_Snap* prev, size_t* cursor, Entity* e) {
  if (!prev) return nullptr;
  size_t end = std::min(prev->ents.size(), *cursor + 8);
  for (size_t j = *cursor; j < end; j++) {
    if (prev->ents[j] != e) continue;
    *cursor = j + 1;
    History_Version* v = prev->recs[j];
    return v && memcmp(&v->rec, e, sizeof(Entity)) == 0 ? v : nullptr;
  }
  return nullptr;
}

// The first snapshot after step `step`.
static std::deque<History_Snap>::iterator History_After(int step) {
  return std::upper_bound(_snaps.begin(), _snaps.end(), step,
                          [](int k, const History_Snap& s) { return k < s.step; });
}

static void History_Take(int step, int passing) {
  auto at = History_After(step);
  const History_Snap* prev = at == _snaps.begin() ? nullptr : &*(at - 1);
  History_Snap s;
  s.step = step;
  s.passing = passing;
  Entity* const* list;
  const int* states;
  int n;
  GameLib_ReadList(&list, &states, &n);
  s.ents.assign(list, list + n);
  s.recs.resize(n);
  for (int i = 0; i < n; i++) {
    if (states[i] != EntitySlot_Listed) {
      s.states.assign(states, states + n);
      break;
    }
  }
  size_t cursor = 0;
  for (int i = 0; i < n; i++) {
    Entity* e = list[i];
    if (!e) {
      s.recs[i] = nullptr;
      continue;
    }
    History_Version* v = History_Match(prev, &cursor, e);
    if (!v) {
      v = new History_Version;
      v->refs = 0;
      memcpy(&v->rec, e, sizeof(Entity));
      _n_versions++;
    }
    v->refs++;
    s.recs[i] = v;
  }

  std::vector<Entity*> free_list(Entity_FreeCount());
  Entity_GetPool(free_list.data(), &s.n_handed);
  if (prev && prev->free_list && *prev->free_list == free_list) {
    s.free_list = prev->free_list;
  } else {
    _free_bytes += free_list.size() * sizeof(Entity*);
    s.free_list = std::make_shared<const std::vector<Entity*>>(std::move(free_list));
  }
  GameLib_GetListState(&s.locked, &s.pending);
  GameLib_GetPos(s.cam);
  Random_GetState(&s.random);
  s.kept.resize(_kept_size);
  for (int b = 0, at = 0; b < _n_blocks; at += _blocks[b].size, b++) {
    memcpy(s.kept.data() + at, _blocks[b].p, _blocks[b].size);
  }
  _slot_bytes += History_SnapBytes(s);
  _n_passing += passing;
  _snaps.insert(at, std::move(s));
}

void History_Reset() {
  while (!_snaps.empty()) {
    History_Drop(_snaps.back());
    _snaps.pop_back();
  }
  History_Take(0, 0);
}

// Drops the snapshots after step `above` taken while going back (all of them
// with passing_only 0).
static void History_DropAfter(int above, int passing_only) {
  for (auto it = History_After(above); it != _snaps.end();) {
    if (passing_only && !it->passing) {
      ++it;
      continue;
    }
    History_Drop(*it);
    it = _snaps.erase(it);
  }
}

void History_Stepped(int step) {
  History_DropAfter(step - 1, 0);
  // Going back left some (looked for only then: there may be hundreds of snapshots).
  for (auto it = _snaps.begin(); _n_passing > 0 && it != _snaps.end();) {
    if (it->passing) {
      History_Drop(*it);
      it = _snaps.erase(it);
    } else {
      ++it;
    }
  }
  if (step % History_Interval != 0) return;
  History_Take(step, 0);
  // The oldest may go only while what stays still reaches back far enough.
  while (_snaps.size() > 1) {
    size_t bytes = History_Bytes();
    int span = _snaps.back().step - _snaps[1].step;
    if (bytes <= _ceiling && !(bytes > _budget && span >= _min_steps)) break;
    History_Drop(_snaps.front());
    _snaps.pop_front();
  }
}

void History_Pass(int step) {
  auto at = History_After(step);
  if (at != _snaps.begin() && (at - 1)->step == step) return;  // one is there already
  History_Take(step, 1);
}

void History_Passed(int step) {
  History_DropAfter(step, 1);
}

int History_Nearest(int k) {
  auto at = History_After(k);
  return at == _snaps.begin() ? (_snaps.empty() ? -1 : _snaps.front().step) : (at - 1)->step;
}

int History_Restore(int k) {
  if (_snaps.empty()) return -1;
  auto at = History_After(k);
  const History_Snap& s = at == _snaps.begin() ? _snaps.front() : *(at - 1);
  for (size_t i = 0; i < s.ents.size(); i++) {
    if (s.ents[i]) memcpy(s.ents[i], &s.recs[i]->rec, sizeof(Entity));
  }
  Entity_SetPool(s.free_list->data(), (int)s.free_list->size(), s.n_handed);
  static std::vector<int> listed;
  const int* states = s.states.data();
  if (s.states.empty()) {
    listed.assign(s.ents.size(), EntitySlot_Listed);
    states = listed.data();
  }
  GameLib_ReplaceList(s.ents.data(), states, (int)s.ents.size(), s.locked, s.pending);
  int cam[2] = {s.cam[0], s.cam[1]};
  GameLib_SetPos(cam);
  Random_SetState(&s.random);
  for (int b = 0, at2 = 0; b < _n_blocks; at2 += _blocks[b].size, b++) {
    memcpy(_blocks[b].p, s.kept.data() + at2, _blocks[b].size);
  }
  return s.step;
}

int History_Oldest() {
  return _snaps.empty() ? -1 : _snaps.front().step;
}

int History_Newest() {
  return _snaps.empty() ? -1 : _snaps.back().step;
}

size_t History_Bytes() {
  return _slot_bytes + _free_bytes + _n_versions * sizeof(History_Version);
}
