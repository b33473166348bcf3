// The program entry and its screens: title, game, end; the help, the pause
// menu with the sound, screen and key settings, and the list of levels; the
// save file beside the settings and the record of finished levels.
// Depends on: GameLib (world engine), GameEnts (catalogue), GameMap (level
// loader), Records and Settings (the player's files), the platform's Draw,
// Input and Audio, Sys for the save file.
#include "game/main.h"

#include "game/main_internal.h"
#include "game/main_progress.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "engine/GameLib.h"
#include "engine/Random.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "game/Records.h"
#include "game/Rewind.h"
#include "game/Settings.h"
#include "platform/Audio.h"
#include "platform/Draw.h"
#include "platform/DrawGL.h"
#include "platform/DrawShot.h"
#include "platform/Host.h"
#include "platform/Input.h"
#include "platform/Sys.h"

int game_level = 0;
int game_level_point = 1;
int game_level_reset = GameLevelReset_Playing;
int game_death_cause = GameDeath_None;

int play = 0;
int game_started = 0;

DrawImg img_logo = nullptr;
DrawImg img_end = nullptr;
DrawFnt font = nullptr;

static const char* const _save_name = "game.save";
static const char* const _settings_name = "settings.txt";
static const char* const _records_name = "progress.txt";

static FILE* (*_save_open)(const char* path, const char* mode) = nullptr;

// The save read at start named a level or save point that does not exist: it
// is left as it is at exit, until a new game gives something to save.
static int _keep_save = 0;

// The progress when last looked at, and whether it has changed since the
// save was last read or written: a page left unasked saves only a change.
static int _seen_level = 0, _seen_point = 1, _changed = 0;

// Notes a change of progress since the save was last read or written.
static void Main_NoteProgress() {
  if (game_level == _seen_level && game_level_point == _seen_point) return;
  _seen_level = game_level;
  _seen_point = game_level_point;
  _changed = 1;
  Host_FileMade(_save_name);
}

// The progress is what the save holds now.
static void Main_Synced() {
  _seen_level = game_level;
  _seen_point = game_level_point;
  _changed = 0;
}

static Settings _settings;
static int _level_count = 0;  // level files 0 to _level_count - 1 exist

// The level's clock: world steps played since its start (-1: not timed, as
// after continuing an old save from a later save point).
static int _clock = -1;
// The finish on screen has been recorded: its time, the best before, whether it beat it.
static int _finish_noted = 0;
static int _finish_steps = -1, _finish_old_best = 0, _finish_new_best = 0;

// A finished level played again from the list: the game in progress waits
// aside, untouched, and is built again when it is continued.
static int _replay = 0;
static int _main_level = 0, _main_point = 1, _main_reset = 0, _main_clock = -1;
static int _main_started = 0;
static int _main_rebuild = 0;  // the world holds a replay, not the game in progress

// What a screen's step asks of the program entry: a screen cannot open
// inside a world step, so the step ends its loop and says why.
enum MainAsk { Ask_None, Ask_Help, Ask_Levels };
static int _ask = Ask_None;
static int _played = 0;  // a level has stepped in this run: the record has news

// ---- Keys and text ----

static int Main_KeyPressed(InputKey k) {
  return Input_GetKey(k) == InputKey_Pressed;
}

static int Main_Chosen() {
  return Main_KeyPressed(InputKey_Jump) || Main_KeyPressed(InputKey_Continue);
}

// Every key that works as k, fixed ones first: "Up or W".
static void Main_KeyLabel(InputKey k, char* out, size_t size) {
  int codes[3] = {Input_GetFixed(k, 0), Input_GetFixed(k, 1), Input_GetBinding(k)};
  size_t n = 0;
  out[0] = 0;
  for (int c : codes) {
    const char* name = Input_CodeName(c);
    if (!name[0]) continue;
    n += (size_t)snprintf(out + n, n < size ? size - n : 0, "%s%s", n ? " or " : "", name);
    if (n >= size) break;
  }
  if (!out[0]) snprintf(out, size, "(no key)");
}

// The player's own key for k (else a fixed one), for a line that names one.
static const char* Main_KeyName(InputKey k) {
  int codes[3] = {Input_GetBinding(k), Input_GetFixed(k, 0), Input_GetFixed(k, 1)};
  for (int c : codes)
    if (Input_CodeName(c)[0]) return Input_CodeName(c);
  return "(no key)";
}

// The player's walking keys beside the arrows: "WASD", or "I/J/K/L" for longer names.
static void Main_WalkKeys(char* out, size_t size) {
  InputKey dirs[4] = {InputKey_Up, InputKey_Left, InputKey_Down, InputKey_Right};
  const char* names[4];
  int single = 1;
  for (int i = 0; i < 4; i++) {
    names[i] = Input_CodeName(Input_GetBinding(dirs[i]));
    if (!names[i][0]) names[i] = "-";
    single &= strlen(names[i]) == 1;
  }
  snprintf(out, size, single ? "%s%s%s%s" : "%s/%s/%s/%s", names[0], names[1], names[2], names[3]);
}

// Text with a dark outline, so that it reads on any floor and any light.
static void Main_Text(const char* text, int x, int y, float r, float g, float b) {
  Draw_SetColor(0, 0, 0, 0.8f);
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++)
      if (dx || dy) Draw_DrawText(font, text, x + dx, y + dy);
  Draw_SetColor(r, g, b, 1);
  Draw_DrawText(font, text, x, y);
}

