// Every kind of bad file the game reads, side by side: the smallest bitmap and
// wave that once cost a gigabyte, and the levels and saves that once gave an
// empty world. Each is refused or handled in a moment, within a little memory,
// with the exact line that tells the player what is wrong.
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <functional>

#include <SDL.h>

#include "game/Records.h"
#include "game/Settings.h"
#include "game/main.h"
#include "game/main_progress.h"
#include "platform/DrawBitmap.h"
#include "tests/asuser.h"
#include "tests/game_testkit.h"

static ::testing::Environment* const env =
    ::testing::AddGlobalTestEnvironment(new testkit::Environment);

namespace {

typedef std::vector<uint8_t> Bytes;

void Put16(Bytes& b, size_t at, unsigned v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
void Put32(Bytes& b, size_t at, unsigned v) {
  Put16(b, at, v & 0xffff);
  Put16(b, at + 2, v >> 16);
}

// A bitmap header (file header and 40-byte info header) for pixel data of
// `data` bytes right after a palette of `colours` entries.
Bytes BitmapHeader(int w, int h, int bpp, int compression, int colours, const Bytes& data) {
  Bytes b(54 + 4 * colours, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, (unsigned)(b.size() + data.size()));
  Put32(b, 10, (unsigned)b.size());
  Put32(b, 14, 40);
  Put32(b, 18, (unsigned)w);
  Put32(b, 22, (unsigned)h);
  Put16(b, 26, 1);
  Put16(b, 28, (unsigned)bpp);
  Put32(b, 30, (unsigned)compression);
  Put32(b, 34, (unsigned)data.size());
  Put32(b, 46, (unsigned)colours);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Wave files: the 48-byte one whose data chunk claims 4 GB less 16 bytes, and
// well-formed ones of the wrong formats.
Bytes HugeDataWave() {
  Bytes w = AudioTestWaveBytes(1, 16, 44100, Bytes(4, 0));
  Put32(w, 40, 0xFFFFFFF0u);
  return w;
}
Bytes FloatWave() {
  Bytes w = AudioTestWaveBytes(1, 32, 44100, Bytes(8, 0));
  Put16(w, 20, 3);
  return w;
}

Bytes Text(const char* s) {
  return Bytes(s, s + strlen(s));
}
Bytes Save(int level, int point) {
  Bytes b(8);
  Put32(b, 0, (unsigned)level);
  Put32(b, 4, (unsigned)point);
  return b;
}

enum Kind { Bitmap, Wave, Level, SaveFile };

struct Case {
  const char* what;
  Kind kind;
  Bytes bytes;
  std::string said;
};

const std::string kImage =
    "Draw_LoadImage: Failure Loading image: data/bad.bmp\n"
    "Draw_LoadImage: SDL Error: ";
const std::string kSound =
    "Audio_LoadSound: Failure Loading sound: data/bad.wav\n"
    "Audio_LoadSound: SDL Error: ";
const std::string kLevel = "GameMap_CreateLevel: data/level_00.txt";
const std::string kSave = "LoadGame: game.save names level index ";
const std::string kKept = "; nothing to continue, and game.save is kept until the next save.\n";

// Loads the file as the game would; true if the loader took it.
bool Load(const Case& c) {
  switch (c.kind) {
    case Bitmap: {
      testkit::WriteFile("data/bad.bmp", std::string(c.bytes.begin(), c.bytes.end()));
      SDL_Surface* s = Draw_LoadSurface("data/bad.bmp");
      if (s) SDL_FreeSurface(s);
      return s != nullptr;
    }
    case Wave: {
      testkit::WriteFile("data/bad.wav", std::string(c.bytes.begin(), c.bytes.end()));
      AudioSnd snd = Audio_LoadSound("data/bad.wav");
      Audio_FreeSound(snd);
      return snd != nullptr;
    }
    case Level:
      testkit::WriteLevel(0, std::string(c.bytes.begin(), c.bytes.end()));
      return GameMap_CreateLevel(0, 1) == 1;
    case SaveFile:
      testkit::WriteLevel(0, "3 1\nS1S2. \n");
      testkit::WriteFile("game.save", std::string(c.bytes.begin(), c.bytes.end()));
      game_started = 0;
      LoadGame("game.save");
      return game_started != 0;
  }
  return false;
}

long PeakKb() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

TEST(BadFiles, EachIsRefusedQuicklyWithinLittleMemoryWithItsLine) {
  // clang-format off
  const Case cases[] = {
      {"56-byte bitmap, 24 bits with run-length compression 1, 12288 x 10240", Bitmap,
       BitmapHeader(12288, 10240, 24, 1, 0, {0, 1}),
       kImage + "bitmap of 24 bits per pixel with run-length compression 1 (1 is for 8 bits, 2 "
                "for 4)\n"},
      {"4 bits with compression 1", Bitmap, BitmapHeader(8, 8, 4, 1, 16, {0, 1}),
       kImage + "bitmap of 4 bits per pixel with run-length compression 1 (1 is for 8 bits, 2 "
                "for 4)\n"},
      {"8 bits with compression 2", Bitmap, BitmapHeader(8, 8, 8, 2, 16, {0, 1}),
       kImage + "bitmap of 8 bits per pixel with run-length compression 2 (1 is for 8 bits, 2 "
                "for 4)\n"},
      {"1080-byte 8-bit run-length bitmap claiming 16384 x 16384", Bitmap,
       BitmapHeader(16384, 16384, 8, 1, 256, {0, 1}),
       kImage + "bitmap of 16384 by 16384 pixels is more than the 1048576 pixels an image may "
                "have\n"},
      {"run-length bitmap one row over the cap", Bitmap, BitmapHeader(1024, 1025, 8, 1, 2, {0, 1}),
       kImage + "bitmap of 1024 by 1025 pixels is more than the 1048576 pixels an image may "
                "have\n"},
      {"48-byte wave whose data chunk claims 4 GB", Wave, HugeDataWave(),
       kSound + "the \"data\" chunk at byte 36 claims 4294967280 bytes, 4 remain\n"},
      {"wave in 8-bit stereo at 22050 Hz", Wave, AudioTestWaveBytes(2, 8, 22050, Bytes(8, 0)),
       "Audio_LoadSound: Failure opening sound data/bad.wav: format 1, 22050 Hz, 8 bits, 2 "
       "channels. (44.1Khz/16b/1c).\n"},
      {"wave of float samples", Wave, FloatWave(),
       "Audio_LoadSound: Failure opening sound data/bad.wav: format 3, 44100 Hz, 32 bits, 1 "
       "channels. (44.1Khz/16b/1c).\n"},
      {"level without S1", Level, Text("3 1\nS3. S2\n"),
       kLevel + " has no save point 1; the player starts at save point 3.\n"},
      {"level of size 0 0", Level, Text("0 0\n"),
       kLevel + ": size 0 x 0 holds no cell; the level is not played.\n"},
      {"level without any save point", Level, Text("3 1\n. E . \n"),
       kLevel + " has no save point; the level is not played.\n"},
      {"save naming save point 77", SaveFile, Save(0, 77),
       kSave + "0 at save point 77, but data/level_00.txt has no such save point" + kKept},
      {"save naming level 10000", SaveFile, Save(9999, 1),
       kSave + "9999 at save point 1, but data/level_9999.txt cannot be opened" + kKept},
  };
  // clang-format on
  long base_kb = PeakKb();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    timespec t0, t1;
    testing::internal::CaptureStdout();
    // The process's own CPU time: what the load costs, whatever else the machine runs.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
    bool taken = Load(c);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
    std::string said = testing::internal::GetCapturedStdout();
    double seconds = (double)(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(taken, c.kind == Level && c.said.find("starts at") != std::string::npos);
    EXPECT_LT(seconds, 0.1);
    EXPECT_LT(PeakKb() - base_kb, 32 * 1024) << "peak grew by " << (PeakKb() - base_kb) << " kB";
  }
  GameLib_DelEnts();
  // The two smallest reproducers are the sizes they were reported at.
  EXPECT_EQ(cases[0].bytes.size(), 56u);
  EXPECT_EQ(cases[3].bytes.size(), 1080u);
  EXPECT_EQ(cases[5].bytes.size(), 48u);
}

// Files that are there but may not be read (mode 000, the game run by a
// normal user): each line gives the system's reason, and nothing reads as
// missing. A save that cannot be read is kept; a level that cannot be read
// ends no game.
TEST(BadFiles, UnreadableFilesSayWhy) {
  // The user who runs the stretch must be able to reach the scratch folder.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chmod(cwd, 0755), 0);
  const std::string denied = " cannot be read (Permission denied)";
  struct Unreadable {
    const char* what;
    const char* file;  // written readable, then made mode 000
    std::string bytes;
    std::function<int()> load;  // what the game does with it; the result must be 0
    std::string said;
  } cases[] = {
      {"bitmap", "data/bad.bmp", "BM",
       [] {
         SDL_Surface* s = Draw_LoadSurface("data/bad.bmp");
         if (s) SDL_FreeSurface(s);
         return s != nullptr;
       },
       kImage + "data/bad.bmp" + denied + "\n"},
      {"wave", "data/bad.wav", testkit::WaveBytes(8, 0),
       [] {
         AudioSnd snd = Audio_LoadSound("data/bad.wav");
         Audio_FreeSound(snd);
         return snd != nullptr;
       },
       kSound + "data/bad.wav" + denied + "\n"},
      {"save file", "game.save", std::string(8, '\0'),
       [] {
         LoadGame("game.save");
         return game_started + SaveGameAtExit("game.save");
       },
       "LoadGame: game.save" + denied + kKept},
      {"the level a save names", "data/level_00.txt", "1 1\nS1\n",
       [] {
         LoadGame("game.save");
         return game_started + SaveGameAtExit("game.save");
       },
       kSave + "0 at save point 1, but data/level_00.txt" + denied + kKept},
      {"the record of finished levels", "progress.txt", "finished 0 389\n",
       [] { return Records_Load("progress.txt") + Records_AnyFinished(Records_MaxLevels); },
       "Records_Load: progress.txt" + denied +
           "; no level counts as finished, and progress.txt is kept until the next save.\n"},
      {"the settings", "settings.txt", "volume 3\n",
       [] {
         Settings s;
         return Settings_Load("settings.txt", &s) + (s.volume != Settings_Default().volume);
       },
       "Settings_Load: settings.txt" + denied + "; the default settings are used.\n"},
      {"the first level of a new game", "data/level_00.txt", "1 1\nS1\n",
       [] { return Main_NewGame(); },
       "main: the first level \"data/level_00.txt\"" + denied + ".\n"},
      {"the next level", "data/level_01.txt", "1 1\nS1\n",
       [] {
         play = 1;
         game_level = 1;
         game_level_reset = GameLevelReset_LevelComplete;
         testkit::Hold({InputKey_Jump});
         Input_Frame();
         PostProcGame();
         testkit::Hold({});
         return play != 1 || game_level_reset != GameLevelReset_LevelComplete;
       },
       // The finish is recorded first; this user may not write the record either.
       "Records_Save: progress.txt.tmp: cannot create (Permission denied); progress.txt keeps "
       "its old content.\n"
       "main: data/level_01.txt" +
           denied + "; back to the title.\n"},
  };
  for (const Unreadable& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::ResetWorld();
    game_started = 0;
    const Bytes save = Save(0, 1);
    testkit::WriteFile("game.save", std::string(save.begin(), save.end()));
    testkit::WriteFile(c.file, c.bytes);
    ASSERT_EQ(chmod(c.file, 0), 0);
    int result;
    std::string said;
    {
      AsNormalUser user;
      if (!user.why_not().empty()) {
        chmod(c.file, 0644);
        GTEST_SKIP() << "needs a normal user: " << user.why_not();
      }
      testing::internal::CaptureStdout();
      result = c.load();
      said = testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(chmod(c.file, 0644), 0);
    remove(c.file);
    remove("game.save");
  }
  // Against a missing first level, which says so.
  testing::internal::CaptureStdout();
  EXPECT_EQ(Main_NewGame(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "main: no file for the first level \"data/level_00.txt\".\n");
  testkit::ResetWorld();
}

}  // namespace
