// The player's settings and their text file.
// Depends on: Audio for the volume, Sys for replacing the file whole.
//
// The file, one setting a line, "name value", '#' starting a comment:
//   volume 0..10
//   mute 0 or 1
//   fullscreen 0 or 1
//   key <what> <key name>   ("key up W"; "none" for no key of the player's)
#include "game/Settings.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/Audio.h"
#include "platform/Sys.h"

// Largest file read: a settings file is a few hundred bytes.
constexpr long kMaxFileBytes = 64 * 1024;

// The keys a player may bind, by the word the file names them with.
static const struct {
  InputKey key;
  const char* word;
} _key_words[] = {
    {InputKey_Up, "up"},
    {InputKey_Down, "down"},
    {InputKey_Left, "left"},
    {InputKey_Right, "right"},
    {InputKey_Jump, "action"},
    {InputKey_Restart, "restart"},
    {InputKey_Help, "help"},
    {InputKey_Mute, "mute"},
    {InputKey_Action1, "new_game"},
    {InputKey_Action2, "new_game2"},
};

Settings Settings_Default() {
  Settings s = {};
  s.volume = 10;
  s.muted = 0;
  s.fullscreen = 0;
  for (int k = 0; k < InputKey_Max; k++) s.keys[k] = Input_DefaultBinding((InputKey)k);
  return s;
}

// "key <what> <name>": 1 when both are known (or the key is not ours), 0 when damaged.
static int Settings_ParseKey(char* p, Settings* s) {
  while (*p == ' ' || *p == '\t') p++;
  char* word = p;
  while (*p && *p != ' ' && *p != '\t') p++;
  if (*p) *p++ = 0;
  while (*p == ' ' || *p == '\t') p++;
  char* name = p;
  size_t n = strlen(name);
  while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t')) name[--n] = 0;
  for (const auto& w : _key_words) {
    if (strcmp(word, w.word) != 0) continue;
    int code = strcmp(name, "none") == 0 ? 0 : Input_CodeOfName(name);
    if (!code && strcmp(name, "none") != 0) return 0;
    s->keys[w.key] = code;
    return 1;
  }
  return 0;
}

// A whole decimal number in [lo, hi] and nothing but blanks after it.
static int Settings_Number(const char* s, int lo, int hi, int* v) {
  while (*s == ' ' || *s == '\t') s++;
  char* end = nullptr;
  long n = strtol(s, &end, 10);
  if (end == s) return 0;
  while (*end == ' ' || *end == '\t') end++;
  if (*end || n < lo || n > hi) return 0;
  *v = (int)n;
  return 1;
}

// One line without its end. 1 when understood or unknown, 0 when damaged.
static int Settings_ParseLine(char* line, Settings* s) {
  char* p = line;
  while (*p == ' ' || *p == '\t') p++;
  if (*p == 0 || *p == '#') return 1;
  char* name = p;
  while (*p && *p != ' ' && *p != '\t') p++;
  if (*p) *p++ = 0;
  struct {
    const char* name;
    int* field;
    int lo, hi;
  } fields[] = {
      {"volume", &s->volume, 0, 10},
      {"mute", &s->muted, 0, 1},
      {"fullscreen", &s->fullscreen, 0, 1},
  };
  for (auto& f : fields) {
    if (strcmp(name, f.name) == 0) return Settings_Number(p, f.lo, f.hi, f.field);
  }
  if (strcmp(name, "key") == 0) return Settings_ParseKey(p, s);
  // A setting of another version is no damage; a name must look like one.
  for (char* c = name; *c; c++)
    if (!((*c >= 'a' && *c <= 'z') || *c == '_')) return 0;
  return 1;
}

int Settings_Load(const char* fname, Settings* s) {
  *s = Settings_Default();
  SysText read = Sys_ReadText(fname, (size_t)kMaxFileBytes);
  if (!read.data) {
    if (read.err == ENOENT) return 1;  // never written: the defaults
    printf("Settings_Load: %s cannot be read (%s); the default settings are used.\n", fname,
           strerror(read.err));
    return 0;
  }
  if (read.cut)
    printf("Settings_Load: %s holds more than %ld bytes; only the first %ld are read.\n", fname,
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
    Settings before = *s;
    if (line.size() > 200 || line.find('\0') != std::string::npos ||
        !Settings_ParseLine(&line[0], s)) {
      *s = before;
      if (bad++ < 3)
        printf("Settings_Load: %s:%d is damaged; that setting keeps its default.\n", fname,
               line_no);
    }
  }
  if (bad > 3) printf("Settings_Load: %s: %d damaged lines in all.\n", fname, bad);
  return 1;
}

int Settings_Save(const char* fname, const Settings* s) {
  char line[96];
  snprintf(line, sizeof line, "# Dark Rooms settings\nvolume %d\nmute %d\nfullscreen %d\n",
           s->volume, s->muted ? 1 : 0, s->fullscreen ? 1 : 0);
  std::string text = line;
  for (const auto& w : _key_words) {
    const char* name = Input_CodeName(s->keys[w.key]);
    snprintf(line, sizeof line, "key %s %s\n", w.word, name[0] ? name : "none");
    text += line;
  }
  return Sys_ReplaceFile("Settings_Save", fname, text.data(), text.size(), nullptr);
}

void Settings_ApplySound(const Settings* s) {
  int v = s->volume < 0 ? 0 : s->volume > 10 ? 10 : s->volume;
  Audio_SetMasterVolume(s->muted ? 0.0f : (float)v / 10.0f);
}

void Settings_ApplyKeys(const Settings* s) {
  // Binding takes the key from whoever had it, so keys swapped between two rows both take.
  for (const auto& w : _key_words) Input_Bind(w.key, s->keys[w.key]);
}

void Settings_TakeKeys(Settings* s) {
  for (int k = 0; k < InputKey_Max; k++) s->keys[k] = Input_GetBinding((InputKey)k);
}