static int Main_CentreX(const char* text) {
  int w = 0, h = 0;
  Draw_GetScreenSize(&w, &h);
  return (w - 8 * (int)strlen(text)) / 2;
}

static void Main_TextCentred(const char* text, int y, float r, float g, float b) {
  Main_Text(text, Main_CentreX(text), y, r, g, b);
}

// A dark box behind lines of text, drawn before them.
static void Main_Panel(int x, int y, int w, int h, float alpha) {
  Draw_SetColor(0, 0, 0, alpha);
  Draw_FillRect(x, y, w, h);
  Draw_SetColor(1, 1, 1, 1);
}

// Lines centred on the screen from y, each of its colour, on one dark panel.
typedef struct {
  char text[96];
  float r, g, b;
} MainLine;

static void Main_DrawLines(const MainLine* lines, int n, int y) {
  int widest = 0;
  for (int i = 0; i < n; i++) {
    int w = 8 * (int)strlen(lines[i].text);
    if (w > widest) widest = w;
  }
  int sw = 0, sh = 0;
  Draw_GetScreenSize(&sw, &sh);
  Main_Panel((sw - widest) / 2 - 12, y - 10, widest + 24, n * 14 + 14, 0.72f);
  for (int i = 0; i < n; i++)
    Main_TextCentred(lines[i].text, y + 14 * i, lines[i].r, lines[i].g, lines[i].b);
}

// ---- Settings every screen answers to ----

static void Main_SaveSettings() {
  Settings_TakeKeys(&_settings);
  if (Settings_Save(_settings_name, &_settings)) Host_FileMade(_settings_name);
}

void Main_ToggleMute() {
  _settings.muted = !_settings.muted;
  Settings_ApplySound(&_settings);
  Host_SoundMuted(_settings.muted);
  Main_SaveSettings();
}

// A short sound at the volume just set, so the player hears what it is.
static void Main_VolumeSample() {
  Audio_PlaySound(snd_savepoint, 0.7f, 0.7f);
}

void Main_SetVolume(int volume) {
  _settings.volume = volume < 0 ? 0 : volume > 10 ? 10 : volume;
  _settings.muted = 0;  // choosing a volume is asking to hear it
  Settings_ApplySound(&_settings);
  Host_SoundMuted(_settings.muted);
  Main_SaveSettings();
  Main_VolumeSample();
}

void Main_ToggleFullscreen() {
  _settings.fullscreen = Draw_SetFullscreen(!Draw_IsFullscreen());
  Main_SaveSettings();
}

// Mute, fullscreen and the screenshot, on every screen.
static void Main_CommonKeys() {
  if (Input_GetKey(InputKey_Screenshot)) Draw_SaveScreenshoot("shot.bmp");
  if (Main_KeyPressed(InputKey_Mute)) Main_ToggleMute();
  if (Main_KeyPressed(InputKey_Fullscreen)) Main_ToggleFullscreen();
}

// Up and Down move *sel among n items, wrapping round.
static void Main_MenuMove(int* sel, int n) {
  if (n <= 0) return;
  if (Main_KeyPressed(InputKey_Up)) *sel = (*sel + n - 1) % n;
  if (Main_KeyPressed(InputKey_Down)) *sel = (*sel + 1) % n;
  if (*sel >= n) *sel = n - 1;
}

static void Main_DrawMenu(const char* const* labels, int n, int sel, int y) {
  for (int i = 0; i < n; i++) {
    char line[96];
    snprintf(line, sizeof line, i == sel ? "\x1a %s \x1b" : "  %s  ", labels[i]);
    if (i == sel)
      Main_TextCentred(line, y + 16 * i, 1, 1, 0.3f);
    else
      Main_TextCentred(line, y + 16 * i, 0.8f, 0.8f, 0.8f);
  }
}

// ---- Title screen ----

enum TitleItem { Title_Go, Title_NewGame, Title_Levels, Title_Help, Title_Quit };
static int _title_sel = 0;

// The title's items for the state of play; returns how many.
static int Main_TitleItems(int* items) {
  int n = 0;
  items[n++] = Title_Go;
  if (game_started) items[n++] = Title_NewGame;
  if (Records_AnyFinished(_level_count)) items[n++] = Title_Levels;
  items[n++] = Title_Help;
  items[n++] = Title_Quit;
  return n;
}

int ProcTitle() {
  Main_CommonKeys();
  if (Main_KeyPressed(InputKey_Escape)) return 0;  // leaves the game
  if (Main_KeyPressed(InputKey_Help)) {
    _ask = Ask_Help;
    return 0;
  }
  if ((Main_KeyPressed(InputKey_Action1) || Main_KeyPressed(InputKey_Action2)) && game_started) {
    play = 1;
    game_started = 0;  // main sets up a new game
    return 0;
  }
  int items[8];
  int n = Main_TitleItems(items);
  Main_MenuMove(&_title_sel, n);
  if (!Main_Chosen()) return 1;
  switch (items[_title_sel]) {
    case Title_Go: play = 1; break;
    case Title_NewGame:
      play = 1;
      game_started = 0;
      break;
    case Title_Levels: _ask = Ask_Levels; break;
    case Title_Help: _ask = Ask_Help; break;
    default: break;  // Quit: play stays 0
  }
  return 0;
}

