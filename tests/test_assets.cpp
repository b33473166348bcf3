// The committed artwork and sounds in data/: they must be exactly what the
// generator in tools/ makes, in the formats the loaders take, at the sizes
// the drawing offsets expect, and the sounds short and below the mixer's
// headroom.

#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scratch.h"
#include "tests/testfiles.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::string s = ReadFile(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}
unsigned Le16(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8);
}

struct Picture {
  const char* name;
  int w, h, frames;
};

// Every picture the game loads, with the size that makes it stand on its cell
// under the drawing offsets the catalogue gives it.
// clang-format off
const Picture kPictures[] = {
    {"barrel", 32, 48, 1},         {"barrel2", 32, 32, 1},
    {"floor", 32, 32, 1},          {"floor_left", 32, 32, 1},
    {"floor_right", 32, 32, 1},    {"floor_center", 32, 32, 1},
    {"column", 32, 96, 1},         {"column_faded", 32, 96, 1},
    {"rock", 32, 48, 1},           {"lamp", 32, 64, 1},
    {"hole_spiked", 32, 32, 1},    {"hole_lava", 64, 32, 2},
    {"player_up", 32, 64, 1},      {"player_down", 32, 64, 1},
    {"player_left", 32, 64, 1},    {"player_right", 32, 64, 1},
    {"save_point", 32, 32, 1},     {"save_point_active", 64, 32, 2},
    {"exit_point", 64, 64, 2},     {"end_point", 32, 48, 1},
    {"arrowshooter_up", 32, 32, 1}, {"arrowshooter_down", 32, 32, 1},
    {"arrowshooter_left", 32, 32, 1}, {"arrowshooter_right", 32, 32, 1},
    {"arrow_up", 32, 32, 1},       {"arrow_down", 32, 32, 1},
    {"arrow_left", 32, 32, 1},     {"arrow_right", 32, 32, 1},
    {"fire", 96, 64, 3},           {"player_broken", 32, 64, 1},
    {"logo", 300, 180, 1},         {"end", 300, 180, 1},
    {"icon", 32, 32, 1},
};
// clang-format on

const char* const kSounds[] = {"Hit_Hurt10.wav",   "Powerup10.wav",  "Powerup30.wav",
                               "Laser_Shoot2.wav", "Explosion2.wav", "Hit_Hurt16.wav",
                               "Explosion16.wav"};

// The alpha byte of pixel (x, y), y counted from the top; files store rows bottom up.
int AlphaAt(const std::vector<uint8_t>& b, int w, int h, int x, int y) {
  return b[54 + ((size_t)(h - 1 - y) * w + x) * 4 + 3];
}

