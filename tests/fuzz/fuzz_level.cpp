// Fuzz harness of the level loader: the bytes are data/level_00.txt, built
// with the player asked at save point 1, then destroyed.
#include "engine/GameLib.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "game/main.h"
#include "game/main_progress.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tests/progress.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzQuiet();
  FuzzEnterScratch();
  GameEnts_Init();  // no images or sounds here: every asset is a null handle
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWrite("data/level_00.txt", data, size);
  ResetProgress();
  GameMap_CreateLevel(0, 1);
  GameLib_DelEnts();
  return 0;
}
