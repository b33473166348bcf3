// Fuzz harness of the wave loader: the bytes are a file in data/, loaded,
// mixed once from start to end, and released.
#include <vector>

#include "platform/Audio.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzQuiet();
  FuzzEnterScratch();
  Audio_InitOffline();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWrite("data/fuzz.wav", data, size);
  AudioSnd snd = Audio_LoadSound("data/fuzz.wav");
  if (!snd) return 0;
  // The mixer reads every sample the loader says the sound has.
  Audio_PlaySound(snd, 1.0f, 0.5f);
  std::vector<short> buf(2 * 4096);
  int playing = 1;
  while (playing > 0) {
    Audio_MixerCallback(nullptr, (unsigned char*)buf.data(), (int)(buf.size() * sizeof(short)));
    Audio_GetChannels(&playing, nullptr, nullptr);
  }
  if (!Audio_FreeSound(snd)) abort();
  return 0;
}
