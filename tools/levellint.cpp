// levelcheck's lint: reads a level file as the loader does and reports, in
// the compiler form, what is malformed, open, unreachable, hidden or dark.
// Depends on: tools/levelcheck (the headless catalogue), game/GameMap (the
// loader builds the level), game/GameEnts (kinds), engine/GameLib (the world's
// list), physics/Entity (the game's own tint computation), platform/Draw and
// platform/Anim (picture sizes, offsets and opaque pixels).
#include "tools/levellint.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "engine/GameLib.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "game/MapSymbols.h"
#include "platform/Anim.h"
#include "platform/DrawGL.h"
#include "tools/levelcheck.h"
#include "tools/levelsolve.h"

constexpr int kCell = 32;
constexpr int kMaxCells = 512;  // a row is read as at most 1024 characters
constexpr int kMaxLine = 1024;

// The map as text: symbols and parameters by cell, blanks where rows are short.
struct LevelLint_Map {
  int w = 0, h = 0;
  std::vector<std::string> sym, param;
  char At(int i, int j) const { return i < 0 || j < 0 || i >= w || j >= h ? ' ' : sym[j][i]; }
};

struct LevelLint_Ctx {
  const char* fname;
  LevelLint_Map map;
  std::vector<LevelLint_Finding> out;
  void Add(int i, int j, int severity, const std::string& text) {
    out.push_back({j + 2, 2 * i + 1, severity, text});
  }
};

static std::string LevelLint_Where(int i, int j) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%d:%d", j + 2, 2 * i + 1);
  return buf;
}

// How a finding names a cell outside the room: the map's edge or a blank cell.
static std::string LevelLint_Outside(const LevelLint_Map& m, int x, int y) {
  if (x < 0 || y < 0 || x >= m.w || y >= m.h) return "the edge of the map";
  return "the blank at " + LevelLint_Where(x, y);
}

static std::string LevelLint_Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
static std::string LevelLint_Printf(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  return buf;
}

// ---------------------------------------------------------------- symbols

static int LevelLint_IsWall(char c) {
  return MapSymbol_Has(c, MapTrait_Wall);
}

static int LevelLint_Known(char c) {
  return c == ' ' || MapSymbol_Of(c) != nullptr;
}

// What a designer calls the thing a symbol places (a blank reads as floor).
static const char* LevelLint_Name(char c) {
  const MapSymbol* s = MapSymbol_Of(c);
  return s ? s->name : "floor";
}

// The symbols, for the finding that names an unknown one: ". # m r l ... ".
static std::string LevelLint_SymbolList() {
  int n = 0;
  const MapSymbol* all = MapSymbol_All(&n);
  std::string list;
  for (int k = 0; k < n; k++) (list += all[k].sym) += ' ';
  return list;
}

// ---------------------------------------------------------------- reading

// Splits the file into lines as the loader reads them (carriage returns
// dropped). 0 if it cannot be read.
static int LevelLint_ReadLines(const char* fname, std::vector<std::string>* lines) {
  FILE* f = fopen(fname, "rb");
  if (!f) return 0;
  std::string cur;
  int c;
  while ((c = fgetc(f)) != EOF) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines->push_back(cur);
      cur.clear();
    } else {
      cur += (char)c;
    }
  }
  if (!cur.empty()) lines->push_back(cur);
  fclose(f);
  return 1;
}