void DrawTitle() {
  Draw_Clean(0, 0, 0);
  Draw_SetColor(1, 1, 1, 1);
  Draw_DrawImg(img_logo, 170, 100);
  int items[8];
  int n = Main_TitleItems(items);
  const char* labels[8];
  for (int i = 0; i < n; i++) {
    switch (items[i]) {
      case Title_Go: labels[i] = game_started ? "Continue" : "Start"; break;
      case Title_NewGame: labels[i] = "New game"; break;
      case Title_Levels: labels[i] = "Levels"; break;
      case Title_Help: labels[i] = "Help"; break;
      default: labels[i] = "Quit"; break;
    }
  }
  Main_DrawMenu(labels, n, _title_sel < n ? _title_sel : 0, 296);
  char walk[48], line[160];
  Main_WalkKeys(walk, sizeof walk);
  snprintf(line, sizeof line, "Walk: arrows or %s   %s: start again", walk,
           Main_KeyName(InputKey_Restart));
  Main_TextCentred(line, 396, 0.6f, 0.6f, 0.6f);
  snprintf(line, sizeof line, "Esc: pause   F1: help   %s: sound on/off   F11: fullscreen",
           Main_KeyName(InputKey_Mute));
  Main_TextCentred(line, 410, 0.6f, 0.6f, 0.6f);
  Draw_SetColor(1, 1, 1, 1);
  Draw_DrawText(font, "By Quillfen (QZW)", 200, 440);
}

// ---- End screen ----

int ProcEnd() {
  Main_CommonKeys();
  if (Main_KeyPressed(InputKey_Escape)) return 0;
  if (Main_Chosen()) return 0;
  return 1;
}

void DrawEnd() {
  Draw_Clean(0, 0, 0);
  Draw_SetColor(1, 1, 1, 1);
  Draw_DrawImg(img_end, 170, 100);
  Draw_DrawText(font, "Congratulations you saved the kittie!", 250, 320);
  Draw_DrawText(font, "Thanks for playing!", 250, 350);
  Draw_DrawText(font, "Press [Space] to Title.", 300, 400);
}

// ---- Help screen ----

static int ProcHelp() {
  Main_CommonKeys();
  return !(Main_KeyPressed(InputKey_Escape) || Main_KeyPressed(InputKey_Help) || Main_Chosen());
}

static void Main_DrawThing(Entity* tmpl, int x, int y) {
  if (!tmpl) return;
  Draw_SetColor(1, 1, 1, 1);
  AnimPlay_Draw(&tmpl->anim, x, y);
}

static void DrawHelp() {
  Draw_Clean(0, 0, 0);
  Main_TextCentred("How to play", 20, 1, 1, 0.3f);
  char walk[4][40], restart[40], help[40], mute[40], jump[40];
  InputKey dirs[4] = {InputKey_Up, InputKey_Left, InputKey_Down, InputKey_Right};
  for (int i = 0; i < 4; i++) Main_KeyLabel(dirs[i], walk[i], sizeof walk[i]);
  Main_KeyLabel(InputKey_Restart, restart, sizeof restart);
  Main_KeyLabel(InputKey_Help, help, sizeof help);
  Main_KeyLabel(InputKey_Mute, mute, sizeof mute);
  Main_KeyLabel(InputKey_Jump, jump, sizeof jump);
  char line[160];
  struct {
    const char* what;
    const char* keys;
  } keys[] = {
      {"Walk up", walk[0]},          {"Walk left", walk[1]},
      {"Walk down", walk[2]},        {"Walk right", walk[3]},
      {"Start again", restart},      {"Choose, go on", jump},
      {"Pause menu", "Escape"},      {"This help", help},
      {"Sound on/off", mute},        {"Fullscreen", "F11 or Alt+Enter"},
      {"Rewind, held", "Backspace"}, {"New game", "X or Z (title)"},
  };
  int y = 44, n = (int)(sizeof keys / sizeof keys[0]);
  for (int i = 0; i < n; i++) {
    snprintf(line, sizeof line, "%-14s %s", keys[i].what, keys[i].keys);
    Main_Text(line, i % 2 ? 340 : 24, y + 12 * (i / 2), 0.85f, 0.85f, 0.85f);
  }
  Main_Text("A mouse button held walks toward the pointer; a gamepad works too.", 24,
            y + 12 * ((n + 1) / 2) + 4, 0.6f, 0.6f, 0.6f);

  struct {
    Entity* thing;
    const char* line1;
    const char* line2;
  } rules[] = {
      {ent_barrel, "Barrels: walk into one to push it, straight on.",
       "A barrel stuck in a corner stays there: start again."},
      {ent_hole_spiked, "Spiked pits kill. Push a barrel in to fill one;",
       "a filled pit can be walked over."},
      {ent_hole_lava, "Lava kills and burns barrels. It never fills,", "and it lights the room."},
      {ent_arrowshooter_right, "Shooters fire arrows along their lane, and arrows kill.",
       "A barrel in the lane stops them, even while pushed."},
      {ent_savepoint, "Save points: touch one, and after a death the level",
       "starts again there, as it was when the level began."},
      {ent_exitpoint, "Reach the exit to finish the level. The rooms are dark:",
       "lamps, lava and arrows show what lies near."},
  };
  y = 148;
  for (const auto& r : rules) {
    Main_DrawThing(r.thing, 40, y + 8);
    Main_Text(r.line1, 72, y, 1, 1, 1);
    Main_Text(r.line2, 72, y + 12, 0.85f, 0.85f, 0.85f);
    y += 45;
  }
  snprintf(line, sizeof line, "%s, Escape or %s: back", Main_KeyName(InputKey_Jump),
           Main_KeyName(InputKey_Help));
  Main_TextCentred(line, 456, 0.6f, 0.6f, 0.6f);
}