TEST(Assets, GeneratorReproducesEveryCommittedFile) {
  std::string bin = BinaryDir();
  ScratchDir scratch;
  scratch.Make("assetgen_", false);
  std::string out = scratch.path();
  std::string cmd = bin + "/assetgen " + out;
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;

  std::set<std::string> made;
  DIR* d = opendir(out.c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') made.insert(e->d_name);
  closedir(d);

  std::set<std::string> expected;
  for (const Picture& p : kPictures) expected.insert(std::string(p.name) + ".bmp");
  for (const char* s : kSounds) expected.insert(s);
  EXPECT_EQ(made, expected);

  for (const std::string& name : made) {
    std::vector<uint8_t> fresh = ReadAll(out + "/" + name);
    std::vector<uint8_t> committed = ReadAll(SourceDir() + "/data/" + name);
    EXPECT_FALSE(fresh.empty()) << name;
    EXPECT_TRUE(fresh == committed)
        << "data/" << name << " differs from what tools/assetgen makes (" << committed.size()
        << " bytes committed, " << fresh.size() << " made): run assetgen data and commit";
  }
}

TEST(Assets, ContactSheetShowsTheCommittedSprites) {
  // The sheet is how the art gets looked at: it must read every committed
  // picture and lay them out (two rows of 104 pixels per 15 frames, then a
  // sample room of 12 by 9 cells).
  ScratchDir scratch;
  scratch.Make("contactsheet_", false);
  std::string sheet = scratch / "sheet.bmp";
  std::string cmd =
      BinaryDir() + "/contactsheet " + SourceDir() + "/data " + sheet + " > /dev/null";
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  std::vector<uint8_t> b = ReadAll(sheet);
  ASSERT_GE(b.size(), 54u);
  EXPECT_EQ(Le32(b, 18), 15u * 40 + 8);
  EXPECT_EQ(Le32(b, 22), 3u * 2 * 104 + 9 * 32 + 24);  // 35 frames need three groups
  EXPECT_EQ(Le16(b, 28), 24u);

  // The second row of a group shows the frames under the tint: at the
  // default it differs from the first, at -tint 1 it is the same picture.
  auto rows_match = [&](const std::vector<uint8_t>& pic) {
    size_t row = (15 * 40 + 8) * 3, h = Le32(pic, 22);
    // Rows are stored bottom up; the first group's two rows are the top 2 * 104.
    auto at = [&](size_t y) { return pic.begin() + 54 + (h - 1 - y) * row; };
    for (size_t y = 0; y < 104; y++)
      if (!std::equal(at(y), at(y) + row, at(y + 104))) return false;
    return true;
  };
  EXPECT_FALSE(rows_match(b));
  cmd = BinaryDir() + "/contactsheet -tint 1 " + SourceDir() + "/data " + sheet + " > /dev/null";
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  std::vector<uint8_t> full = ReadAll(sheet);
  ASSERT_EQ(full.size(), b.size());
  EXPECT_TRUE(rows_match(full));
  unlink(sheet.c_str());

  // A missing picture is named, and the sheet is not written.
  std::string empty = scratch / "empty";
  ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
  std::string said = empty + "/said.txt";
  cmd = BinaryDir() + "/contactsheet " + empty + " " + sheet + " > " + said;
  EXPECT_NE(system(cmd.c_str()), 0);
  std::vector<uint8_t> text = ReadAll(said);
  EXPECT_NE(std::string(text.begin(), text.end()).find(empty + "/barrel.bmp"), std::string::npos);
  EXPECT_TRUE(ReadAll(sheet).empty());
}

TEST(Assets, PicturesAre32BitWithAlphaAtTheirCellSizes) {
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(p.name);
    std::vector<uint8_t> b = ReadAll(SourceDir() + "/data/" + p.name + ".bmp");
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le32(b, 2), b.size());
    EXPECT_EQ(Le32(b, 10), 54u);  // pixels right after the 40-byte info header
    EXPECT_EQ(Le32(b, 14), 40u);
    ASSERT_EQ((int)Le32(b, 18), p.w);
    ASSERT_EQ((int)Le32(b, 22), p.h);  // positive: rows bottom up
    EXPECT_EQ(Le16(b, 28), 32u);
    EXPECT_EQ(Le32(b, 30), 0u);  // uncompressed
    ASSERT_EQ(b.size(), 54u + (size_t)p.w * p.h * 4);
    EXPECT_EQ(p.w % p.frames, 0);

    // Each frame shows something, and something on its own cell (the bottom
    // 32 rows): a sprite drawn into the wrong rows would float or sink.
    int fw = p.w / p.frames;
    for (int f = 0; f < p.frames; f++) {
      int inked = 0, on_cell = 0;
      for (int y = 0; y < p.h; y++)
        for (int x = f * fw; x < (f + 1) * fw; x++)
          if (AlphaAt(b, p.w, p.h, x, y) >= 128) {
            inked++;
            on_cell += y >= p.h - 32;
          }
      EXPECT_GT(inked, fw * p.h / 32) << "frame " << f;
      EXPECT_GT(on_cell, 0) << "frame " << f;
    }
  }
}