// The first line and the rows: errors for what the loader would misread.
// 0 when the size itself is unusable and nothing else can be checked.
static int LevelLint_Parse(LevelLint_Ctx* ctx, const std::vector<std::string>& lines) {
  std::string first = lines.empty() ? "" : lines[0];
  int w = 0, h = 0;
  if (sscanf(first.c_str(), "%d %d", &w, &h) != 2) {
    ctx->out.push_back({1, 1, LevelLint_Error,
                        "the first line must hold the width and the height in cells, as two "
                        "numbers (\"12 8\")"});
    return 0;
  }
  if (w < 0 || h < 0) {
    ctx->out.push_back(
        {1, 1, LevelLint_Error,
         LevelLint_Printf("negative size %d x %d: write the width and height in cells", w, h)});
    return 0;
  }
  if (w > kMaxCells) {
    ctx->out.push_back(
        {1, 1, LevelLint_Error,
         LevelLint_Printf("width %d is more than the %d cells a row can hold", w, kMaxCells)});
    w = kMaxCells;
  }
  LevelLint_Map& m = ctx->map;
  m.w = w;
  m.h = h;
  m.sym.assign(h, std::string(w, ' '));
  m.param.assign(h, std::string(w, ' '));
  for (int j = 0; j < h; j++) {
    std::string row = j + 1 < (int)lines.size() ? lines[j + 1] : "";
    int line = j + 2;
    if ((int)row.size() > kMaxLine) {
      ctx->out.push_back({line, kMaxLine + 1, LevelLint_Error,
                          LevelLint_Printf("the line is %d characters long; the loader reads "
                                           "its first %d and drops the rest",
                                           (int)row.size(), kMaxLine)});
    }
    for (int i = 0; i < w && 2 * i < (int)row.size(); i++) {
      m.sym[j][i] = row[2 * i];
      if (2 * i + 1 < (int)row.size()) m.param[j][i] = row[2 * i + 1];
      if (!LevelLint_Known(m.sym[j][i])) {
        ctx->Add(i, j, LevelLint_Error,
                 LevelLint_Printf("unknown symbol '%c': use one of %sor a blank", m.sym[j][i],
                                  LevelLint_SymbolList().c_str()));
        m.sym[j][i] = ' ';
      }
    }
    size_t last = row.find_last_not_of(" \t");
    if (last != std::string::npos && (int)last >= 2 * w) {
      size_t extra = row.find_first_not_of(" \t", 2 * (size_t)w);
      ctx->out.push_back({line, (int)extra + 1, LevelLint_Error,
                          LevelLint_Printf("the row has %d cells, more than the width %d: widen "
                                           "the first line or shorten the row",
                                           (int)last / 2 + 1, w)});
    }
  }
  return 1;
}

// ---------------------------------------------------------------- save points and exits

// Last level: no level file numbered one more beside this one.
static int LevelLint_IsLast(const char* fname) {
  const char* base = strrchr(fname, '/');
  base = base ? base + 1 : fname;
  int n = 0;
  char tail[8] = "";
  if (sscanf(base, "level_%d%7s", &n, tail) != 2 || strcmp(tail, ".txt") != 0) return 0;
  std::string next = std::string(fname, base - fname) + LevelLint_Printf("level_%02d.txt", n + 1);
  return access(next.c_str(), F_OK) != 0;
}

static void LevelLint_Points(LevelLint_Ctx* ctx) {
  const LevelLint_Map& m = ctx->map;
  int seen[10][2];
  for (auto& s : seen) s[0] = -1;
  int exits = 0, ends = 0;
  for (int j = 0; j < m.h; j++) {
    for (int i = 0; i < m.w; i++) {
      char c = m.sym[j][i];
      if (c == 'E') exits++;
      if (c == 'F') ends++;
      if (c != 'S') continue;
      char d = m.param[j][i];
      if (d < '0' || d > '9') {
        ctx->Add(i, j, LevelLint_Error,
                 "save point without a number: write a digit right after the S (S1, S2...)");
        continue;
      }
      int k = d - '0';
      if (seen[k][0] >= 0) {
        ctx->Add(i, j, LevelLint_Error,
                 LevelLint_Printf("save point %d is also at %s: number each save point once", k,
                                  LevelLint_Where(seen[k][0], seen[k][1]).c_str()));
      } else {
        seen[k][0] = i;
        seen[k][1] = j;
      }
    }
  }
  if (seen[1][0] < 0) {
    ctx->out.push_back(
        {1, 1, LevelLint_Error, "no save point S1: the player starts there; place an S1"});
  }
  if (LevelLint_IsLast(ctx->fname)) {
    if (ends == 0) {
      ctx->out.push_back({1, 1, LevelLint_Error,
                          "the last level has no end point F: place one where the game ends"});
    }
    return;
  }
  if (exits == 0) {
    ctx->out.push_back({1, 1, LevelLint_Error,
                        "no exit E: the player cannot go on to the next level; place an E"});
  }
  for (int j = 0; j < m.h; j++) {
    for (int i = 0; i < m.w; i++) {
      if (m.sym[j][i] == 'F') {
        ctx->Add(i, j, LevelLint_Error,
                 "an end point in a level that is not the last (another level file follows): "
                 "use an exit E");
      }
    }
  }
}

