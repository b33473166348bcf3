// Lays every sprite and every strip frame of data/ side by side in one picture,
// in two rows per group: at full light, and at a tint (0.4 unless -tint says
// otherwise) as an unlit room near the player or a lamp shows them. Below, a
// small room built from the sprites, lit the way the game lights it, shows how
// they stand on their cells.
//
//   contactsheet [-tint K] [datadir] [out.bmp]   (defaults: 0.4, data, contactsheet.bmp)
//
// The result is a 24-bit bitmap; `convert contactsheet.bmp sheet.png` makes a PNG.
// The pictures, their strips and offsets come from the game's catalogue, and the
// room's light from its templates, tinted the way the game tints entities.
// Depends on: GameEnts (catalogue, templates, the save point's behaviour),
// MapSymbols (what the room's symbols place),
// Entity (tinting); no window.

#include "tools/art/canvas.inc"

#include "game/GameEnts.h"
#include "game/MapSymbols.h"
#include "physics/Entity.h"

struct Entry {
  std::string name;  // file name without folder and ".bmp"
  int frames;
  int ox, oy;  // the game's drawing offset, to stand each sprite on its cell
};

// The catalogue's pictures, named by their files.
static std::vector<Entry> Entries() {
  int n = 0;
  const GameEnts_Picture* p = GameEnts_Pictures(&n);
  std::vector<Entry> out;
  for (int i = 0; i < n; i++) {
    std::string f = p[i].file;
    size_t slash = f.rfind('/');
    std::string name = f.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.size() - 4);  // ".bmp"
    out.push_back({name, p[i].frames > 0 ? p[i].frames : 1, p[i].ox, p[i].oy});
  }
  return out;
}

// Paints src over dst at (x, y) with the colour channels multiplied by r, g, b
// (clamped to 1, as the drawing's colour is).
static void PasteTinted(Image& dst, const Image& src, int x, int y, float r, float g, float b) {
  float k[3] = {r, g, b};
  for (float& v : k) v = v < 0 ? 0 : v > 1 ? 1 : v;
  for (int j = 0; j < src.h; j++)
    for (int i = 0; i < src.w; i++) {
      Rgba c = src.px[(size_t)j * src.w + i];
      c.r = (uint8_t)(c.r * k[0]);
      c.g = (uint8_t)(c.g * k[1]);
      c.b = (uint8_t)(c.b * k[2]);
      Img_Blend(dst, x + i, y + j, c);
    }
}

struct Thing {
  const char* name;  // picture
  const char* kind;  // template
  int ci, cj;        // cell
  int frame;
  Entity* e;  // a copy of the template on the cell, lit as the game lights it
};

