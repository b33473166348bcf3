// The player's record across levels: finished levels, best times, the clock
// of the game in progress; read from and written to a text file of its own.
// Depends on: Sys for replacing the file whole.
//
// The file, one fact a line, '#' starting a comment:
//   finished <level index> <best time in steps, 0 for none>
//   run <level index> <steps so far, -1 when not timed>
// Unknown words are skipped silently, so that a later game's lines survive a
// visit by this one only as far as it knows them.
#include "game/Records.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/Sys.h"

// ---------------------------------------------------------------- state

static unsigned char _finished[Records_MaxLevels];
static int _best[Records_MaxLevels];  // steps; 0 for none
static int _run_level = -1;           // -1: no clock kept
static int _run_steps = -1;

// Largest file read; a record of every level takes about 25 kB.
constexpr long kMaxFileBytes = 1 << 20;

// ---------------------------------------------------------------- helpers

static int Records_InRange(int level) {
  return level >= 0 && level < Records_MaxLevels;
}

// Reads a whole decimal number in [lo, hi] from *p, skipping blanks before it.
// 1 with *v set and *p past it; 0 when there is none or it is out of range.
static int Records_Number(const char** p, long lo, long hi, int* v) {
  const char* s = *p;
  while (*s == ' ' || *s == '\t') s++;
  if (!(*s == '-' || (*s >= '0' && *s <= '9'))) return 0;
  char* end = nullptr;
  long n = strtol(s, &end, 10);
  if (end == s || n < lo || n > hi) return 0;
  if (*end && *end != ' ' && *end != '\t') return 0;
  *v = (int)n;
  *p = end;
  return 1;
}

static int Records_OnlyBlanks(const char* s) {
  while (*s == ' ' || *s == '\t') s++;
  return *s == 0;
}

// One line without its end; 1 when understood or unknown, 0 when damaged.
static int Records_ParseLine(const char* line) {
  const char* s = line;
  while (*s == ' ' || *s == '\t') s++;
  if (*s == 0 || *s == '#') return 1;
  const char* word = s;
  while (*s && *s != ' ' && *s != '\t') s++;
  size_t n = (size_t)(s - word);
  int level = 0, steps = 0;
  if (n == 8 && strncmp(word, "finished", 8) == 0) {
    if (!Records_Number(&s, 0, Records_MaxLevels - 1, &level) ||
        !Records_Number(&s, 0, Records_MaxSteps, &steps) || !Records_OnlyBlanks(s))
      return 0;
    _finished[level] = 1;
    _best[level] = steps;
    return 1;
  }
  if (n == 3 && strncmp(word, "run", 3) == 0) {
    if (!Records_Number(&s, 0, Records_MaxLevels - 1, &level) ||
        !Records_Number(&s, -1, Records_MaxSteps, &steps) || !Records_OnlyBlanks(s))
      return 0;
    _run_level = level;
    _run_steps = steps;
    return 1;
  }
  // A word of some other version: not ours to judge. A word must be a word.
  for (const char* c = word; c < s; c++)
    if (!((*c >= 'a' && *c <= 'z') || *c == '_')) return 0;
  return 1;
}

// ---------------------------------------------------------------- interface

void Records_Reset() {
  memset(_finished, 0, sizeof _finished);
  memset(_best, 0, sizeof _best);
  _run_level = _run_steps = -1;
}

int Records_Load(const char* fname) {
  Records_Reset();
  SysText read = Sys_ReadText(fname, (size_t)kMaxFileBytes);
  if (!read.data) {
    if (read.err == ENOENT) return 1;  // never written: nothing finished yet
    printf(
        "Records_Load: %s cannot be read (%s); no level counts as finished, and %s is kept "
        "until the next save.\n",
        fname, strerror(read.err), fname);
    return 0;
  }
  if (read.cut)
    printf("Records_Load: %s holds more than %ld bytes; only the first %ld are read.\n", fname,
           kMaxFileBytes, kMaxFileBytes);
  std::string text(read.data, read.len);
  free(read.data);
  int line_no = 0, bad = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    line_no++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A zero byte or a line far longer than any of ours is damage, not a fact.
    if (line.size() > 200 || line.find('\0') != std::string::npos ||
        !Records_ParseLine(line.c_str())) {
      if (bad++ < 3)
        printf("Records_Load: %s:%d is damaged; that line is skipped.\n", fname, line_no);
    }
  }
  if (bad > 3) printf("Records_Load: %s: %d damaged lines in all.\n", fname, bad);
  return 1;
}

int Records_Save(const char* fname) {
  std::string text =
      "# Dark Rooms: levels finished, best times and the clock of the game in\n"
      "# progress, in world steps (60 a second)\n";
  char line[64];
  for (int i = 0; i < Records_MaxLevels; i++) {
    if (!_finished[i]) continue;
    snprintf(line, sizeof line, "finished %d %d\n", i, _best[i]);
    text += line;
  }
  if (_run_level >= 0) {
    snprintf(line, sizeof line, "run %d %d\n", _run_level, _run_steps);
    text += line;
  }
  return Sys_ReplaceFile("Records_Save", fname, text.data(), text.size(), nullptr);
}

int Records_Finished(int level) {
  return Records_InRange(level) ? _finished[level] : 0;
}

int Records_Best(int level) {
  return Records_InRange(level) ? _best[level] : 0;
}

int Records_AnyFinished(int count) {
  for (int i = 0; i < count && i < Records_MaxLevels; i++)
    if (_finished[i]) return 1;
  return 0;
}

int Records_Finish(int level, int steps, int* old_best) {
  if (!Records_InRange(level)) return 0;
  if (old_best) *old_best = _best[level];
  _finished[level] = 1;
  if (steps <= 0 || steps > Records_MaxSteps) return 0;
  if (_best[level] != 0 && steps >= _best[level]) return 0;
  _best[level] = steps;
  return 1;
}

void Records_SetRun(int level, int steps) {
  if (!Records_InRange(level)) {
    _run_level = _run_steps = -1;
    return;
  }
  _run_level = level;
  _run_steps = steps < 0 ? -1 : steps > Records_MaxSteps ? Records_MaxSteps : steps;
}

int Records_GetRun(int level) {
  return level >= 0 && level == _run_level ? _run_steps : -1;
}

void Records_FormatTime(int steps, char* out, size_t size) {
  if (steps < 0) {
    snprintf(out, size, "-");
    return;
  }
  long long hundredths = (long long)steps * 100 / 60;
  snprintf(out, size, "%lld.%02lld", hundredths / 100, hundredths % 100);
}