// ---------------------------------------------------------------- rooms and reach

// Cells reached from the start cells, stepping along the axes onto cells that
// pass(c) allows.
static std::vector<std::vector<char>> LevelLint_Flood(const LevelLint_Map& m,
                                                      const std::vector<std::pair<int, int>>& from,
                                                      int (*pass)(char c)) {
  std::vector<std::vector<char>> seen(m.h, std::vector<char>(m.w, 0));
  std::vector<std::pair<int, int>> todo;
  for (auto [i, j] : from) {
    seen[j][i] = 1;
    todo.push_back({i, j});
  }
  const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  while (!todo.empty()) {
    auto [i, j] = todo.back();
    todo.pop_back();
    for (const auto& s : step) {
      int x = i + s[0], y = j + s[1];
      if (x < 0 || y < 0 || x >= m.w || y >= m.h || seen[y][x] || !pass(m.sym[y][x])) continue;
      seen[y][x] = 1;
      todo.push_back({x, y});
    }
  }
  return seen;
}

// Where the player can be: anything but a wall piece or a blank.
static int LevelLint_Standable(char c) {
  return c != ' ' && !LevelLint_IsWall(c);
}

// The way on once every pit is filled: lava still kills.
static int LevelLint_Passable(char c) {
  return MapSymbol_Has(c, MapTrait_Passable);
}

static std::vector<std::pair<int, int>> LevelLint_Find(const LevelLint_Map& m, char c, char param) {
  std::vector<std::pair<int, int>> cells;
  for (int j = 0; j < m.h; j++) {
    for (int i = 0; i < m.w; i++) {
      if (m.sym[j][i] == c && (!param || m.param[j][i] == param)) cells.push_back({i, j});
    }
  }
  return cells;
}

