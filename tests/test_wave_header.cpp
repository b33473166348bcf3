// The wave header check on its own: where the samples lie in good files, and
// the reason given for each way a header can lie about its chunks.
#include <SDL.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Audio.h"
#include "tests/test_audio_wave.h"
#include "tests/testfiles.h"

namespace {

typedef std::vector<uint8_t> Bytes;

void Put32At(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

// A chunk: four-letter id, its length, its body and the pad byte of odd lengths.
Bytes Chunk(const char* id, const Bytes& body) {
  Bytes c(id, id + 4);
  AudioTestPut32(c, (unsigned)body.size());
  c.insert(c.end(), body.begin(), body.end());
  if (body.size() & 1) c.push_back(0);
  return c;
}

Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) f.insert(f.end(), c.begin(), c.end());
  Put32At(f, 4, (uint32_t)(f.size() - 8));
  return f;
}

Bytes Fmt(int format, int channels, int rate, int bits) {
  Bytes b;
  AudioTestPut16(b, (unsigned)format);
  AudioTestPut16(b, (unsigned)channels);
  AudioTestPut32(b, (unsigned)rate);
  AudioTestPut32(b, (unsigned)(rate * channels * bits / 8));
  AudioTestPut16(b, (unsigned)(channels * bits / 8));
  AudioTestPut16(b, (unsigned)bits);
  return b;
}

// Runs the check on an exact-sized heap copy, so that a read past the end is
// caught by the address sanitizer.
int Check(const Bytes& file, AudioWaveInfo* info, std::string* why) {
  Bytes copy(file);
  char buf[200] = "untouched";
  int ok = Audio_CheckWave(copy.data(), copy.size(), info, buf, sizeof buf);
  *why = buf;
  return ok;
}

TEST(WaveHeader, GoodFilesGiveTheSamplesPlace) {
  struct Case {
    const char* what;
    Bytes file;
    size_t offset, size;
  };
  const Bytes fmt = Chunk("fmt ", Fmt(1, 1, 44100, 16));
  // clang-format off
  const Case cases[] = {
      {"plain", AudioTestWaveBytes(1, 16, 44100, Bytes(10, 7)), 44, 10},
      {"odd chunk with its pad byte before fmt",
       Riff({Chunk("LIST", Bytes(5, 'x')), fmt, Chunk("data", Bytes(6, 1))}), 12 + 14 + 24 + 8, 6},
      {"longer fmt chunk", Riff({Chunk("fmt ", [] { Bytes b = Fmt(1, 1, 44100, 16);
                                  b.resize(18); return b; }()), Chunk("data", Bytes(4, 1))}),
       12 + 26 + 8, 4},
      {"empty data", Riff({fmt, Chunk("data", {})}), 44, 0},
      {"bytes after the RIFF chunk are ignored",
       [&] { Bytes f = Riff({fmt, Chunk("data", Bytes(2, 1))}); f.resize(f.size() + 9, 0xEE);
             return f; }(), 44, 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioWaveInfo info = {};
    std::string why;
    ASSERT_EQ(Check(c.file, &info, &why), 1) << why;
    EXPECT_EQ(info.offset, c.offset);
    EXPECT_EQ(info.size, c.size);
    EXPECT_EQ(info.format, 1);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.rate, 44100);
    EXPECT_EQ(info.bits, 16);
  }
  // The format is reported, not judged.
  AudioWaveInfo info = {};
  std::string why;
  ASSERT_EQ(Check(AudioTestWaveBytes(2, 8, 22050, Bytes(4, 0)), &info, &why), 1);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.bits, 8);
  EXPECT_EQ(info.rate, 22050);
}

TEST(WaveHeader, LyingHeadersAreRefusedWithTheirReason) {
  const Bytes fmt = Chunk("fmt ", Fmt(1, 1, 44100, 16));
  // A 48-byte file whose data chunk claims 4 GB less 16 bytes.
  Bytes huge = Riff({fmt, Chunk("data", Bytes(4, 0))});
  Put32At(huge, 40, 0xFFFFFFF0u);
  Bytes riff_long = AudioTestWaveBytes(1, 16, 44100, Bytes(8, 0));
  Put32At(riff_long, 4, 1000);
  Bytes riff_tiny = AudioTestWaveBytes(1, 16, 44100, Bytes(8, 0));
  Put32At(riff_tiny, 4, 3);
  Bytes cut = AudioTestWaveBytes(1, 16, 44100, Bytes(8, 0));
  cut.resize(40);
  Put32At(cut, 4, 32);
  struct Case {
    const char* what;
    Bytes file;
    const char* why;
  };
  // clang-format off
  const Case cases[] = {
      {"data claims 4 GB", huge, "the \"data\" chunk at byte 36 claims 4294967280 bytes, 4 remain"},
      {"RIFF claims more than the file", riff_long,
       "the RIFF chunk claims 1000 bytes, the file holds 44 after its header"},
      {"RIFF shorter than its own form type", riff_tiny,
       "the RIFF chunk claims 3 bytes, the file holds 44 after its header"},
      {"data before fmt", Riff({Chunk("data", Bytes(4, 0)), fmt}),
       "the \"data\" chunk comes before any \"fmt \" chunk"},
      {"fmt too short", Riff({Chunk("fmt ", Bytes(14, 1)), Chunk("data", Bytes(4, 0))}),
       "the \"fmt \" chunk holds 14 bytes, fewer than 16"},
      {"no data", Riff({fmt}), "no \"data\" chunk"},
      {"no chunks at all", Riff({}), "no \"fmt \" chunk"},
      {"cut inside a chunk header", cut, "no \"data\" chunk"},
      {"unprintable chunk id", Riff({fmt, [] { Bytes c = Chunk("d\x01t\xff", {}); Put32At(c, 4, 99);
                                              return c; }()}),
       "the \"d?t?\" chunk at byte 36 claims 99 bytes, 0 remain"},
      {"empty", {}, "not a RIFF wave file (0 bytes)"},
      {"not RIFF", Bytes(64, 'x'), "not a RIFF wave file (64 bytes)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioWaveInfo info = {};
    std::string why;
    EXPECT_EQ(Check(c.file, &info, &why), 0);
    EXPECT_EQ(why, c.why);
  }
  EXPECT_EQ(huge.size(), 48u);
}

// The web build plays the samples where the check places them, having no
// library loader: for every wave the game ships they are the bytes the
// desktop's loader gives.
TEST(WaveHeader, ShippedWavesHoldTheSamplesWhereTheLibraryFindsThem) {
  std::string dir = SourceDir() + "/data";
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr) << dir;
  int waves = 0;
  for (dirent* e; (e = readdir(d)) != nullptr;) {
    std::string name = e->d_name;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".wav") != 0) continue;
    SCOPED_TRACE(name);
    waves++;
    std::string file = ReadFile(dir + "/" + name);
    AudioWaveInfo info = {};
    std::string why;
    ASSERT_EQ(Check(Bytes(file.begin(), file.end()), &info, &why), 1) << why;
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    ASSERT_NE(
        SDL_LoadWAV_RW(SDL_RWFromConstMem(file.data(), (int)file.size()), 1, &spec, &buf, &len),
        nullptr)
        << SDL_GetError();
    EXPECT_EQ(std::string((const char*)buf, len), file.substr(info.offset, info.size));
    EXPECT_EQ(spec.freq, info.rate);
    EXPECT_EQ(spec.channels, info.channels);
    SDL_FreeWAV(buf);
  }
  closedir(d);
  EXPECT_GT(waves, 0);
}

}  // namespace
