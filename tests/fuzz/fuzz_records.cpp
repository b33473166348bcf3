// Fuzz harness of the player's two text files: the bytes are read as the
// record of finished levels and as the settings, then each is written and read
// back, which must give the same record and settings again.
#include <stdlib.h>
#include <string.h>

#include "game/Records.h"
#include "game/Settings.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzQuiet();
  FuzzEnterScratch();
  return 0;
}

// Everything the record holds, for comparing two of them: each level's best
// (-1 when not finished), then the level and the steps of the clock kept.
static void Snapshot(int* out) {
  for (int i = 0; i < Records_MaxLevels; i++) out[i] = Records_Finished(i) ? Records_Best(i) : -1;
  out[Records_MaxLevels] = out[Records_MaxLevels + 1] = -1;
  for (int i = 0; i < Records_MaxLevels; i++) {
    if (Records_GetRun(i) == -1) continue;
    out[Records_MaxLevels] = i;
    out[Records_MaxLevels + 1] = Records_GetRun(i);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int before[Records_MaxLevels + 2], after[Records_MaxLevels + 2];
  FuzzWrite("progress.txt", data, size);
  Records_Load("progress.txt");
  Snapshot(before);
  if (Records_Save("progress.txt")) {
    Records_Load("progress.txt");
    Snapshot(after);
    if (memcmp(before, after, sizeof before) != 0) abort();  // the record changed on the way
  }

  FuzzWrite("settings.txt", data, size);
  Settings s, t;
  Settings_Load("settings.txt", &s);
  if (s.volume < 0 || s.volume > 10 || (s.muted & ~1) || (s.fullscreen & ~1)) abort();
  if (Settings_Save("settings.txt", &s)) {
    Settings_Load("settings.txt", &t);
    if (memcmp(&s, &t, sizeof s) != 0) abort();
  }
  return 0;
}