// The player walks anywhere there is no wall piece, so a room must be closed
// by them; and a player pressed hard into a wall can work its way into it, so
// the wall must be two cells thick wherever the other side is open.
static void LevelLint_Rooms(LevelLint_Ctx* ctx) {
  const LevelLint_Map& m = ctx->map;
  std::vector<std::pair<int, int>> points = LevelLint_Find(m, 'S', 0);
  if (points.empty()) return;
  std::vector<std::vector<char>> seen = LevelLint_Flood(m, points, LevelLint_Standable);
  const int step[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (int j = 0; j < m.h; j++) {
    for (int i = 0; i < m.w; i++) {
      if (!seen[j][i]) continue;
      int open = 0;
      for (const auto& s : step) {
        int x = i + s[0], y = j + s[1];
        if (LevelLint_Standable(m.At(x, y)) || LevelLint_IsWall(m.At(x, y))) continue;
        ctx->Add(i, j, LevelLint_Error,
                 "the room is open: the player can walk from here onto " +
                     LevelLint_Outside(m, x, y) + "; close it with wall pieces");
        open = 1;
        break;
      }
      for (int dj = -2; dj <= 2 && !open; dj++) {
        for (int di = -2; di <= 2 && !open; di++) {
          int x = i + di, y = j + dj;
          if (m.At(x, y) != ' ') continue;
          ctx->Add(i, j, LevelLint_Error,
                   "the wall is one cell thick toward " + LevelLint_Outside(m, x, y) +
                       ": make it two cells thick, a player pressed into it can work through");
          open = 1;
        }
      }
    }
  }
}

static void LevelLint_Reach(LevelLint_Ctx* ctx) {
  const LevelLint_Map& m = ctx->map;
  std::vector<std::pair<int, int>> goals = LevelLint_Find(m, 'E', 0);
  std::vector<std::pair<int, int>> ends = LevelLint_Find(m, 'F', 0);
  goals.insert(goals.end(), ends.begin(), ends.end());
  std::vector<std::pair<int, int>> start = LevelLint_Find(m, 'S', '1');
  if (goals.empty() || start.empty()) return;
  auto reaches = [&](std::pair<int, int> from) {
    std::vector<std::vector<char>> seen = LevelLint_Flood(m, {from}, LevelLint_Passable);
    for (auto [i, j] : goals) {
      if (seen[j][i]) return true;
    }
    return false;
  };
  if (!reaches(start[0])) {
    auto [i, j] = goals[0];
    ctx->Add(i, j, LevelLint_Error,
             LevelLint_Printf("the %s cannot be reached from S1 at %s, even with every pit "
                              "filled: open a way that does not cross lava or walls",
                              LevelLint_Name(m.sym[j][i]),
                              LevelLint_Where(start[0].first, start[0].second).c_str()));
  }
  for (auto [i, j] : LevelLint_Find(m, 'S', 0)) {
    char d = m.param[j][i];
    if (d == '1' || d < '0' || d > '9' || reaches({i, j})) continue;
    ctx->Add(i, j, LevelLint_Error,
             LevelLint_Printf("from save point %c the %s cannot be reached, even with every pit "
                              "filled: a player rebuilt here is stuck; open a way on",
                              d, LevelLint_Name(m.sym[goals[0].second][goals[0].first])));
  }
}

// A player who has jammed a barrel starts the part over by dying, so the
// barrel's room needs a pit or lava.
static void LevelLint_BarrelRooms(LevelLint_Ctx* ctx) {
  const LevelLint_Map& m = ctx->map;
  for (auto [i, j] : LevelLint_Find(m, 'B', 0)) {
    std::vector<std::vector<char>> seen = LevelLint_Flood(m, {{i, j}}, LevelLint_Standable);
    int found = 0;
    for (int y = 0; y < m.h && !found; y++) {
      for (int x = 0; x < m.w && !found; x++) {
        found = seen[y][x] && (m.sym[y][x] == '|' || m.sym[y][x] == 'L');
      }
    }
    if (!found) {
      ctx->Add(i, j, LevelLint_Warning,
               "no pit or lava within reach of this barrel: a player who jams it cannot start "
               "the part over; put one in its room");
    }
  }
}

// ---------------------------------------------------------------- what the player sees

// The cell of an entity placed by the loader.
static void LevelLint_CellOf(const Entity* e, int* i, int* j) {
  *i = (int)(e->pos[0] / kCell);
  *j = (int)(e->pos[1] / kCell);
}

// The world rectangle its picture covers where it is not transparent:
// x0, y0, x1, y1 (x1, y1 one past). 0 when it shows nothing.
static int LevelLint_PictureBox(Entity* e, int* r) {
  int ox = 0, oy = 0, w = 0, h = 0;
  AnimPlay_GetOffset(&e->anim, &ox, &oy);
  AnimPlay_GetSize(&e->anim, &w, &h);
  int box[4] = {0, 0, w, h};
  if (!e->anim.anim && e->anim.img && !Draw_GetOpaqueBox(e->anim.img, box)) return 0;
  if (box[2] <= 0 || box[3] <= 0) return 0;
  r[0] = (int)e->pos[0] + ox + box[0];
  r[1] = (int)e->pos[1] + oy + box[1];
  r[2] = r[0] + box[2];
  r[3] = r[1] + box[3];
  return 1;
}

// Drawn after `e` by the world step's sort: a higher layer, or the same layer and lower down.
static int LevelLint_DrawnOver(const Entity* over, const Entity* e) {
  return over->zorder > e->zorder || (over->zorder == e->zorder && over->pos[1] > e->pos[1]);
}

static int LevelLint_Watched(char c) {
  return MapSymbol_Has(c, MapTrait_Watched);
}

// An object of the map hidden under sprites drawn after it over more than half
// of its cell; and one whose light from everything but the player is too dim.
static void LevelLint_Sight(LevelLint_Ctx* ctx) {
  const LevelLint_Map& m = ctx->map;
  LevelCheck_Init();
  if (!GameMap_CreateLevelFile(ctx->fname, 1)) return;
  std::vector<Entity*> all, lights;
  for (int k = 0; k < GameLib_NumEntities(); k++) {
    Entity* e = GameLib_GetEntity(k);
    if (!e || GameLib_EntityState(k) != EntitySlot_Listed || e->type == Ent_Player) continue;
    all.push_back(e);
    if (e->flags & EntityFlag_Light) lights.push_back(e);
  }
  for (Entity* e : all) {
    int i = 0, j = 0;
    LevelLint_CellOf(e, &i, &j);
    char c = m.At(i, j);
    if (e->type == Ent_Floor || !LevelLint_Watched(c)) continue;
    std::string what = LevelLint_Name(c);

    // Hidden: the pixels of its cell square that later sprites cover.
    int cx = (int)e->pos[0] - kCell / 2, cy = (int)e->pos[1] - kCell / 2;
    std::vector<char> covered(kCell * kCell, 0);
    Entity* worst = nullptr;
    int worst_area = 0;
    for (Entity* o : all) {
      if (o == e || !LevelLint_DrawnOver(o, e)) continue;
      int r[4];
      if (!LevelLint_PictureBox(o, r)) continue;
      int x0 = std::max(r[0], cx), x1 = std::min(r[2], cx + kCell);
      int y0 = std::max(r[1], cy), y1 = std::min(r[3], cy + kCell);
      if (x0 >= x1 || y0 >= y1) continue;
      for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) covered[(y - cy) * kCell + (x - cx)] = 1;
      }
      if ((x1 - x0) * (y1 - y0) > worst_area) {
        worst_area = (x1 - x0) * (y1 - y0);
        worst = o;
      }
    }
    int area = (int)std::count(covered.begin(), covered.end(), 1);
    if (worst && 2 * area > kCell * kCell) {
      int oi = 0, oj = 0;
      LevelLint_CellOf(worst, &oi, &oj);
      std::string occ = LevelLint_Name(m.At(oi, oj));
      std::string place =
          oi == i && oj == j + 1 ? "the cell below the " + what : "where it covers the " + what;
      ctx->Add(i, j, LevelLint_Warning,
               LevelLint_Printf("the %s is hidden (%d%% of its cell) under the %s at %s, drawn "
                                "over it: move the %s off %s",
                                what.c_str(), area * 100 / (kCell * kCell), occ.c_str(),
                                LevelLint_Where(oi, oj).c_str(), occ.c_str(), place.c_str()));
    }

    // Dark: the game's own tint computation, without the player's light.
    // Only what can kill must show before the player is on it; a barrel in
    // an unlit alcove is a thing to find, not a trap.
    if (e->flags & EntityFlag_Light) continue;  // drawn at full brightness
    if (!MapSymbol_Has(c, MapTrait_Hazard)) continue;
    const int* aim = MapSymbol_Of(c)->aim;
    int shooter = aim[0] || aim[1];
    // Only a shooter whose arrows fly somewhere the player can be matters.
    if (shooter && !LevelLint_Passable(m.At(i + aim[0], j + aim[1]))) continue;
    Entity_Iluminate(e, lights.data(), (int)lights.size());
    float light = std::max(e->color[0], std::max(e->color[1], e->color[2]));
    if (light >= LevelLint_DarkBelow) continue;
    ctx->Add(i, j, LevelLint_Warning,
             LevelLint_Printf("the %s is in the dark (light %.2f without the player's, %.2f "
                              "needed)%s: put a lamp within 3 cells",
                              what.c_str(), light, LevelLint_DarkBelow,
                              shooter ? ", so its arrows come unseen" : ""));
  }
}