void Main_ShowHelp() {
  Draw_Loop(ProcHelp, DrawHelp);
}

// ---- Level select ----

static int _levels_sel = 0;
static int _levels_chosen = -1;
static char (*_level_names)[GameMap_MaxNameChars + 1] = nullptr;
constexpr int kLevelRows = 26;

static int ProcLevels() {
  Main_CommonKeys();
  if (Main_KeyPressed(InputKey_Escape)) return 0;
  int n = _level_count;
  if (n <= 0) return !Main_Chosen();
  Main_MenuMove(&_levels_sel, n);
  if (Main_KeyPressed(InputKey_Left)) _levels_sel = _levels_sel >= 10 ? _levels_sel - 10 : 0;
  if (Main_KeyPressed(InputKey_Right))
    _levels_sel = _levels_sel + 10 < n ? _levels_sel + 10 : n - 1;
  if (Main_Chosen() && Records_Finished(_levels_sel)) {
    _levels_chosen = _levels_sel;
    return 0;
  }
  return 1;
}

static void DrawLevels() {
  Draw_Clean(0, 0, 0);
  Main_TextCentred("Levels", 16, 1, 1, 0.3f);
  Main_Text("   level                                      best time", 40, 36, 0.6f, 0.6f, 0.6f);
  int first = _levels_sel - kLevelRows / 2;
  if (first > _level_count - kLevelRows) first = _level_count - kLevelRows;
  if (first < 0) first = 0;
  for (int i = first; i < _level_count && i < first + kLevelRows; i++) {
    char time[24], line[128];
    int done = Records_Finished(i);
    if (done && Records_Best(i) > 0) {
      Records_FormatTime(Records_Best(i), time, sizeof time);
      strncat(time, " s", sizeof time - strlen(time) - 1);
    } else {
      snprintf(time, sizeof time, done ? "finished" : "");
    }
    snprintf(line, sizeof line, "%c %s %3d  %-34.34s %12s", i == _levels_sel ? '\x1a' : ' ',
             done ? "[x]" : "[ ]", i + 1, _level_names ? _level_names[i] : "", time);
    int y = 54 + 14 * (i - first);
    if (i == _levels_sel)
      Main_Text(line, 40, y, 1, 1, 0.3f);
    else if (done)
      Main_Text(line, 40, y, 0.9f, 0.9f, 0.9f);
    else
      Main_Text(line, 40, y, 0.45f, 0.45f, 0.45f);
  }
  const char* foot = Records_Finished(_levels_sel) ? "Space: play from the start   Esc: back"
                                                   : "Not finished yet   Esc: back";
  Main_TextCentred(foot, 456, 0.6f, 0.6f, 0.6f);
}

// The list of levels; the level chosen to play, or -1.
static int Main_ChooseLevel() {
  if (!_level_names) {
    _level_names = (char(*)[GameMap_MaxNameChars + 1])
        Sys_Alloc("Main_ChooseLevel", (size_t)(_level_count > 0 ? _level_count : 1) *
                                          sizeof(char[GameMap_MaxNameChars + 1]));
    for (int i = 0; i < _level_count; i++) {
      GameMap_LevelName(i, _level_names[i], sizeof _level_names[i]);
      if (!_level_names[i][0]) snprintf(_level_names[i], sizeof _level_names[i], "Level %d", i + 1);
    }
  }
  _levels_chosen = -1;
  if (_levels_sel >= _level_count) _levels_sel = 0;
  Draw_Loop(ProcLevels, DrawLevels);
  return _levels_chosen;
}

// ---- Game screen ----

// The level in the world was started from its beginning: its clock starts.
static void Main_LevelStarted() {
  _clock = 0;
  _finish_noted = 0;
  game_death_cause = GameDeath_None;
}

// Escape is the game loop's own (GameLib_Loop); the keys of every screen and
// the clock are the frame step's, since a replay runs this step again.
void ProcGame() {}

// A level file that holds nowhere to play (its line printed): back to the
// title, which offers only a new game, rather than an empty world.
static void Main_LevelRefused() {
  game_started = 0;
  GameLib_BreakLoop();
}

int Main_RestartNow() {
  if (!game_started) return 0;
  int built = GameMap_CreateLevel(game_level, game_level_point);
  if (built < 0) Main_LevelRefused();
  if (built == 1) {
    game_level_reset = GameLevelReset_Playing;
    game_death_cause = GameDeath_None;
  }
  return built == 1;
}

int Main_Restart() {
  if (game_level_reset != GameLevelReset_Playing || !Main_KeyPressed(InputKey_Restart)) return 0;
  // The camera stays and glides to the rebuilt player, as after a death.
  int built = GameMap_CreateLevel(game_level, game_level_point);
  if (built < 0) Main_LevelRefused();
  return built != 0;
}

// The record written, and kept by a page (Host_FileMade).
static void Main_SaveRecords() {
  if (Records_Save(_records_name)) Host_FileMade(_records_name);
}

// The level just finished: its time goes into the record, which is written
// at once, since the player may never come back to the title.
static void Main_NoteFinish() {
  int level = game_level_reset == GameLevelReset_LevelComplete ? game_level - 1 : game_level;
  _finish_noted = 1;
  _finish_steps = _clock;
  _finish_new_best = Records_Finish(level, _clock, &_finish_old_best);
  _clock = -1;  // the next level's starts when it is built
  if (!_replay)
    Records_SetRun(game_level, -1);
  else if (_main_started)
    Records_SetRun(_main_level, _main_clock);
  else
    Records_SetRun(-1, -1);
  Main_SaveRecords();
}

