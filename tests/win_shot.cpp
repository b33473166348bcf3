// Screenshots of a window of odd height, written directly and by holding F12 on the title.
#include <gtest/gtest.h>

#include <SDL.h>
#include <errno.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "game/main.h"
#include "platform/Draw.h"
#include "platform/DrawBitmap.h"
#include "platform/DrawGL.h"
#include "platform/DrawShot.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "tests/bmpfile.h"
#include "tests/fakeclock.h"
#include "tests/scratch.h"
#include "tests/shotfile.h"
#include "tests/testfiles.h"
#include "tests/window.h"
#include "tests/xdo.h"

constexpr int kWidth = 101, kHeight = 51;  // odd height: the middle row must stay in place
static bool g_own_display = false;

static Rgba Pattern(int x, int y) {
  return Rgba{(uint8_t)(x * 2), (uint8_t)(y * 5), 77, 255};
}

class Screenshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_own_display = Xdo_OwnDisplay();  // else the ambient display, without the F12 test
    OpenTestWindow(kWidth, kHeight);
  }
  void SetUp() override { Draw_SetColor(1, 1, 1, 1); }
  static DrawImg Image(const std::string& name, const std::function<Rgba(int, int)>& px) {
    std::string path = ScratchPath(name);
    WriteFile(path, BmpBytes(kWidth, kHeight, 32, px));
    return Draw_LoadImage(path.c_str());
  }
};