// ---------------------------------------------------------------- the solver

// Every segment solved on the cell model: one that cannot be finished is an
// error; a spare pit that lets the route skip an arrow lane a warning; with
// notes, a segment where no push can go wrong and the plain plan works is noted.
static void LevelLint_Solve(LevelLint_Ctx* ctx, int notes) {
  std::vector<int> warned;  // spare pits already named, from an earlier save point
  LevelSolve_Limits lim;
  lim.states = LevelLint_SolveStates;
  lim.seconds = LevelLint_SolveSeconds;
  for (int n = 0; n < 10; n++) {
    LevelSolve_Model m;
    if (LevelSolve_Load(ctx->fname, n, &m, nullptr) != 1) continue;
    int ask = LevelSolve_AskSpare | (notes ? LevelSolve_AskTraps | LevelSolve_AskGreedy : 0);
    LevelSolve_Findings f = LevelSolve_Analyse(m, lim, ask);
    int i = 0, j = 0;
    LevelSolve_CellXY(m, m.start, &i, &j);
    const LevelSolve_Result& r = f.best;
    if (r.status == LevelSolve_NoSolution) {
      ctx->Add(i, j, LevelLint_Error,
               LevelLint_Printf("no solution from S%d: on the cells, no order of pushes opens a "
                                "way to the exit; run levelcheck -solve to see what is reached",
                                n));
      continue;
    }
    if (r.status != LevelSolve_Solved) {
      ctx->Add(i, j, LevelLint_Warning,
               LevelLint_Printf("the solver stopped at its %s from S%d after %ld states: run "
                                "levelcheck -solve to search further",
                                r.status == LevelSolve_StateBudget ? "state budget" : "time limit",
                                n, r.states));
      continue;
    }
    for (size_t k = 0; k < f.skip_pits.size(); k++) {
      int pit = m.pits[f.skip_pits[k]];
      if (std::find(warned.begin(), warned.end(), pit) != warned.end()) continue;
      warned.push_back(pit);
      int pi = 0, pj = 0;
      LevelSolve_CellXY(m, pit, &pi, &pj);
      ctx->Add(pi, pj, LevelLint_Warning,
               LevelLint_Printf("the spiked pit is spare from S%d, and filling it lets the route "
                                "skip the lane of the arrow shooter at %s: make the way past it "
                                "need the lane too, or take it out",
                                n, LevelSolve_Where(m, m.lanes[f.skip_lanes[k]].shooter).c_str()));
    }
    if (notes && f.traps == 0 && f.traps_complete && f.greedy) {
      ctx->Add(i, j, LevelLint_Note,
               r.pushes == 0
                   ? LevelLint_Printf("no decision to make from S%d: the exit is walked to "
                                      "without a push",
                                      n)
                   : LevelLint_Printf("no decision to make from S%d: no push loses the segment, "
                                      "and pushing the nearest barrel into the nearest pit on the "
                                      "way finishes it",
                                      n));
    }
  }
}

