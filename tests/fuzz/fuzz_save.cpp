// Fuzz harness of the save reader: the bytes are game.save, read at start-up
// beside a few small levels (one lacking S1, one empty, one without any save
// point, and no files from level 5 on), then written back.
#include <string.h>

#include "engine/GameLib.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "game/main.h"
#include "game/main_progress.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tests/progress.h"

// clang-format off
static const char* const kLevels[] = {
    "3 1\nS1S2S3\n",
    "2 1\nS2S4\n",
    "0 0\n",
    "2 1\n. # \n",
    "4 2\n. S1. . \nS2S1. . \n",
};
// clang-format on

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzQuiet();
  FuzzEnterScratch();
  for (int k = 0; k < (int)(sizeof kLevels / sizeof kLevels[0]); k++) {
    char name[32];
    snprintf(name, sizeof name, "data/level_%02d.txt", k);
    FuzzWrite(name, (const uint8_t*)kLevels[k], strlen(kLevels[k]));
  }
  GameEnts_Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWrite("game.save", data, size);
  game_started = 0;
  ResetProgress();
  GameLib_DelEnts();
  LoadGame("game.save");
  SaveGame("game.save");
  return 0;
}
