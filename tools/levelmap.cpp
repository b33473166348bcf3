// levelcheck's whole-level pictures: the drawing pass run once per window-sized
// tile of the level, the tiles read back and stitched, the result written as PNG.
// Depends on: engine/GameLib (world step, drawing pass, camera), game/GameMap,
// game/main_progress, platform/Draw (window size, read-back), platform/Input
// (nothing held during the step), tools/levelcheck (the seed), libpng.
#include "tools/levelmap.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <png.h>

#include "engine/GameLib.h"
#include "engine/Random.h"
#include "game/GameMap.h"
#include "game/main_progress.h"
#include "platform/Draw.h"
#include "platform/DrawShot.h"
#include "platform/Input.h"
#include "tools/levelcheck.h"

constexpr int kCell = 32;

// Full light: every tint white, nothing left to relight.
static int LevelMap_FullLight(Entity* e) {
  Entity_SetColor(e, 1.0f, 1.0f, 1.0f, 1.0f);
  e->flags &= ~EntityFlag_UpdateLight;
  return 1;
}

int LevelMap_Draw(const char* fname, int point, int full, LevelMap_Picture* out) {
  FILE* f = fopen(fname, "r");
  int cells_w = 0, cells_h = 0;
  if (!f || fscanf(f, "%d %d", &cells_w, &cells_h) != 2 || cells_w <= 0 || cells_h <= 0) {
    if (f) fclose(f);
    printf("levelcheck: %s: cannot be read as a level.\n", fname);
    return 0;
  }
  fclose(f);
  if (cells_w > 512) cells_w = 512;
  if (cells_h > 512) cells_h = 512;

  game_level_point = point;
  game_level_reset = GameLevelReset_Playing;
  Random_Seed(LevelCheck_DefaultSeed);
  if (!GameMap_CreateLevelFile(fname, point)) {
    printf("levelcheck: %s: cannot be opened.\n", fname);
    return 0;
  }
  // One step sorts the list into the drawing order; nothing is held.
  int down[InputKey_Max] = {};
  Input_SetFeed(down);
  Input_Frame();
  GameLib_ProcLoop();
  Input_SetFeed(nullptr);
  if (full) GameLib_ForEachEnt(LevelMap_FullLight);

  int sw = 0, sh = 0;
  Draw_GetScreenSize(&sw, &sh);
  out->w = cells_w * kCell;
  out->h = cells_h * kCell;
  out->rgb.assign((size_t)out->w * out->h * 3, 0);
  std::vector<unsigned char> tile((size_t)sw * sh * 4);
  for (int ty = 0; ty < out->h; ty += sh) {
    for (int tx = 0; tx < out->w; tx += sw) {
      int pos[2] = {tx, ty};
      GameLib_SetPos(pos);
      GameLib_DrawLoop();
      Draw_ReadPixels(tile.data());
      for (int y = 0; y < sh && ty + y < out->h; y++) {
        for (int x = 0; x < sw && tx + x < out->w; x++) {
          const unsigned char* s = &tile[((size_t)y * sw + x) * 4];
          unsigned char* d = &out->rgb[((size_t)(ty + y) * out->w + tx + x) * 3];
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
        }
      }
    }
  }
  return 1;
}

int LevelMap_WritePng(const char* fname, const LevelMap_Picture& pic) {
  png_image img;
  memset(&img, 0, sizeof(img));
  img.version = PNG_IMAGE_VERSION;
  img.width = (png_uint_32)pic.w;
  img.height = (png_uint_32)pic.h;
  img.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&img, fname, 0, pic.rgb.data(), pic.w * 3, nullptr)) {
    printf("levelcheck: %s: the picture cannot be written (%s).\n", fname, img.message);
    return 0;
  }
  return 1;
}