int main(int argc, char** argv) {
  float tint = 0.4f;
  if (argc > 2 && !strcmp(argv[1], "-tint")) {
    tint = (float)atof(argv[2]);
    if (!(tint >= 0 && tint <= 1)) {
      printf("contactsheet: the tint must lie between 0 and 1, not %s\n", argv[2]);
      return 1;
    }
    argc -= 2;
    argv += 2;
  }
  std::string dir = argc > 1 ? argv[1] : "data";
  std::string out = argc > 2 ? argv[2] : "contactsheet.bmp";
  const std::vector<Entry> kEntries = Entries();
  const int n = (int)kEntries.size();
  std::vector<Image> imgs(n);
  int bad = 0;
  for (int i = 0; i < n; i++)
    if (!Bmp_Read(dir + "/" + kEntries[i].name + ".bmp", &imgs[i])) bad++;
  GameEnts_InitTemplates();
  if (bad) return 1;

  // Frames in a grid of 40 by 104 pixel slots, 15 to a row; each group of
  // two rows shows the same frames at full light and at the tint.
  std::vector<Image> frames;
  for (int i = 0; i < n; i++) {
    int fw = imgs[i].w / kEntries[i].frames;
    for (int f = 0; f < kEntries[i].frames; f++)
      frames.push_back(Img_Crop(imgs[i], f * fw, 0, fw, imgs[i].h));
  }
  const int per = 15, sw = 40, sh = 104;
  int groups = ((int)frames.size() + per - 1) / per;
  const int scene_w = 12 * 32, scene_h = 9 * 32;
  int W = per * sw + 8, H = groups * 2 * sh + scene_h + 24;
  Image sheet = Img_New(W, H);
  Img_Rect(sheet, 0, 0, W, H, C(0, 0, 0));
  for (size_t k = 0; k < frames.size(); k++) {
    int g = (int)k / per, col = (int)k % per;
    for (int t = 0; t < 2; t++) {
      int x = 4 + col * sw, y = (g * 2 + t) * sh + 4;
      // A faint cell marker: where the sprite's own cell lies.
      const Image& fr = frames[k];
      Img_Rect(sheet, x + 4, y + sh - 8 - 32, 32, 32, C(24, 24, 32));
      float k = t ? tint : 1.0f;
      PasteTinted(sheet, fr, x + 4, y + sh - 8 - fr.h, k, k, k);
    }
  }

  // The sample room: walls at the back, floors, hazards and the cast. A pit
  // and the broken robot each have a wall in front, as they often do in a
  // level, to show what of them the wall leaves.
  // clang-format off
  const char* map[9] = {
    "############",
    "#..l...V...#",
    "#.B.|..S.>.#",
    "#...#.L..E.#",
    "#.r..A...f.#",
    "#.<.......F#",
    "#....S.....#",
    "#.B..|.Px.a#",
    "mmmmmmmmmmmm",
  };
  // clang-format on
  std::vector<Thing> things;
  auto idx = [&](const char* name) {
    for (int i = 0; i < n; i++)
      if (kEntries[i].name == name) return i;
    return -1;
  };
  for (int j = 0; j < 9; j++)
    for (int i = 0; i < 12; i++) {
      char c = map[j][i];
      auto floorish = [&](char d) { return MapSymbol_Has(d, MapTrait_Floor) || !MapSymbol_Of(d); };
      bool fl = floorish(c);
      bool left = i > 0 && floorish(map[j][i - 1]), right = i < 11 && floorish(map[j][i + 1]);
      if (fl) {
        const char* f = left && right ? "floor"
                        : right       ? "floor_left"
                        : left        ? "floor_right"
                                      : "floor_center";
        things.push_back({f, f, i, j, 0, nullptr});
      }
      // A map symbol places its template, shown by the picture of the same
      // name unless the sheet says otherwise; the others are the sheet's own.
      const MapSymbol* ms = MapSymbol_Of(c);
      const char* kind = ms ? ms->tmpl : nullptr;
      const char* o = kind;
      int frame = 0;
      switch (c) {
        case 'S': o = j == 2 ? "save_point_active" : "save_point"; break;
        case 'E': o = "exit_point"; break;
        case 'F': o = "end_point"; break;
        case 'f':
          o = kind = "fire";
          frame = 1;
          break;
        case 'x': o = kind = "player_broken"; break;
        case 'P': o = "player_down", kind = "player"; break;
        case 'a': o = kind = "arrow_left"; break;
      }
      if (o) things.push_back({o, kind, i, j, frame, nullptr});
    }
  // overwritten pit: draw the filled one beside
  things.push_back({"barrel2", "hole_filled", 5, 2, 0, nullptr});
  // Draw floors and pits first, then save points, then the rest by row, as the game sorts.
  auto layer = [&](const Thing& t) {
    std::string s = t.name;
    if (s.rfind("floor", 0) == 0 || s.rfind("hole", 0) == 0 || s == "barrel2") return 0;
    if (s.rfind("save", 0) == 0) return 1;
    return 2;
  };
  // The room's entities, copies of the game's templates; the active save
  // point is made so by the player touching it, as in play.
  std::vector<Entity*> ents;
  Entity* player = nullptr;
  for (Thing& t : things) {
    Entity* tmpl = GameEnts_Template(t.kind);
    if (!tmpl) {
      printf("contactsheet: the game has no template \"%s\"\n", t.kind);
      return 1;
    }
    t.e = Entity_Copy(tmpl);
    vec2_set(t.e->pos, t.ci * 32 + 16.0f, t.cj * 32 + 16.0f);
    ents.push_back(t.e);
    if (!strcmp(t.kind, "player")) player = t.e;
  }
  for (Thing& t : things)
    if (player && !strcmp(t.name, "save_point_active")) savepoint_overlap(t.e, player);
  for (Entity* e : ents) Entity_Iluminate(e, ents.data(), (int)ents.size());
  Image room = Img_New(scene_w, scene_h);
  for (int pass = 0; pass < 3; pass++)
    for (int j = 0; j < 9; j++)
      for (const Thing& t : things) {
        if (layer(t) != pass || t.cj != j) continue;
        int e = idx(t.name);
        const Entry& en = kEntries[e];
        int fw = imgs[e].w / en.frames;
        Image fr = Img_Crop(imgs[e], t.frame * fw, 0, fw, imgs[e].h);
        int x = t.ci * 32 + 16, y = t.cj * 32 + 16;
        const float* c = t.e->color;
        PasteTinted(room, fr, x + en.ox, y + en.oy, c[0], c[1], c[2]);
      }
  Img_Paste(sheet, room, 4, groups * 2 * sh + 16);
  for (Entity* e : ents) Entity_Destroy(e);  // back to the free list, as the world does
  return File_Write(out, Bmp_Encode(sheet, 24)) ? 0 : 1;
}
