// Helpers shared by the game-world tests: a scratch working directory holding
// data/ (the loader and the catalogue open files relative to it), the catalogue
// built once there, templates tagged with distinct pictures so that copies can
// be told apart without artwork, a readable listing of the world, and a probe
// that hears the sounds the behaviours play through the offline mixer.
#ifndef TESTS_GAME_TESTKIT_H
#define TESTS_GAME_TESTKIT_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/GameLib.h"
#include "game/GameEnts.h"
#include "game/GameMap.h"
#include "game/main_progress.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "tests/fakeclock.h"
#include "tests/scratch.h"
#include "tests/test_audio_wave.h"
#include "tests/world.h"

namespace testkit {

// Every template by its name without "ent_", in creation order: the game's own list.
inline int CountTemplates() {
  int n = 0;
  while (GameEnts_TemplateName(n)) n++;
  return n;
}
static const int kNumTemplates = CountTemplates();
constexpr int kMaxTemplates = 64;

// The seven sound files, each written as a short wave of its own loudness so
// that a mixed buffer tells which one played.
static const char* const kSoundFiles[] = {
    "data/Hit_Hurt10.wav", "data/Powerup10.wav",  "data/Powerup30.wav",  "data/Laser_Shoot2.wav",
    "data/Explosion2.wav", "data/Hit_Hurt16.wav", "data/Explosion16.wav"};

// Writes a file of the scratch folder; fails the test if it cannot.
inline void WriteFile(const std::string& name, const std::string& bytes) {
  ASSERT_TRUE(::WriteFile(name, bytes)) << name;
}

// A 16-bit mono 44100 Hz wave of n samples, all equal to `level`.
inline std::string WaveBytes(int n, short level) {
  std::vector<uint8_t> b =
      AudioTestWaveBytes(1, 16, 44100, AudioTestPcm16(std::vector<int16_t>((size_t)n, level)));
  return std::string(b.begin(), b.end());
}

inline void WriteLevel(int level, const std::string& text) {
  char name[64];
  snprintf(name, sizeof(name), "data/level_%02d.txt", level);
  WriteFile(name, text);
}

static char tag_storage[kMaxTemplates];

// Gives every template a picture of its own, so copies name their template.
inline void TagTemplates() {
  if (kNumTemplates > kMaxTemplates) ADD_FAILURE() << "more templates than kMaxTemplates";
  for (int k = 0; k < kNumTemplates && k < kMaxTemplates; k++) {
    Entity* t = GameEnts_Template(GameEnts_TemplateName(k));
    AnimPlay_SetImg(&t->anim, (DrawImg)&tag_storage[k]);
  }
}

// Name of the template `e` was copied from, or "type<N>" once its picture changed.
inline std::string NameOf(Entity* e) {
  for (int k = 0; k < kNumTemplates && k < kMaxTemplates; k++) {
    if (e->anim.img == (DrawImg)&tag_storage[k]) return GameEnts_TemplateName(k);
  }
  return "type" + std::to_string(e->type);
}

inline std::string Describe(Entity* e) {
  char buf[64];
  snprintf(buf, sizeof(buf), "@%g,%g", e->pos[0], e->pos[1]);
  return NameOf(e) + buf;
}

// The live entities in list order, as "template@x,y".
inline std::vector<std::string> World() {
  std::vector<std::string> out;
  for (int i = 0; i < GameLib_NumEntities(); i++) {
    Entity* e = GameLib_GetEntity(i);
    if (e && GameLib_EntityState(i) == EntitySlot_Listed) out.push_back(Describe(e));
  }
  return out;
}

inline std::vector<Entity*> OfType(int type) {
  return ListedOfType(type);
}

inline int CountType(int type) {
  return (int)OfType(type).size();
}

// A copy of template `t` at (x, y), added to the world.
inline Entity* Place(Entity* t, float x, float y) {
  Entity* e = Entity_Copy(t);
  vec2_set(e->pos, x, y);
  GameLib_AddEntity(e);
  return e;
}

static int feed[InputKey_Max];

// Holds exactly the given keys from the next step on.
inline void Hold(std::initializer_list<InputKey> keys) {
  for (int& k : feed) k = 0;
  for (InputKey k : keys) feed[k] = 1;
}

// Runs n world steps the way the frame loop does: input sampled before each.
inline void Steps(int n) {
  for (int k = 0; k < n; k++) {
    Input_Frame();
    GameLib_ProcLoop();
  }
}

// The test clock the behaviours read, in microseconds.
static long long& clock_us = TheFakeClock().now;

// An empty world with a 640 by 480 view at the origin, no keys, start progress.
inline void ResetWorld() {
  GameLib_DelEnts();
  int size[2] = {640, 480}, pos[2] = {0, 0};
  GameLib_SetSize(size);
  GameLib_SetPos(pos);
  ResetProgress();
  gamelib_debug = 0;
  clock_us = 0;
  Hold({});
  Input_Frame();
  Input_Frame();
}

// ---- Sounds, heard through the offline mixer ----

constexpr int kProbeFrames = 64;

inline int Playing() {
  int playing = 0, free_count = 0, allocated = 0;
  Audio_GetChannels(&playing, &free_count, &allocated);
  return playing;
}

// One mixed buffer of kProbeFrames stereo frames.
inline std::vector<short> Mix() {
  std::vector<short> buf(2 * kProbeFrames);
  Audio_MixerCallback(nullptr, (unsigned char*)buf.data(), (int)(buf.size() * sizeof(short)));
  return buf;
}

// Mixes until every started sound has been retired.
inline void Drain() {
  for (int k = 0; k < 100 && Playing() > 0; k++) Mix();
}

// What `snd` sounds like when played from (x, y) with the view as it is now.
inline std::vector<short> HeardAt(AudioSnd snd, int x, int y) {
  Drain();
  GameLib_PlaySound(snd, x, y);
  std::vector<short> heard = Mix();
  Drain();
  return heard;
}

// Whether what was played since the last drain is exactly `snd` played once
// from (x, y): the right sound, from the right place, and nothing else.
inline ::testing::AssertionResult HeardOnly(AudioSnd snd, int x, int y) {
  std::vector<short> heard = Mix();
  std::vector<short> want = HeardAt(snd, x, y);
  if (heard == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "heard first frame (" << heard[0] << ", " << heard[1] << "), the sound from (" << x
         << ", " << y << ") gives (" << want[0] << ", " << want[1] << ")";
}

inline std::vector<short> Silence() {
  return std::vector<short>(2 * kProbeFrames, 0);
}

// Once per test program: a scratch directory with data/ and the seven sounds
// (no images: loading those needs a window), the catalogue built there, the
// offline mixer, the input feed and the test clock.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    scratch_.Make("gametest_", true);
    ASSERT_EQ(mkdir("data", 0755), 0);
    for (int k = 0; k < 7; k++) WriteFile(kSoundFiles[k], WaveBytes(32, (short)(1000 * (k + 1))));
    Audio_InitOffline();
    GameEnts_Init();
    Input_SetFeed(feed);
    FakeClock_Install(0);
  }
  void TearDown() override {
    Input_SetFeed(nullptr);
    FakeClock_Remove();
    scratch_.Remove();
  }

 private:
  ScratchDir scratch_;
};
// clang-format on

}  // namespace testkit

#endif