void PostProcGame() {
  Main_NoteProgress();
  if (!_finish_noted && (game_level_reset == GameLevelReset_LevelComplete ||
                         game_level_reset == GameLevelReset_GameFinished))
    Main_NoteFinish();
  if (Main_Restart()) return;
  // A replayed level ends on the list it was chosen from, the last one too.
  if (_replay &&
      (game_level_reset == GameLevelReset_LevelComplete ||
       game_level_reset == GameLevelReset_GameFinished) &&
      Input_AnyKey()) {
    _ask = Ask_Levels;
    GameLib_BreakLoop();
    return;
  }
  // A finished game is DrawGame's to end; a key pressed in the step the end
  // point was reached must not rebuild the last level over it.
  if (game_level_reset == GameLevelReset_Playing ||
      game_level_reset == GameLevelReset_GameFinished || !Input_AnyKey())
    return;
  int built = GameMap_CreateLevel(game_level, game_level_point);
  if (built < 0) {
    Main_LevelRefused();
  } else if (built) {
    if (game_level_reset == GameLevelReset_LevelComplete) {
      int origin[2] = {0, 0};
      GameLib_SetPos(origin);
      Main_LevelStarted();
    }
    // After a death the camera stays and glides to the rebuilt player.
    game_level_reset = GameLevelReset_Playing;
    game_death_cause = GameDeath_None;
  } else if (errno != ENOENT) {
    // The level is there but cannot be read: not the end of the game. Back to
    // the title with the progress kept, where Continue tries again.
    printf("main: data/level_%02d.txt cannot be read (%s); back to the title.\n", game_level,
           strerror(errno));
    GameLib_BreakLoop();
  } else {
    // No file for this level: the game is over.
    play = 2;
    GameLib_BreakLoop();
  }
}

// What killed the player, as the death message says it.
static const char* Main_DeathCause(int cause) {
  switch (cause) {
    case GameDeath_Arrow: return "Hit by an arrow.";
    case GameDeath_Spikes: return "You fell onto the spikes.";
    case GameDeath_Lava: return "You burned in the lava.";
    default: return "";
  }
}

void DrawGame() {
  char label[64];
  // Wide enough that the last index a save file can name still reads one higher.
  snprintf(label, sizeof(label), "Level: %lld.%d", (long long)game_level + 1, game_level_point);
  Main_Text(label, 16, 16, 1, 1, 1);
  if (Rewind_Going()) {
    // Quiet: a pale line under the label while time runs back.
    const char* sign = !Rewind_AtOldest()     ? "<< Rewinding"
                       : Rewind_Oldest() == 0 ? "<< Back at the start"
                                              : "<< Oldest moment kept";
    Main_Text(sign, 16, 32, 0.6f, 0.75f, 1);
  }
  MainLine lines[5];
  int n = 0;
  switch (game_level_reset) {
    case GameLevelReset_GameFinished:
      if (!_replay) {
        play = 2;
        GameLib_BreakLoop();
        break;
      }
      [[fallthrough]];  // a replayed last level ends like any other
    case GameLevelReset_LevelComplete:
      lines[n++] = {"Level Complete.", 1, 1, 0.2f};
      if (_finish_noted && _finish_steps >= 0) {
        char now[24], old[24];
        Records_FormatTime(_finish_steps, now, sizeof now);
        Records_FormatTime(_finish_old_best, old, sizeof old);
        MainLine& l = lines[n++];
        l = {"", 1, 1, 1};
        if (_finish_new_best && _finish_old_best > 0)
          snprintf(l.text, sizeof l.text, "Time: %s s, a new best! (was %s s)", now, old);
        else if (_finish_new_best)
          snprintf(l.text, sizeof l.text, "Time: %s s", now);
        else
          snprintf(l.text, sizeof l.text, "Time: %s s (best: %s s)", now, old);
      }
      lines[n] = {"", 0.7f, 0.7f, 0.7f};
      snprintf(lines[n].text, sizeof lines[n].text,
               _replay ? "Press %s to go back to the levels." : "Press %s to go on.",
               Main_KeyName(InputKey_Jump));
      n++;
      break;
    case GameLevelReset_Died:
      lines[n++] = {"You are dead.", 1, 0.25f, 0.25f};
      if (game_death_cause != GameDeath_None) {
        lines[n] = {"", 1, 1, 1};
        snprintf(lines[n].text, sizeof lines[n].text, "%s", Main_DeathCause(game_death_cause));
        n++;
      }
      lines[n] = {"", 0.7f, 0.7f, 0.7f};
      snprintf(lines[n].text, sizeof lines[n].text, "Press %s to start again at save point %d.",
               Main_KeyName(InputKey_Jump), game_level_point);
      n++;
      lines[n++] = {"Backspace: rewind", 0.7f, 0.8f, 1};
      break;
    default: break;
  }
  if (n > 0) Main_DrawLines(lines, n, 200);
}

// ---- Pause menu ----

static int _pause_sel = 0;
static int _pause_choice = -1;