TEST(Assets, GroundTilesAreFullyOpaque) {
  // Floors, pits and lava are the ground itself: a see-through pixel would
  // show the black behind the world as a hole.
  for (const char* name : {"floor", "floor_left", "floor_right", "floor_center", "hole_spiked",
                           "barrel2", "hole_lava", "logo", "end"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> b = ReadAll(SourceDir() + "/data/" + name + ".bmp");
    ASSERT_GE(b.size(), 54u);
    int w = (int)Le32(b, 18), h = (int)Le32(b, 22);
    ASSERT_EQ(b.size(), 54u + (size_t)w * h * 4);
    int holes = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) holes += AlphaAt(b, w, h, x, y) != 255;
    EXPECT_EQ(holes, 0);
  }
}

// Brightness (0 to 255) of pixel (x, y), y from the top, under a light tint k.
double LumaAt(const std::vector<uint8_t>& b, int w, int h, int x, int y, double k) {
  const uint8_t* p = &b[54 + ((size_t)(h - 1 - y) * w + x) * 4];
  return k * (0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0]);
}

TEST(Assets, HazardsAndTheWreckShowInADimLightBehindAWall) {
  // A wall in the row in front covers the lower half of a cell, and a room
  // far from a lamp tints things by about 0.4.
  const double dim = 0.4;
  {
    // The spiked pit's upper half must not sink into black, and must be
    // brighter in places than any floor is, so it is not taken for floor.
    std::vector<uint8_t> pit = ReadAll(SourceDir() + "/data/hole_spiked.bmp");
    std::vector<uint8_t> floor = ReadAll(SourceDir() + "/data/floor.bmp");
    ASSERT_EQ(pit.size(), 54u + 32 * 32 * 4);
    ASSERT_EQ(floor.size(), pit.size());
    double floor_top = 0;
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++)
        floor_top = std::max(floor_top, LumaAt(floor, 32, 32, x, y, dim));
    int black = 0, brighter = 0;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 32; x++) {
        double l = LumaAt(pit, 32, 32, x, y, dim);
        black += l < 12;
        brighter += l > floor_top;
      }
    EXPECT_LT(black, 32 * 16 / 6);
    EXPECT_GT(brighter, 32 * 16 / 5);
  }
  {
    // Most of the broken robot lies above its cell's middle (less the few
    // pixels the player can stand below it), where a wall in front leaves it.
    std::vector<uint8_t> b = ReadAll(SourceDir() + "/data/player_broken.bmp");
    ASSERT_EQ(b.size(), 54u + 32 * 64 * 4);
    int inked = 0, above = 0;
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 32; x++)
        if (AlphaAt(b, 32, 64, x, y) >= 128) {
          inked++;
          above += y < 44;
        }
    EXPECT_GT(above * 2, inked);
  }
}

TEST(Assets, SoundsAreShortMono16BitAndLeaveHeadroom) {
  for (const char* name : kSounds) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> b = ReadAll(SourceDir() + "/data/" + name);
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le32(b, 16), 16u);
    EXPECT_EQ(Le16(b, 20), 1u);  // PCM
    EXPECT_EQ(Le16(b, 22), 1u);  // mono
    EXPECT_EQ(Le32(b, 24), 44100u);
    EXPECT_EQ(Le32(b, 28), 88200u);
    EXPECT_EQ(Le16(b, 32), 2u);
    EXPECT_EQ(Le16(b, 34), 16u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    ASSERT_EQ(Le32(b, 40), b.size() - 44);

    size_t n = (b.size() - 44) / 2;
    EXPECT_LT(n, 44100u);       // under a second
    EXPECT_GT(n, 44100u / 20);  // long enough to hear
    int peak = 0;
    for (size_t i = 0; i < n; i++) {
      int s = (int16_t)Le16(b, 44 + 2 * i);
      peak = std::max(peak, std::abs(s));
    }
    // The mixer sums channels and clamps at 16384: one sound at or below
    // 12000 leaves room for another over it. Far below would be inaudible.
    EXPECT_LE(peak, 12000);
    EXPECT_GE(peak, 4000);
    // Each effect fades out instead of ending on a click.
    int last = (int16_t)Le16(b, 44 + 2 * (n - 1));
    EXPECT_LT(std::abs(last), 400);
  }
}

}  // namespace
