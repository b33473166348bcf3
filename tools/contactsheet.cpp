// Lays every sprite and every strip frame of data/ side by side in one picture,
// in two rows per group: at full light, and at a tint (0.4 unless -tint says
// otherwise) as an unlit room near the player or a lamp shows them. Below, a
// small room built from the sprites, lit the way the game lights it, shows how
// they stand on their cells.
//
//   contactsheet [-tint K] [datadir] [out.bmp]   (defaults: 0.4, data, contactsheet.bmp)
//
// The result is a 24-bit bitmap; `convert contactsheet.bmp sheet.png` makes a PNG.

#include "tools/art/canvas.inc"

struct Entry {
  const char* name;
  int frames;
  int ox, oy;  // the game's drawing offset, to stand each sprite on its cell
  bool glows;  // drawn at full light by the game whatever the light around
};

// clang-format off
static const Entry kEntries[] = {
  {"barrel", 1, -16, -32, false}, {"barrel2", 1, -16, -16, false}, {"floor", 1, -16, -16, false},
  {"floor_left", 1, -16, -16, false}, {"floor_right", 1, -16, -16, false}, {"floor_center", 1, -16, -16, false},
  {"column", 1, -16, -80, false}, {"column_faded", 1, -16, -80, false}, {"rock", 1, -16, -32, false},
  {"lamp", 1, -16, -48, true}, {"hole_spiked", 1, -16, -16, false}, {"hole_lava", 2, -16, -16, true},
  {"player_up", 1, -16, -48, true}, {"player_down", 1, -16, -48, true}, {"player_left", 1, -16, -48, true},
  {"player_right", 1, -16, -48, true}, {"save_point", 1, -16, -16, true}, {"save_point_active", 2, -16, -16, true},
  {"exit_point", 2, -16, -48, true}, {"end_point", 1, -16, -32, true}, {"arrowshooter_up", 1, -16, -16, false},
  {"arrowshooter_down", 1, -16, -16, false}, {"arrowshooter_left", 1, -16, -16, false},
  {"arrowshooter_right", 1, -16, -16, false}, {"arrow_up", 1, -16, -16, true}, {"arrow_down", 1, -16, -16, true},
  {"arrow_left", 1, -16, -16, true}, {"arrow_right", 1, -16, -16, true}, {"fire", 3, -16, -48, true},
  {"player_broken", 1, -16, -48, false},
};
// clang-format on

// Paints src over dst at (x, y) with every colour channel multiplied by k.
static void PasteTinted(Image& dst, const Image& src, int x, int y, float k) {
  for (int j = 0; j < src.h; j++)
    for (int i = 0; i < src.w; i++) {
      Rgba c = src.px[(size_t)j * src.w + i];
      c.r = (uint8_t)(c.r * k);
      c.g = (uint8_t)(c.g * k);
      c.b = (uint8_t)(c.b * k);
      Img_Blend(dst, x + i, y + j, c);
    }
}

struct Thing {
  const char* name;
  int ci, cj;  // cell
  int frame;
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
  const int n = (int)(sizeof kEntries / sizeof kEntries[0]);
  std::vector<Image> imgs(n);
  int bad = 0;
  for (int i = 0; i < n; i++)
    if (!Bmp_Read(dir + "/" + kEntries[i].name + ".bmp", &imgs[i])) bad++;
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
      PasteTinted(sheet, fr, x + 4, y + sh - 8 - fr.h, t ? tint : 1.0f);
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
      if (!strcmp(kEntries[i].name, name)) return i;
    return -1;
  };
  for (int j = 0; j < 9; j++)
    for (int i = 0; i < 12; i++) {
      char c = map[j][i];
      auto floorish = [&](char d) { return d != '|' && d != 'L'; };
      bool fl = floorish(c);
      bool left = i > 0 && floorish(map[j][i - 1]), right = i < 11 && floorish(map[j][i + 1]);
      if (fl)
        things.push_back({left && right ? "floor"
                          : right       ? "floor_left"
                          : left        ? "floor_right"
                                        : "floor_center",
                          i, j, 0});
      const char* o = nullptr;
      int frame = 0;
      switch (c) {
        case '#': o = "column"; break;
        case 'm': o = "column_faded"; break;
        case 'l': o = "lamp"; break;
        case 'B': o = "barrel"; break;
        case '|': o = "hole_spiked"; break;
        case 'L': o = "hole_lava"; break;
        case 'S': o = j == 2 ? "save_point_active" : "save_point"; break;
        case 'E': o = "exit_point"; break;
        case 'F': o = "end_point"; break;
        case 'V': o = "arrowshooter_down"; break;
        case '>': o = "arrowshooter_right"; break;
        case '<': o = "arrowshooter_left"; break;
        case 'A': o = "arrowshooter_up"; break;
        case 'r': o = "rock"; break;
        case 'f':
          o = "fire";
          frame = 1;
          break;
        case 'x': o = "player_broken"; break;
        case 'P': o = "player_down"; break;
        case 'a': o = "arrow_left"; break;
      }
      if (o) things.push_back({o, i, j, frame});
    }
  things.push_back({"barrel2", 5, 2, 0});  // overwritten pit: draw the filled one beside
  // Draw floors and pits first, then save points, then the rest by row, as the game sorts.
  auto layer = [&](const Thing& t) {
    std::string s = t.name;
    if (s.rfind("floor", 0) == 0 || s.rfind("hole", 0) == 0 || s == "barrel2") return 0;
    if (s.rfind("save", 0) == 0) return 1;
    return 2;
  };
  struct Light {
    float x, y, r, k;
  };
  std::vector<Light> lights;
  for (const Thing& t : things) {
    std::string s = t.name;
    float x = t.ci * 32 + 16.0f, y = t.cj * 32 + 16.0f;
    if (s == "lamp")
      lights.push_back({x, y, 160, 0.4f});
    else if (s.rfind("player_", 0) == 0 && s != "player_broken")
      lights.push_back({x, y, 96, 0.4f});
    else if (s == "hole_lava" || s == "fire")
      lights.push_back({x, y, s == "fire" ? 96.0f : 128.0f, 0.35f});  // red light, shown as grey
    else if (s == "exit_point" || s == "end_point")
      lights.push_back({x, y, 160, 0.5f});
    else if (s.rfind("save", 0) == 0)
      lights.push_back({x, y, s == "save_point" ? 64.0f : 128.0f, 0.3f});
  }
  Image room = Img_New(scene_w, scene_h);
  for (int pass = 0; pass < 3; pass++)
    for (int j = 0; j < 9; j++)
      for (const Thing& t : things) {
        if (layer(t) != pass || t.cj != j) continue;
        int e = idx(t.name);
        const Entry& en = kEntries[e];
        int fw = imgs[e].w / en.frames;
        Image fr = Img_Crop(imgs[e], t.frame * fw, 0, fw, imgs[e].h);
        float x = t.ci * 32 + 16.0f, y = t.cj * 32 + 16.0f, k = 1.0f;
        if (!en.glows) {
          k = 0;
          for (const Light& L : lights) {
            float q = ((x - L.x) * (x - L.x) + (y - L.y) * (y - L.y)) / (L.r * L.r);
            if (q < 1) k += L.k * (1 - q);
          }
          if (k > 1) k = 1;
        }
        PasteTinted(room, fr, (int)x + en.ox, (int)y + en.oy, k);
      }
  Img_Paste(sheet, room, 4, groups * 2 * sh + 16);
  return File_Write(out, Bmp_Encode(sheet, 24)) ? 0 : 1;
}