int ProcPause() {
  Main_CommonKeys();
  if (Main_KeyPressed(InputKey_Escape)) {
    _pause_choice = Pause_Continue;
    return 0;
  }
  if (Main_KeyPressed(InputKey_Help)) {
    _pause_choice = Pause_Help;
    return 0;
  }
  Main_MenuMove(&_pause_sel, Pause_Count);
  int left = Main_KeyPressed(InputKey_Left), right = Main_KeyPressed(InputKey_Right);
  if (_pause_sel == Pause_Sound && (left || right)) {
    Main_SetVolume(_settings.volume + (right ? 1 : -1));
    return 1;
  }
  if (_pause_sel == Pause_Fullscreen && (left || right)) {
    Main_ToggleFullscreen();
    return 1;
  }
  if (!Main_Chosen()) return 1;
  switch (_pause_sel) {
    case Pause_Sound: Main_SetVolume(_settings.volume >= 10 ? 0 : _settings.volume + 1); return 1;
    case Pause_Fullscreen: Main_ToggleFullscreen(); return 1;
    default: _pause_choice = _pause_sel; return 0;
  }
}

int Main_PauseChoice() {
  return _pause_choice;
}

void Main_OpenPause() {
  _pause_sel = 0;
  _pause_choice = -1;
}

void DrawPause() {
  GameLib_DrawLoop();  // the still level, with its label and message
  int w = 0, h = 0;
  Draw_GetScreenSize(&w, &h);
  Main_Panel(0, 0, w, h, 0.45f);
  Main_Panel(w / 2 - 150, 118, 300, 190, 0.8f);
  Main_TextCentred("Paused", 132, 1, 1, 0.3f);
  char sound[40], screen[40];
  if (_settings.muted)
    snprintf(sound, sizeof sound, "Sound: %d (muted)", _settings.volume);
  else
    snprintf(sound, sizeof sound, "Sound: %d", _settings.volume);
  snprintf(screen, sizeof screen, "Fullscreen: %s", Draw_IsFullscreen() ? "on" : "off");
  const char* labels[Pause_Count] = {"Continue", "Restart", sound,    screen,
                                     "Keys",     "Help",    "Levels", "Quit to title"};
  Main_DrawMenu(labels, Pause_Count, _pause_sel, 156);
  const char* hint = _pause_sel == Pause_Sound || _pause_sel == Pause_Fullscreen
                         ? "Left or Right: change   Esc: continue"
                         : "Up or Down: choose   Esc: continue";
  Main_TextCentred(hint, 320, 0.6f, 0.6f, 0.6f);
}

// ---- Keys ----

// The keys a player may move, in the order the list shows them.
static const struct {
  InputKey key;
  const char* what;
} _bindable[] = {
    {InputKey_Up, "Walk up"},         {InputKey_Down, "Walk down"},
    {InputKey_Left, "Walk left"},     {InputKey_Right, "Walk right"},
    {InputKey_Jump, "Choose, go on"}, {InputKey_Restart, "Start again"},
    {InputKey_Help, "Help"},          {InputKey_Mute, "Sound on/off"},
};
constexpr int kBindable = (int)(sizeof _bindable / sizeof _bindable[0]);
static int _keys_sel = 0;
static int _keys_waiting = 0;  // the next key pressed is bound to the selected row

int ProcKeys() {
  if (_keys_waiting) {
    int code = Input_TakePressedCode();
    if (Main_KeyPressed(InputKey_Escape)) {
      _keys_waiting = 0;
    } else if (code && Input_Bind(_bindable[_keys_sel].key, code)) {
      Main_SaveSettings();
      _keys_waiting = 0;
    }
    // A key no player may take (an arrow, F12 for a screenshot of this very
    // screen) leaves the row waiting for one that can be.
    return 1;
  }
  Main_CommonKeys();
  if (Main_KeyPressed(InputKey_Escape)) return 0;
  Main_MenuMove(&_keys_sel, kBindable + 2);
  if (!Main_Chosen()) return 1;
  if (_keys_sel < kBindable) {
    Input_TakePressedCode();  // not the key that chose the row
    _keys_waiting = 1;
  } else if (_keys_sel == kBindable) {
    Input_ResetBindings();
    Main_SaveSettings();
  } else {
    return 0;
  }
  return 1;
}

static void DrawKeys() {
  Draw_Clean(0, 0, 0);
  Main_TextCentred("Keys", 40, 1, 1, 0.3f);
  for (int i = 0; i < kBindable + 2; i++) {
    char line[96], keys[48];
    if (i < kBindable) {
      Main_KeyLabel(_bindable[i].key, keys, sizeof keys);
      if (_keys_waiting && i == _keys_sel) snprintf(keys, sizeof keys, "press a key...");
      snprintf(line, sizeof line, "%c %-16s %s", i == _keys_sel ? '\x1a' : ' ', _bindable[i].what,
               keys);
    } else {
      snprintf(line, sizeof line, "%c %s", i == _keys_sel ? '\x1a' : ' ',
               i == kBindable ? "Back to the first keys" : "Done");
    }
    float c = i == _keys_sel ? 1.0f : 0.85f;
    Main_Text(line, 160, 80 + 18 * i, c, c, i == _keys_sel ? 0.3f : c);
  }
  const char* foot = _keys_waiting
                         ? "The key pressed now is the first for this; Esc keeps them."
                         : "Space: change   Esc: back   (the arrows, Return and Esc always work)";
  Main_TextCentred(foot, 300, 0.6f, 0.6f, 0.6f);
}

void Main_OpenKeys() {
  _keys_sel = 0;
  _keys_waiting = 0;
}

static void Main_ShowKeys() {
  _keys_waiting = 0;
  Draw_Loop(ProcKeys, DrawKeys);
}

// ---- Save file: two little-endian 32-bit integers, level then point ----

static void Main_PutLE32(unsigned char* p, int v) {
  unsigned int u = (unsigned int)v;
  for (int i = 0; i < 4; i++) p[i] = (unsigned char)(u >> (8 * i));
}