// ---------------------------------------------------------------- the whole check

std::vector<LevelLint_Finding> LevelLint_Check(const char* fname, int notes) {
  LevelLint_Ctx ctx;
  ctx.fname = fname;
  std::vector<std::string> lines;
  if (!LevelLint_ReadLines(fname, &lines)) {
    std::string why = std::string("cannot be opened (") + strerror(errno) + ")";
    ctx.out.push_back({1, 1, LevelLint_Error, why});
    return ctx.out;
  }
  if (LevelLint_Parse(&ctx, lines)) {
    LevelLint_Points(&ctx);
    LevelLint_Rooms(&ctx);
    LevelLint_Reach(&ctx);
    LevelLint_BarrelRooms(&ctx);
    LevelLint_Sight(&ctx);
    // A map with errors of form would only add noise.
    int errors = 0;
    for (const LevelLint_Finding& f : ctx.out) errors += f.severity == LevelLint_Error;
    if (!errors) LevelLint_Solve(&ctx, notes);
  }
  std::stable_sort(ctx.out.begin(), ctx.out.end(),
                   [](const LevelLint_Finding& a, const LevelLint_Finding& b) {
                     return a.line != b.line ? a.line < b.line : a.col < b.col;
                   });
  return ctx.out;
}

std::string LevelLint_Format(const char* fname, const LevelLint_Finding& f) {
  return LevelLint_Printf("%s:%d:%d: %s: %s", fname, f.line, f.col,
                          f.severity == LevelLint_Error  ? "error"
                          : f.severity == LevelLint_Note ? "note"
                                                         : "warning",
                          f.text.c_str());
}