// Compares a written bitmap with the expected colours, whatever its pixel layout.
static void ExpectShot(const std::string& path, const std::function<Rgba(int, int)>& want) {
  Shot s;
  ASSERT_TRUE(LoadShot(path, &s)) << path << ": " << SDL_GetError();
  ASSERT_EQ(s.w, kWidth);
  ASSERT_EQ(s.h, kHeight);
  int wrong = 0;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      const unsigned char* p = s.At(x, y);
      int r = p[0], g = p[1], b = p[2];
      Rgba e = want(x, y);
      if ((abs(r - e.r) > 1 || abs(g - e.g) > 1 || abs(b - e.b) > 1) && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": got " << r << "," << g << "," << b
                      << " want " << (int)e.r << "," << (int)e.g << "," << (int)e.b;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(Screenshot, HoldsTheFrameShownLastUpright) {
  DrawImg green = Image("shot_green.bmp", [](int, int) { return Rgba{0, 255, 0, 255}; });
  DrawImg pattern = Image("shot_pattern.bmp", Pattern);
  ASSERT_NE(green, nullptr);
  ASSERT_NE(pattern, nullptr);
  // Two frames, as the loop shows them; the shot follows the second swap.
  Draw_Clean(0, 0, 0);
  Draw_DrawImg(green, 0, 0);
  SDL_GL_SwapBuffers();
  Draw_Clean(0, 0, 0);
  Draw_DrawImg(pattern, 0, 0);
  SDL_GL_SwapBuffers();
  std::string path = ScratchPath("shot_direct.bmp");
  unlink(path.c_str());
  Draw_SaveScreenshoot(path.c_str());
  ExpectShot(path, Pattern);

  // Our own loader reads the shot back, red first.
  SDL_Surface* back = Draw_LoadSurface(path.c_str());
  ASSERT_NE(back, nullptr);
  for (int y : {0, kHeight / 2, kHeight - 1})
    for (int x : {0, 37, kWidth - 1}) {
      const uint8_t* p = (const uint8_t*)back->pixels + y * back->pitch + x * 4;
      Rgba e = Pattern(x, y);
      EXPECT_NEAR(p[0], e.r, 1) << x << "," << y;
      EXPECT_NEAR(p[1], e.g, 1) << x << "," << y;
      EXPECT_NEAR(p[2], e.b, 1) << x << "," << y;
    }
  SDL_FreeSurface(back);
}

// A see-through panel leaves alpha below one in the back buffer, which the
// screen ignores: the shot must be as opaque as what the player saw.
TEST_F(Screenshot, IsOpaqueWhereTranslucentPanelsWereDrawn) {
  DrawImg pattern = Image("shot_pattern3.bmp", Pattern);
  ASSERT_NE(pattern, nullptr);
  Draw_Clean(0, 0, 0);
  Draw_DrawImg(pattern, 0, 0);
  Draw_SetColor(0, 0, 0, 0.45f);
  Draw_FillRect(0, 0, kWidth, kHeight);
  Draw_SetColor(1, 1, 1, 1);
  SDL_GL_SwapBuffers();
  std::string path = ScratchPath("shot_panel.bmp");
  unlink(path.c_str());
  ASSERT_EQ(Draw_SaveScreenshoot(path.c_str()), 1);
  SDL_Surface* back = Draw_LoadSurface(path.c_str());
  ASSERT_NE(back, nullptr);
  int see_through = 0;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      see_through += ((const uint8_t*)back->pixels)[y * back->pitch + x * 4 + 3] != 255;
  SDL_FreeSurface(back);
  EXPECT_EQ(see_through, 0);
}

// Draws the pattern, or one colour, as the frame a shot reads back.
static void ShowFrame(DrawImg img) {
  Draw_Clean(0, 0, 0);
  Draw_DrawImg(img, 0, 0);
  SDL_GL_SwapBuffers();
}

// A leftover shot.bmp.tmp that leads elsewhere is replaced, never written through.
TEST_F(Screenshot, ALinkLeftAtTheTemporaryNameIsNotFollowed) {
  DrawImg pattern = Image("shot_pattern2.bmp", Pattern);
  ASSERT_NE(pattern, nullptr);
  ScratchDir dir;
  dir.Make("shotlink.", false);
  std::string shot = dir / "shot.bmp", target = dir / "precious";
  ASSERT_TRUE(WriteFile(target, std::string("keep")));
  ASSERT_EQ(symlink(target.c_str(), (shot + ".tmp").c_str()), 0);
  ShowFrame(pattern);
  EXPECT_EQ(Draw_SaveScreenshoot(shot.c_str()), 1);
  ExpectShot(shot, Pattern);
  EXPECT_EQ(ReadFile(target), "keep");
  struct stat st;
  EXPECT_NE(lstat((shot + ".tmp").c_str(), &st), 0);
}

// A full disk: the earlier shot stays whole, one line says so for a run of
// failed shots, and the next shot with room again is written.
TEST_F(Screenshot, AFullDiskKeepsTheEarlierShotAndSaysSoOnce) {
  DrawImg pattern = Image("shot_pattern3.bmp", Pattern);
  DrawImg green = Image("shot_green3.bmp", [](int, int) { return Rgba{0, 255, 0, 255}; });
  ASSERT_NE(pattern, nullptr);
  ASSERT_NE(green, nullptr);
  ScratchDir dir;
  dir.Make("shotfull.", false);
  // A disk of 64 KB of our own; the picture of this window takes about 16.
  if (mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs for a full disk (" << strerror(errno)
                 << "): needs root in a system that allows mounts";
  }
  // Unmounted before the scratch folder goes, whatever fails on the way.
  struct Unmount {
    std::string at;
    ~Unmount() { umount(at.c_str()); }
  } unmount{dir.path()};
  std::string shot = dir / "shot.bmp", filler = dir / "filler";
  ShowFrame(pattern);
  ASSERT_EQ(Draw_SaveScreenshoot(shot.c_str()), 1);
  std::string earlier = ReadFile(shot);
  ASSERT_GT(earlier.size(), 10000u);
  // Fill what is left, to the last byte the disk takes.
  FILE* f = fopen(filler.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  setvbuf(f, nullptr, _IONBF, 0);
  char block[512] = {};
  while (fwrite(block, 1, sizeof block, f) == sizeof block) {}
  while (fwrite(block, 1, 1, f) == 1) {}
  fclose(f);

  ShowFrame(green);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Draw_SaveScreenshoot(shot.c_str()), 0);
  EXPECT_EQ(Draw_SaveScreenshoot(shot.c_str()), 0);  // F12 still held: nothing more said
  std::string said = testing::internal::GetCapturedStdout();
  printf("%s", said.c_str());
  EXPECT_EQ(said.rfind("Draw_SaveScreenshoot: " + shot + ".tmp: cannot ", 0), 0u) << said;
  EXPECT_NE(said.find("(No space left on device); " + shot + " keeps its old content.\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(ReadFile(shot), earlier);
  struct stat st;
  EXPECT_NE(lstat((shot + ".tmp").c_str(), &st), 0);

  ASSERT_EQ(unlink(filler.c_str()), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Draw_SaveScreenshoot(shot.c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ExpectShot(shot, [](int, int) { return Rgba{0, 255, 0, 255}; });
}

static int g_draws = 0, g_shots = 0;
static DrawImg g_pattern = nullptr;

static bool F12Is(int down) {
  return Xdo_PumpUntil([down] { return !!SDL_GetKeyState(nullptr)[SDLK_F12] == !!down; });
}

// Counts the frames that wrote shot.bmp (taken in the frame's step, before its
// draw, of the frame shown last) and holds F12 from the end of frame 2 to the
// end of frame 5.
static void CountingDraw() {
  g_draws++;
  struct stat st;
  if (stat("shot.bmp", &st) == 0) {
    if (g_shots++ == 0) ExpectShot("shot.bmp", Pattern);
    unlink("shot.bmp");
  }
  Draw_Clean(0, 0, 0);
  Draw_DrawImg(g_pattern, 0, 0);
  if (g_draws == 2) {
    EXPECT_TRUE(Xdo("keydown F12"));
    EXPECT_TRUE(F12Is(1));
  }
  if (g_draws == 5) {
    EXPECT_TRUE(Xdo("keyup F12"));
    EXPECT_TRUE(F12Is(0));
  }
  if (g_draws == 8) {
    SDL_Event ev = {};
    ev.type = SDL_QUIT;
    SDL_PushEvent(&ev);
  }
}

TEST_F(Screenshot, HoldingF12OnTheTitleWritesShotBmpEveryStep) {
  if (!g_own_display) GTEST_SKIP() << "Xvfb or xdotool is missing";
  g_pattern = Image("shot_loop.bmp", Pattern);
  ASSERT_NE(g_pattern, nullptr);
  // shot.bmp goes to the working directory: use a scratch one.
  std::string dir = ScratchPath("shotdir");
  mkdir(dir.c_str(), 0755);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  unlink("shot.bmp");
  ASSERT_TRUE(Xdo("mousemove --window %W 5 5"));  // the keyboard follows the pointer

  // The physical key reaches the game as InputKey_Screenshot, which the title reads.
  FakeClock_Install(0);
  Input_Init();
  Draw_Loop(ProcTitle, CountingDraw);
  FakeClock_Remove();
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(g_draws, 9);
  EXPECT_EQ(g_shots, 3);  // the steps of frames 3, 4 and 5 saw F12 held
}