static int Main_GetLE32(const unsigned char* p) {
  unsigned int u = 0;
  for (int i = 0; i < 4; i++) u |= (unsigned int)p[i] << (8 * i);
  return (int)u;
}

void LoadGame(const char* fname) {
  _keep_save = 0;
  Main_Synced();
  FILE* f = fopen(fname, "rb");
  if (!f && errno == ENOENT) return;  // no save: nothing to continue
  if (!f) {
    // There, but not ours to read: never replaced by a new game's progress unasked.
    printf(
        "LoadGame: %s cannot be read (%s); nothing to continue, and %s is kept until the next "
        "save.\n",
        fname, strerror(errno), fname);
    _keep_save = 1;
    return;
  }
  // A short file replaces only the bytes it holds, in file order.
  game_level = 0;
  game_level_point = 1;
  unsigned char buf[8];
  Main_PutLE32(buf, game_level);
  Main_PutLE32(buf + 4, game_level_point);
  size_t n = fread(buf, 1, sizeof(buf), f);
  int extra = fgetc(f) != EOF;
  fclose(f);
  if (n < sizeof(buf)) {
    printf("LoadGame: %s holds %d bytes, not 8; the missing bytes keep level 1, point 1.\n", fname,
           (int)n);
  } else if (extra) {
    printf("LoadGame: %s holds more than 8 bytes; only the first 8 are read.\n", fname);
  }
  game_level = Main_GetLE32(buf);
  game_level_point = Main_GetLE32(buf + 4);
  Main_Synced();
  int has = GameMap_HasSavePoint(game_level, game_level_point);
  int err = errno;
  if (has != 1) {
    char level_file[64], why[128];
    snprintf(level_file, sizeof(level_file), "data/level_%02d.txt", game_level);
    if (has == 0)
      snprintf(why, sizeof(why), "has no such save point");
    else if (err == ENOENT)
      snprintf(why, sizeof(why), "cannot be opened");
    else
      snprintf(why, sizeof(why), "cannot be read (%s)", strerror(err));
    printf(
        "LoadGame: %s names level index %d at save point %d, but %s %s; nothing to continue, "
        "and %s is kept until the next save.\n",
        fname, game_level, game_level_point, level_file, why, fname);
    _keep_save = 1;
    return;
  }
  if (GameMap_CreateLevel(game_level, game_level_point) == 1) {
    game_started = 1;
    // The clock goes on where it stopped; a level built at its start may start one.
    _finish_noted = 0;
    _clock = Records_GetRun(game_level);
    if (_clock < 0 && game_level_point == 1) _clock = 0;
  }
}

void Main_SetSaveOpener(FILE* (*open)(const char* path, const char* mode)) {
  _save_open = open;
}

int SaveGame(const char* fname) {
  unsigned char buf[8];
  // A replayed level is not the game in progress, which waits aside.
  Main_PutLE32(buf, _replay ? _main_level : game_level);
  Main_PutLE32(buf + 4, _replay ? _main_point : game_level_point);
  // The old save stays whole until the new one is complete on disk.
  int ok = Sys_ReplaceFile("SaveGame", fname, buf, sizeof(buf), _save_open);
  if (ok) Main_Synced();
  return ok;
}

int SaveGameAtExit(const char* fname) {
  return _keep_save ? 0 : SaveGame(fname);
}

// ---- Entry ----

int Main_FrameStep() {
  // Once for every step shown, never in a replay: the picture, mute,
  // fullscreen, the help, and the level's clock.
  Main_CommonKeys();
  if (Main_KeyPressed(InputKey_Help)) {
    _ask = Ask_Help;
    GameLib_BreakLoop();
  }
  _played = 1;
  if (game_level_reset == GameLevelReset_Playing) {
    // A step under a message is no time spent in the level; a level rewound
    // from its finish may be finished again.
    if (_clock >= 0 && _clock < Records_MaxSteps) _clock++;
    _finish_noted = 0;
  }
  return Rewind_Frame(GameLib_ProcLoop);
}

// Everything the player would lose: the save (only a change, so that a page
// only opened writes nothing over another's save), and the record with the
// clock of the game in progress once this run has played.
static void Main_SaveNow() {
  Main_NoteProgress();
  if (_changed) SaveGameAtExit(_save_name);
  if (!_played) return;
  int started = _replay ? _main_started : game_started;
  if (started)
    Records_SetRun(_replay ? _main_level : game_level, _replay ? _main_clock : _clock);
  else
    Records_SetRun(-1, -1);
  Main_SaveRecords();
}

int Main_NewGame() {
  int origin[2] = {0, 0};
  GameLib_SetPos(origin);
  game_level = 0;
  game_level_point = 1;
  game_level_reset = GameLevelReset_Playing;
  int built = GameMap_CreateLevel(0, 1);
  if (!built && errno == ENOENT)
    printf("main: no file for the first level \"data/level_00.txt\".\n");
  if (!built && errno != ENOENT) {
    printf("main: the first level \"data/level_00.txt\" cannot be read (%s).\n", strerror(errno));
  }
  if (built != 1) return 0;
  game_started = 1;
  _keep_save = 0;
  // A new game is new progress, even at the point a save already names.
  _changed = 1;
  Host_FileMade(_save_name);
  _main_rebuild = 0;
  Main_LevelStarted();
  return 1;
}

// Plays finished level `level` again from its start, the game in progress set aside.
static int Main_StartReplay(int level) {
  if (!_replay) {
    _main_level = game_level;
    _main_point = game_level_point;
    _main_reset = game_level_reset;
    _main_clock = _clock;
    _main_started = game_started;
  }
  _replay = 1;
  _main_rebuild = 1;
  game_level = level;
  game_level_point = 1;
  game_level_reset = GameLevelReset_Playing;
  int origin[2] = {0, 0};
  GameLib_SetPos(origin);
  game_started = GameMap_CreateLevel(level, 1) == 1;
  Main_LevelStarted();
  return game_started;
}

// Back to the game in progress, which is built again when continued.
static void Main_EndReplay() {
  if (!_replay) return;
  _replay = 0;
  game_level = _main_level;
  game_level_point = _main_point;
  game_level_reset = _main_reset;
  _clock = _main_clock;
  game_started = _main_started;
  _finish_noted = 0;
}

// The world holds a replay: the game in progress is built where it stood.
static int Main_RebuildMain() {
  _main_rebuild = 0;
  int was = game_level_reset;
  if (was == GameLevelReset_GameFinished) return 1;  // straight to the end screen
  int origin[2] = {0, 0};
  GameLib_SetPos(origin);
  if (GameMap_CreateLevel(game_level, game_level_point) != 1) {
    game_started = 0;
    return 0;
  }
  game_level_reset = GameLevelReset_Playing;
  game_death_cause = GameDeath_None;
  if (was == GameLevelReset_LevelComplete) Main_LevelStarted();  // the next level's start
  return 1;
}

// The game screen and the screens it opens, until the player goes back to the
// title (or the end screen follows: play = 2).
static void Main_Play() {
  for (;;) {
    _ask = Ask_None;
    GameLib_Loop(ProcGame, PostProcGame, DrawGame);
    if (Draw_Closed() || play == 2) return;
    if (_ask == Ask_Help) {
      Main_ShowHelp();
      if (Draw_Closed()) return;
      continue;
    }
    int level = -1;
    if (_ask == Ask_Levels) {
      level = Main_ChooseLevel();  // after a replayed level: the list again
    } else if (Main_KeyPressed(InputKey_Escape)) {
      Main_OpenPause();
      for (;;) {
        _pause_choice = -1;
        Draw_Loop(ProcPause, DrawPause);
        if (Draw_Closed()) return;
        if (_pause_choice == Pause_Help) {
          Main_ShowHelp();
        } else if (_pause_choice == Pause_Keys) {
          Main_ShowKeys();
        } else if (_pause_choice == Pause_Levels) {
          level = Main_ChooseLevel();
          if (level >= 0) break;
        } else {
          break;
        }
        if (Draw_Closed()) return;
      }
      if (_pause_choice == Pause_Continue) continue;
      if (_pause_choice == Pause_Restart) {
        Main_RestartNow();
        if (!game_started) return;
        continue;
      }
      if (_pause_choice != Pause_Levels) {  // Quit to title
        Main_EndReplay();
        return;
      }
    } else {
      return;  // a level that cannot be played
    }
    if (Draw_Closed()) return;
    if (level < 0) {
      Main_EndReplay();
      return;
    }
    if (!Main_StartReplay(level)) {
      Main_EndReplay();
      return;
    }
  }
}

int Main_Run(int argc, char** argv) {
  Random_Seed((unsigned int)time(nullptr));
  if (argc > 1 && strcmp(argv[1], "debug") == 0) {
    gamelib_debug = 1;
    printf("Debug Mode Activated!\n");
  }
  if (!GameLib_Init(640, 480, "Dark Rooms", 60)) {
    printf("main: cannot open the window or the input; the game cannot run.\n");
    fflush(stdout);
    return 1;
  }
  Settings_Load(_settings_name, &_settings);
  Settings_ApplySound(&_settings);
  Host_SoundMuted(_settings.muted);
  Settings_ApplyKeys(&_settings);
  if (_settings.fullscreen) Draw_SetFullscreen(1);
  img_logo = Draw_LoadImage("data/logo.bmp");
  img_end = Draw_LoadImage("data/end.bmp");
  font = Draw_DefaultFont(255, 255, 255, 255);
  GameEnts_Init();
  char name[4];
  while (_level_count < Records_MaxLevels && GameMap_LevelName(_level_count, name, sizeof name))
    _level_count++;
  Records_Load(_records_name);
  LoadGame(_save_name);
  Draw_SetLeave(Main_SaveNow);
  GameLib_SetFrameStep(Main_FrameStep);

  while (!Draw_Closed()) {
    play = 0;
    _ask = Ask_None;
    _title_sel = 0;
    Draw_Loop(ProcTitle, DrawTitle);
    if (Draw_Closed()) break;
    if (_ask == Ask_Help) {
      Main_ShowHelp();
      continue;
    }
    if (_ask == Ask_Levels) {
      int level = Main_ChooseLevel();
      if (level < 0 || !Main_StartReplay(level)) {
        Main_EndReplay();
        continue;
      }
      play = 1;
    }
    if (play == 0) break;
    if (play == 1) {
      if (game_started && _main_rebuild && !_replay && !Main_RebuildMain()) continue;
      if (!game_started && !Main_NewGame()) continue;  // back to the title
      Main_Play();
    }
    if (play == 2 && !Draw_Closed()) Draw_Loop(ProcEnd, DrawEnd);
  }

  // Leaving always writes the save, as it always has; the record once played.
  SaveGameAtExit(_save_name);
  _changed = 0;
  Main_SaveNow();
  Draw_Quit();
  return 0;
}
