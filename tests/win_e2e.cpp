// The real game program played as a player would: its own X server, real key
// presses through xdotool, screenshots taken with F12 and read back, and the
// save file it leaves behind. Each run plays in a scratch folder holding a
// copy of data/; the installed program plays from an empty one.
#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/FontData.h"
#include "tests/bmpfile.h"
#include "tests/scratch.h"
#include "tests/shotfile.h"
#include "tests/testfiles.h"
#include "tests/xserver.h"

namespace {

void Sleep(int ms) {
  struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Waits up to ms for pid to end; its exit status, 128 + the signal that ended
// it, or -1 (killed) on timeout.
int WaitExit(pid_t pid, int ms) {
  for (int t = 0; t < ms; t += 20) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    Sleep(20);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

bool Near(const unsigned char* p, int r, int g, int b, int tol = 10) {
  return abs(p[0] - r) <= tol && abs(p[1] - g) <= tol && abs(p[2] - b) <= tol;
}

// Pixels of text drawn with the built-in font at (x, y) in colour (r, g, b)
// that do not show it: inked pixels not in that colour, and, when the
// background colour bg is given (>= 0 grey level), blank pixels not of it.
int TextMisses(const Shot& s, const std::string& text, int x, int y, int r, int g, int b,
               int bg = -1) {
  int misses = 0;
  for (size_t k = 0; k < text.size(); k++) {
    const unsigned char* glyph = fontdata_8x8 + (unsigned char)text[k] * 8;
    for (int gy = 0; gy < 8; gy++) {
      for (int gx = 0; gx < 8; gx++) {
        int px = x + (int)k * 8 + gx, py = y + gy;
        if (px < 0 || py < 0 || px >= s.w || py >= s.h) {
          misses++;
          continue;
        }
        bool inked = glyph[gy] & (0x80 >> gx);
        const unsigned char* p = s.At(px, py);
        if (inked && !Near(p, r, g, b)) misses++;
        if (!inked && bg >= 0 && !Near(p, bg, bg, bg)) misses++;
      }
    }
  }
  return misses;
}

bool PauseMenu(const Shot& s);

// One run of the game program in a scratch folder, with the helpers to
// press its keys and photograph its window.
class GameRun {
 public:
  std::string dir;
  pid_t pid = -1;
  std::string bin = BinaryDir() + "/game";
  std::string shots;             // where its screenshots land; dir when empty
  std::vector<std::string> env;  // "NAME=value" to set, "NAME" to unset, in the program's run
  long window = 0;               // its X window, once WaitWindow found it

  std::string log;  // the program's output; dir/out.txt unless set before Start

  explicit GameRun(const std::string& folder) : dir(folder), log(folder + "/out.txt") {}

  bool Start(const std::vector<std::string>& args) {
    pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(out, 1);
      dup2(out, 2);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 0);  // Mesa's and SDL's leaks are not ours
      for (const std::string& e : env) {
        size_t eq = e.find('=');
        if (eq == std::string::npos)
          unsetenv(e.c_str());
        else
          setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
      }
      std::vector<char*> argv;
      argv.push_back((char*)"game");
      for (const std::string& a : args) argv.push_back((char*)a.c_str());
      argv.push_back(nullptr);
      execv(bin.c_str(), argv.data());
      _exit(127);
    }
    return pid > 0;
  }

  // Waits for the window to appear and points the keyboard at it.
  bool WaitWindow() {
    for (int t = 0; t < 15000; t += 100) {
      std::string cmd = "xdotool search --name '^Dark Rooms$' 2>/dev/null";
      FILE* p = popen(cmd.c_str(), "r");
      char line[64] = {0};
      bool found = p && fgets(line, sizeof(line), p) && atol(line) > 0;
      if (p) pclose(p);
      if (found) {
        window = atol(line);
        std::string id = std::to_string(window);
        Xdo("mousemove --window " + id + " 320 240");
        Xdo("windowfocus " + id);
        Sleep(500);  // the first frames of the title
        return true;
      }
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return false;
      }
      Sleep(100);
    }
    return false;
  }

  static int Xdo(const std::string& args) {
    return system(("xdotool " + args + " >/dev/null 2>&1").c_str());
  }

  // Holds a key long enough for the game to sample it in some frame.
  void Press(const std::string& key, int hold_ms = 150) {
    Xdo("keydown " + key);
    Sleep(hold_ms);
    Xdo("keyup " + key);
    Sleep(250);
  }

  // The game's own screenshot: F12 held writes "shot.bmp" every frame.
  bool Screenshot(Shot* shot) {
    std::string path = (shots.empty() ? dir : shots) + "/shot.bmp";
    remove(path.c_str());
    Xdo("keydown F12");
    Sleep(120);
    Xdo("keyup F12");
    Sleep(200);  // any write begun while F12 was down has ended
    return LoadShot(path, shot);
  }

  // Screenshots until pred holds, for up to ms (generous: a loaded CI machine
  // renders slowly); the last one in *shot.
  template <class Pred>
  bool WaitScreen(Shot* shot, Pred pred, int ms = 15000) {
    for (int t = 0; t < ms; t += 400) {
      if (Screenshot(shot) && pred(*shot)) return true;
    }
    return false;
  }

  // From a level, through the pause menu (Escape, then its last item), to the title.
  bool QuitToTitle() {
    Press("Escape");
    Shot s;
    if (!WaitScreen(&s, PauseMenu)) return false;
    Press("Up");
    Press("Return");
    return true;
  }

  int WaitEnd(int ms = 8000) {
    int status = WaitExit(pid, ms);
    pid = -1;
    return status;
  }

  std::string Output() const { return ReadFile(log); }

  ~GameRun() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// Text the screens centre on the 640-pixel window, with its first glyph at row y.
bool Centred(const Shot& s, const std::string& text, int y, int r, int g, int b, int bg = -1) {
  return TextMisses(s, text, (640 - 8 * (int)text.size()) / 2, y, r, g, b, bg) == 0;
}

// Item i of a menu whose first item is at row y0: the chosen one yellow
// between two pointers, the others grey.
bool MenuItem(const Shot& s, int y0, int i, const std::string& label, bool chosen, int bg = -1) {
  if (chosen) return Centred(s, "\x1a " + label + " \x1b", y0 + 16 * i, 255, 255, 76, bg);
  return Centred(s, "  " + label + "  ", y0 + 16 * i, 204, 204, 204, bg);
}

constexpr int kTitleMenu = 296;
constexpr int kPauseMenu = 156;

bool TitleStart(const Shot& s) {
  return MenuItem(s, kTitleMenu, 0, "Start", true, 0) &&
         MenuItem(s, kTitleMenu, 1, "Help", false, 0);
}

bool TitleContinue(const Shot& s) {
  return MenuItem(s, kTitleMenu, 0, "Continue", true, 0) &&
         MenuItem(s, kTitleMenu, 1, "New game", false, 0);
}

bool PauseMenu(const Shot& s) {
  return Centred(s, "Paused", 132, 255, 255, 76);
}

bool HelpScreen(const Shot& s) {
  return Centred(s, "How to play", 20, 255, 255, 76, 0);
}

bool LevelLabel(const Shot& s, const std::string& label) {
  return TextMisses(s, label, 16, 16, 255, 255, 255) == 0;
}

// Pixels of a full-screen picture that the screen shows wrongly; it is drawn
// at (170, 100) over black, blended by its alpha. Rows from 300 down, where
// the screens write their lines, are not compared. *lit counts the pixels
// that the picture makes visibly bright.
int PictureMisses(const Shot& s, const std::string& path, int* lit) {
  SDL_Surface* pic = SDL_LoadBMP(path.c_str());
  if (!pic) return -1;
  int misses = 0;
  *lit = 0;
  SDL_LockSurface(pic);
  int bpp = pic->format->BytesPerPixel;
  for (int y = 0; y < pic->h; y++) {
    for (int x = 0; x < pic->w; x++) {
      int sx = 170 + x, sy = 100 + y;
      if (sx >= s.w || sy >= 300) continue;
      const unsigned char* p = (const unsigned char*)pic->pixels + y * pic->pitch + x * bpp;
      Uint32 v = 0;
      memcpy(&v, p, bpp < 4 ? bpp : 4);
      Uint8 r, g, b, a;
      SDL_GetRGBA(v, pic->format, &r, &g, &b, &a);
      int er = r * a / 255, eg = g * a / 255, eb = b * a / 255;
      if (er + eg + eb > 60) (*lit)++;
      if (!Near(s.At(sx, sy), er, eg, eb, 12)) misses++;
    }
  }
  SDL_UnlockSurface(pic);
  SDL_FreeSurface(pic);
  return misses;
}

bool EndScreen(const Shot& s) {
  return TextMisses(s, "Congratulations you saved the kittie!", 250, 320, 255, 255, 255) == 0 &&
         TextMisses(s, "Thanks for playing!", 250, 350, 255, 255, 255) == 0 &&
         TextMisses(s, "Press [Space] to Title.", 300, 400, 255, 255, 255, 0) == 0;
}

// Mean absolute difference of the two pictures when b is a moved by (dx, dy),
// over the part of the screen below the level label.
double ShiftError(const Shot& a, const Shot& b, int dx, int dy) {
  long long sum = 0, n = 0;
  for (int y = 40; y < a.h; y += 2) {
    int ya = y + dy;
    if (ya < 40 || ya >= a.h) continue;
    for (int x = 0; x < a.w; x += 2) {
      int xa = x + dx;
      if (xa < 0 || xa >= a.w) continue;
      const unsigned char* p = a.At(xa, ya);
      const unsigned char* q = b.At(x, y);
      sum += abs(p[0] - q[0]) + abs(p[1] - q[1]) + abs(p[2] - q[2]);
      n++;
    }
  }
  return n ? (double)sum / n : 1e9;
}

class EndToEnd : public ::testing::Test {
 protected:
  XServer x;
  ScratchDir scratch;
  std::string dir;
  virtual const char* Screen() { return "640x480x24"; }
  void SetUp() override {
    ASSERT_TRUE(Exists(BinaryDir() + "/game")) << BinaryDir();
    ASSERT_TRUE(Exists(SourceDir() + "/data")) << SourceDir();
    ASSERT_TRUE(x.Start(Screen())) << "Xvfb could not be started";
    setenv("DISPLAY", x.display.c_str(), 1);
    scratch.Make("game_e2e.", false);
    dir = scratch.path();
    std::string cmd = "cp -r '" + SourceDir() + "/data' '" + dir + "/'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  void TearDown() override { scratch.Remove(); }
};

TEST_F(EndToEnd, StartPlayLeaveAndContinue) {
  {
    SCOPED_TRACE("first run, no save file");
    GameRun run(dir);
    ASSERT_TRUE(run.Start({}));
    ASSERT_TRUE(run.WaitWindow()) << run.Output();

    Shot s;
    ASSERT_TRUE(run.WaitScreen(&s, TitleStart)) << "title without its Start line";
    int lit = 0;
    EXPECT_EQ(PictureMisses(s, dir + "/data/logo.bmp", &lit), 0);
    EXPECT_GT(lit, 100) << "the logo shows nothing";
    EXPECT_TRUE(MenuItem(s, kTitleMenu, 1, "Help", false)) << "New game offered with no game";
    // The keys, in two quiet lines.
    EXPECT_TRUE(Centred(s, "Walk: arrows or WASD   R: start again", 396, 153, 153, 153, 0));
    EXPECT_TRUE(Centred(s, "Esc: pause   F1: help   M: sound on/off   F11: fullscreen", 410, 153,
                        153, 153, 0));

    run.Press("x");  // no game in progress: the action keys do nothing
    ASSERT_TRUE(run.WaitScreen(&s, TitleStart, 400));

    run.Press("space");
    ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }))
        << "no level label after Space";

    // Let the camera settle on the player, then walk: the world moves under the view.
    Sleep(1500);
    Shot before, after;
    ASSERT_TRUE(run.Screenshot(&before));
    // clang-format off
    struct Walk { const char* key; int dx, dy; } walks[] = {
        {"Right", 1, 0}, {"Left", -1, 0}, {"Down", 0, 1}, {"Up", 0, -1}};
    // clang-format on
    int moved = 0;
    for (const Walk& w : walks) {
      run.Press(w.key, 700);
      Sleep(800);  // the camera catches up
      ASSERT_TRUE(run.Screenshot(&after));
      // The content of the screen has slid against the walk by some whole
      // number of pixels, and matches far better there than where it stood.
      double still = ShiftError(before, after, 0, 0);
      double best = still;
      int best_k = 0;
      for (int k = 4; k <= 200; k++) {
        double e = ShiftError(before, after, w.dx * k, w.dy * k);
        if (e < best) {
          best = e;
          best_k = k;
        }
      }
      if (best_k > 0 && best < still * 0.5) {
        moved = best_k;
        break;
      }
      before = after;
    }
    EXPECT_GT(moved, 0) << "no arrow key moved the view";

    ASSERT_TRUE(run.QuitToTitle()) << "Escape in a level shows no pause menu";
    ASSERT_TRUE(run.WaitScreen(&s, TitleContinue)) << "title after a game lacks Continue";
    run.Press("Escape");
    EXPECT_EQ(run.WaitEnd(), 0);
    EXPECT_EQ(ReadFile(dir + "/game.save"), std::string("\0\0\0\0\1\0\0\0", 8));
    EXPECT_FALSE(Exists(dir + "/game.save.tmp"));
  }
  {
    SCOPED_TRACE("second run, with the save; \"Debug\" is not the debug switch");
    GameRun run(dir);
    remove((dir + "/out.txt").c_str());
    ASSERT_TRUE(run.Start({"Debug"}));
    ASSERT_TRUE(run.WaitWindow()) << run.Output();
    Shot s;
    EXPECT_TRUE(run.WaitScreen(&s, TitleContinue)) << "a saved game is not offered";
    run.Press("Escape");
    EXPECT_EQ(run.WaitEnd(), 0);
    EXPECT_EQ(run.Output().find("Debug Mode Activated!"), std::string::npos);
  }
}

TEST_F(EndToEnd, EndPointShowsTheEndScreenAndContinueReturnsThere) {
  // A first level whose end point lies one cell right of the start.
  FILE* f = fopen((dir + "/data/level_00.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("5 3\n# # # # # \n# S1F # # \n# # # # # \n", f);
  fclose(f);
  GameRun run(dir);
  ASSERT_TRUE(run.Start({}));
  ASSERT_TRUE(run.WaitWindow()) << run.Output();
  Shot s;
  ASSERT_TRUE(run.WaitScreen(&s, TitleStart));
  run.Press("space");
  ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }));
  run.Press("Right", 600);
  ASSERT_TRUE(run.WaitScreen(&s, EndScreen)) << "touching the end point ends nowhere";
  int lit = 0;
  EXPECT_EQ(PictureMisses(s, dir + "/data/end.bmp", &lit), 0);
  EXPECT_GT(lit, 100) << "the end picture shows nothing";

  run.Press("space");
  ASSERT_TRUE(run.WaitScreen(&s, TitleContinue)) << "the finished game is not offered";
  run.Press("space");  // the game stays finished
  ASSERT_TRUE(run.WaitScreen(&s, EndScreen));
  run.Press("Escape");
  ASSERT_TRUE(run.WaitScreen(&s, TitleContinue));
  run.Press("Escape");
  EXPECT_EQ(run.WaitEnd(), 0);
  EXPECT_EQ(ReadFile(dir + "/game.save"), std::string("\0\0\0\0\1\0\0\0", 8));
}

bool DeathMessage(const Shot& s) {
  return Centred(s, "You are dead.", 200, 255, 64, 64);
}

// R on the title does nothing; in play it builds the level again at the save
// point touched last (the view glides back there, no death); under the death
// message it does nothing, and another key still rebuilds.
TEST_F(EndToEnd, RestartKeyRebuildsAtTheLastSavePoint) {
  // A corridor lit by lamps at uneven gaps (so that no shift of the view
  // looks like another): save point 1 in cell 2, save point 2 in cell 8 with a pit
  // below it, the corridor's end in cell 17.
  FILE* f = fopen((dir + "/data/level_00.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(
      "20 4\n"
      "# # l # # l # # # # # l # l # # # # l # \n"
      "# # S1. . . . . S2. . . . . . . . . # # \n"
      "# # # # # # # # | # # # # # # # # # # # \n"
      "# # # # # # # # # # # # # # # # # # # # \n",
      f);
  fclose(f);
  GameRun run(dir);
  ASSERT_TRUE(run.Start({}));
  ASSERT_TRUE(run.WaitWindow()) << run.Output();
  Shot s;
  ASSERT_TRUE(run.WaitScreen(&s, TitleStart));
  run.Press("r");
  ASSERT_TRUE(run.WaitScreen(&s, TitleStart, 400)) << "R left the title";

  run.Press("space");
  ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }));
  run.Press("Right", 3500);  // past save point 2 to the corridor's end
  ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.2"); }));
  Sleep(1500);  // the view settles on the player
  Shot end, back;
  ASSERT_TRUE(run.Screenshot(&end));

  run.Press("r");
  Sleep(2500);
  ASSERT_TRUE(run.Screenshot(&back));
  EXPECT_TRUE(LevelLabel(back, "Level: 1.2"));
  EXPECT_FALSE(DeathMessage(back)) << "R killed the player";
  // The view slid right-to-left by the way back to save point 2 (cell 17 to
  // cell 8, 288 pixels), not to save point 1 (480): the world moved right.
  double still = ShiftError(end, back, 0, 0);
  double best = still;
  int best_k = 0;
  for (int k = 4; k <= 600; k += 2) {
    double e = ShiftError(end, back, -k, 0);
    if (e < best) {
      best = e;
      best_k = k;
    }
  }
  EXPECT_LT(best, still * 0.5);
  EXPECT_NEAR(best_k, 288, 24) << "the view did not go back to save point 2";

  run.Press("Down", 600);  // into the pit under save point 2
  ASSERT_TRUE(run.WaitScreen(&s, DeathMessage));
  EXPECT_TRUE(Centred(s, "You fell onto the spikes.", 214, 255, 255, 255)) << "no cause";
  EXPECT_TRUE(Centred(s, "Press Space to start again at save point 2.", 228, 178, 178, 178));
  run.Press("r");
  Sleep(500);
  ASSERT_TRUE(run.Screenshot(&s));
  EXPECT_TRUE(DeathMessage(s)) << "R answered the death message";
  run.Press("space");
  ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) {
    return !DeathMessage(t) && LevelLabel(t, "Level: 1.2");
  })) << "Space did not rebuild after the death";
  ASSERT_TRUE(run.QuitToTitle());
  ASSERT_TRUE(run.WaitScreen(&s, TitleContinue));
  run.Press("Escape");
  EXPECT_EQ(run.WaitEnd(), 0);
}

// Backspace held after a push takes the world back: all the way to the
// level's start, where the sign says so; let go, the same moments follow, so
// the picture once the view has settled is the one taken before the push. After
// a death the message offers it, and a press goes back to before the death.
TEST_F(EndToEnd, BackspaceRunsTimeBackAndPlayGoesOnFromThere) {
  // A barrel two cells right of save point 1, a pit two cells below it.
  FILE* f = fopen((dir + "/data/level_00.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(
      "12 5\n"
      "# # l # # # # l # # # # \n"
      "# # S1. B . . . . . # # \n"
      "# # . # # # # # # # # # \n"
      "# # | # # # # # # # # # \n"
      "# # # # # # # # # # # # \n",
      f);
  fclose(f);
  GameRun run(dir);
  ASSERT_TRUE(run.Start({}));
  ASSERT_TRUE(run.WaitWindow()) << run.Output();
  Shot s, before, pushed, held, after;
  ASSERT_TRUE(run.WaitScreen(&s, TitleStart));
  run.Press("space");
  ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }));
  Sleep(2500);  // the view settles on the player
  ASSERT_TRUE(run.Screenshot(&before));

  run.Press("Right", 2000);  // to the barrel and a cell's push
  Sleep(500);
  ASSERT_TRUE(run.Screenshot(&pushed));
  ASSERT_GT(ShiftError(before, pushed, 0, 0), 1.0) << "nothing moved";

  // About six seconds of play go back in under four: two at one step per step, then four.
  GameRun::Xdo("keydown BackSpace");
  Sleep(5000);
  ASSERT_TRUE(run.Screenshot(&held));
  GameRun::Xdo("keyup BackSpace");
  EXPECT_EQ(TextMisses(held, "<< Back at the start", 16, 32, 153, 191, 255), 0)
      << "no sign of the oldest moment";
  Sleep(3000);  // as long after the start as the first picture, and settled
  ASSERT_TRUE(run.Screenshot(&after));
  EXPECT_LT(ShiftError(before, after, 0, 0), 0.5) << "the barrel is not back where it was";
  EXPECT_GT(ShiftError(pushed, after, 0, 0), 1.0);

  run.Press("Down", 800);  // into the pit
  ASSERT_TRUE(run.WaitScreen(&s, DeathMessage));
  EXPECT_TRUE(Centred(s, "Backspace: rewind", 242, 178, 204, 255));  // the message's last line
  run.Press("BackSpace");
  ASSERT_TRUE(run.Screenshot(&s));
  EXPECT_FALSE(DeathMessage(s)) << "Backspace did not go back to before the death";
  EXPECT_TRUE(LevelLabel(s, "Level: 1.1"));
  ASSERT_TRUE(run.QuitToTitle());
  ASSERT_TRUE(run.WaitScreen(&s, TitleContinue));
  run.Press("Escape");
  EXPECT_EQ(run.WaitEnd(), 0);
}

TEST_F(EndToEnd, DebugArgumentReportsProfilingAfterAGameLoop) {
  GameRun run(dir);
  ASSERT_TRUE(run.Start({"debug"}));
  ASSERT_TRUE(run.WaitWindow()) << run.Output();
  Shot s;
  ASSERT_TRUE(run.WaitScreen(&s, TitleStart));
  run.Press("Return");
  ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }));
  ASSERT_TRUE(run.QuitToTitle());
  ASSERT_TRUE(run.WaitScreen(&s, TitleContinue));
  run.Press("Escape");
  EXPECT_EQ(run.WaitEnd(), 0);
  std::string out = run.Output();
  size_t debug = out.find("Debug Mode Activated!\n");
  size_t report = out.find("Profiling:::::::::\n");
  ASSERT_NE(debug, std::string::npos) << out;
  ASSERT_NE(report, std::string::npos) << out;
  EXPECT_LT(debug, report);
  for (const char* line :
       {"t_proc.....:", "t_col......:", "t_over.....:", "t_postproc.:", "t_draw.....:"})
    EXPECT_NE(out.find(line, report), std::string::npos) << line;
}

TEST_F(EndToEnd, NoDisplayEndsWithAReasonAndFailureStatus) {
  unsetenv("DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  GameRun run(dir);
  ASSERT_TRUE(run.Start({}));
  int status = run.WaitEnd();
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_NE(status, 0);
  EXPECT_NE(status, -1) << "still running without a display";
  std::string out = run.Output();
  EXPECT_NE(out.find("cannot open the window"), std::string::npos) << out;
  EXPECT_FALSE(Exists(dir + "/game.save"));
}

// The window as the X server shows it, whatever its size; false if it cannot be read.
bool WindowPixels(const std::string& display, long window, Shot* shot) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XWindowAttributes at;
  XImage* im = nullptr;
  if (XGetWindowAttributes(d, (Window)window, &at))
    im = XGetImage(d, (Window)window, 0, 0, at.width, at.height, AllPlanes, ZPixmap);
  if (im) {
    shot->w = at.width;
    shot->h = at.height;
    shot->rgb.assign((size_t)at.width * at.height * 3, 0);
    for (int y = 0; y < at.height; y++)
      for (int x = 0; x < at.width; x++) {
        unsigned long p = XGetPixel(im, x, y);
        unsigned char* q = &shot->rgb[((size_t)y * at.width + x) * 3];
        q[0] = (p >> 16) & 0xFF;
        q[1] = (p >> 8) & 0xFF;
        q[2] = p & 0xFF;
      }
    XDestroyImage(im);
  }
  XCloseDisplay(d);
  return im != nullptr;
}

// Pixels of the window that are not the game's picture enlarged k times with
// whole pixels; 0 for a window drawn crisp.
long NotBlownUp(const Shot& window, const Shot& picture, int k) {
  long misses = 0;
  for (int y = 0; y < window.h; y++)
    for (int x = 0; x < window.w; x++) {
      const unsigned char* p = picture.At(x / k, y / k);
      if (!Near(window.At(x, y), p[0], p[1], p[2], 8)) misses++;
    }
  return misses;
}

// A desktop of 1920 by 1440: three times the game's window would be exactly
// its height, leaving nothing for a title bar or a panel; twice leaves room.
class WindowFit : public EndToEnd {
 protected:
  const char* Screen() override { return "1920x1440x24"; }
};

TEST_F(WindowFit, WholeScaleThatFitsUnlessThePlayerChoseOne) {
  // clang-format off
  struct Case { const char* env; int w, h; bool crisp; } cases[] = {
      {"", 1280, 960, true},                             // ours: 2 times, nearest, room to spare
      {"SDL12COMPAT_WINDOW_SCALING=1", 640, 480, true},  // the player's plain window
      {"SDL12COMPAT_SCALE_METHOD=linear", 1280, 960, false},  // the player's smoothing
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    remove((dir + "/game.save").c_str());  // each run starts on the same title
    GameRun run(dir);
    run.env = {"SDL12COMPAT_WINDOW_SCALING", "SDL12COMPAT_SCALE_METHOD"};
    if (c.env[0]) run.env.push_back(c.env);
    ASSERT_TRUE(run.Start({}));
    ASSERT_TRUE(run.WaitWindow()) << run.Output();
    Shot picture, window;
    ASSERT_TRUE(run.WaitScreen(&picture, TitleStart));
    EXPECT_EQ(picture.w, 640);  // the game still draws 640 by 480
    EXPECT_EQ(picture.h, 480);
    ASSERT_TRUE(WindowPixels(x.display, run.window, &window));
    EXPECT_EQ(window.w, c.w);
    EXPECT_EQ(window.h, c.h);
    if (window.w == c.w && window.h == c.h) {
      long misses = NotBlownUp(window, picture, c.w / 640);
      if (c.crisp)
        EXPECT_EQ(misses, 0);
      else
        EXPECT_GT(misses, 1000) << "the player's linear filter was not used";
    }
    run.Press("Escape");
    EXPECT_EQ(run.WaitEnd(), 0);
  }
}

// Every file under dir with its size, one "path size" a line, for telling
// whether a run wrote anything there.
std::string Listing(const std::string& dir) {
  std::string cmd = "cd '" + dir + "' && find . -printf '%p %s\\n' | sort";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char line[512];
  while (p && fgets(line, sizeof line, p)) out += line;
  if (p) pclose(p);
  return out;
}

// The program as `cmake --install` puts it into a staging folder (DESTDIR),
// started by a player with an empty home from a folder that holds a "data" of
// its own, with another logo and a single level: the installed game shows its
// own logo, saves in the player's folder, and at its second start offers
// Continue and builds the saved level (which only the installed data has) at
// the saved point; nothing is read from or written to the starting folder.
TEST_F(EndToEnd, InstalledProgramReadsItsDataAndSavesInThePlayersFolder) {
  std::string dest = dir + "/dest", home = dir + "/home", cwd = dir + "/cwd";
  const char* cmake = getenv("GAME_CMAKE");
  std::string cmd = "mkdir -p '" + home + "' '" + cwd + "/data' && DESTDIR='" + dest + "' '" +
                    (cmake ? cmake : "cmake") + "' --install '" + BinaryDir() +
                    "' --prefix /usr >'" + dir + "/install.txt' 2>&1";
  ASSERT_EQ(system(cmd.c_str()), 0) << ReadFile(dir + "/install.txt");
  std::string user = home + "/.local/share/dark-rooms";
  std::string installed_logo = dest + "/usr/share/games/dark-rooms/data/logo.bmp";
  ASSERT_TRUE(WriteFile(cwd + "/data/logo.bmp", BmpBytes(300, 180, 32, [](int, int) {
                          return Rgba{255, 0, 0, 255};
                        })));
  ASSERT_TRUE(WriteFile(cwd + "/data/level_00.txt", std::string("1 1\nS1\n")));
  std::string before = Listing(cwd);

  {
    SCOPED_TRACE("first start: a game begun and left");
    GameRun run(cwd);
    run.log = dir + "/installed_1.txt";
    run.bin = dest + "/usr/games/dark-rooms";
    run.shots = user;
    run.env = {"HOME=" + home, "XDG_DATA_HOME", "DARK_ROOMS_DATA"};
    ASSERT_TRUE(run.Start({}));
    ASSERT_TRUE(run.WaitWindow()) << run.Output();
    Shot s;
    ASSERT_TRUE(run.WaitScreen(&s, TitleStart)) << run.Output();
    int lit = 0;
    EXPECT_EQ(PictureMisses(s, installed_logo, &lit), 0) << "not the installed logo";
    EXPECT_GT(lit, 100) << "the logo shows nothing";
    run.Press("space");
    ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }));
    ASSERT_TRUE(run.QuitToTitle());
    ASSERT_TRUE(run.WaitScreen(&s, TitleContinue));
    run.Press("Escape");
    EXPECT_EQ(run.WaitEnd(), 0);
    std::string out = run.Output();
    EXPECT_EQ(out.find("Failure"), std::string::npos) << out;  // every image and sound found
    EXPECT_EQ(ReadFile(user + "/game.save"), std::string("\0\0\0\0\1\0\0\0", 8));
  }
  {
    SCOPED_TRACE("second start: Continue enters the saved level at the saved point");
    // Level index 5 at save point 2, as a game left there saves it.
    ASSERT_TRUE(WriteFile(user + "/game.save", std::string("\5\0\0\0\2\0\0\0", 8)));
    GameRun run(cwd);
    run.log = dir + "/installed_2.txt";
    run.bin = dest + "/usr/games/dark-rooms";
    run.shots = user;
    run.env = {"HOME=" + home, "XDG_DATA_HOME", "DARK_ROOMS_DATA"};
    ASSERT_TRUE(run.Start({}));
    ASSERT_TRUE(run.WaitWindow()) << run.Output();
    Shot s;
    ASSERT_TRUE(run.WaitScreen(&s, TitleContinue)) << "no Continue: " << run.Output();
    run.Press("space");
    EXPECT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 6.2"); }))
        << run.Output();
    ASSERT_TRUE(run.QuitToTitle());
    ASSERT_TRUE(run.WaitScreen(&s, TitleContinue));
    run.Press("Escape");
    EXPECT_EQ(run.WaitEnd(), 0);
    EXPECT_EQ(ReadFile(user + "/game.save"), std::string("\5\0\0\0\2\0\0\0", 8));
  }
  EXPECT_EQ(Listing(cwd), before) << "the starting folder changed";
}

// F1 or H opens the help, on the title and in a level, and Escape, Space or
// the help key goes back where it was opened.
TEST_F(EndToEnd, HelpFromTheTitleAndFromALevel) {
  GameRun run(dir);
  ASSERT_TRUE(run.Start({}));
  ASSERT_TRUE(run.WaitWindow()) << run.Output();
  Shot s;
  ASSERT_TRUE(run.WaitScreen(&s, TitleStart));
  run.Press("F1");
  ASSERT_TRUE(run.WaitScreen(&s, HelpScreen)) << "F1 on the title shows no help";
  EXPECT_TRUE(TextMisses(s, "Barrels: walk into one to push it, straight on.", 72, 148, 255, 255,
                         255, 0) == 0);
  run.Press("Escape");
  ASSERT_TRUE(run.WaitScreen(&s, TitleStart)) << "Escape did not leave the help";
  run.Press("space");
  ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }));
  run.Press("h");
  ASSERT_TRUE(run.WaitScreen(&s, HelpScreen)) << "H in a level shows no help";
  run.Press("space");
  ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }));
  ASSERT_TRUE(run.QuitToTitle());
  ASSERT_TRUE(run.WaitScreen(&s, TitleContinue));
  run.Press("Escape");
  EXPECT_EQ(run.WaitEnd(), 0);
}

// Space pressed and released within one frame: the press is not lost.
TEST_F(EndToEnd, ATapShorterThanAFrameStartsTheGame) {
  GameRun run(dir);
  ASSERT_TRUE(run.Start({}));
  ASSERT_TRUE(run.WaitWindow()) << run.Output();
  Shot s;
  ASSERT_TRUE(run.WaitScreen(&s, TitleStart));
  // Both events in one request: the game takes them in the same frame.
  GameRun::Xdo("key --delay 0 space");
  ASSERT_TRUE(run.WaitScreen(
      &s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }, 5000))
      << "the tap was lost";
  ASSERT_TRUE(run.QuitToTitle());
  run.Press("Escape");
  EXPECT_EQ(run.WaitEnd(), 0);
}

// Asks the game's window to close, as a window manager does for its close button.
bool AskToClose(const std::string& display, long window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = (Window)window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  Status ok = XSendEvent(d, (Window)window, False, NoEventMask, &e);
  XFlush(d);
  XCloseDisplay(d);
  return ok != 0;
}

// One close request quits from a level, the pause menu or the help, and the
// progress is saved as when leaving from the title.
TEST_F(EndToEnd, OneCloseRequestQuitsAndSaves) {
  FILE* f = fopen((dir + "/data/level_00.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("12 3\n# # # # # # # # # # # # \n# S1. . S2. . . . . E # \n# # # # # # # # # # # # \n", f);
  fclose(f);
  for (const char* where : {"level", "pause", "help"}) {
    SCOPED_TRACE(where);
    remove((dir + "/game.save").c_str());
    GameRun run(dir);
    ASSERT_TRUE(run.Start({}));
    ASSERT_TRUE(run.WaitWindow()) << run.Output();
    Shot s;
    ASSERT_TRUE(run.WaitScreen(&s, TitleStart));
    run.Press("space");
    ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }));
    run.Press("Right", 900);  // onto save point 2
    ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.2"); }));
    if (std::string(where) == "pause") {
      run.Press("Escape");
      ASSERT_TRUE(run.WaitScreen(&s, PauseMenu));
    } else if (std::string(where) == "help") {
      run.Press("F1");
      ASSERT_TRUE(run.WaitScreen(&s, HelpScreen));
    }
    ASSERT_TRUE(AskToClose(x.display, run.window));
    EXPECT_EQ(run.WaitEnd(), 0) << "still running after one close request";
    EXPECT_EQ(ReadFile(dir + "/game.save"), std::string("\0\0\0\0\2\0\0\0", 8));
  }
}

// Peak of the samples of a 16-bit stereo file from byte `from` to its end.
int PeakFrom(const std::string& path, size_t from, size_t* size) {
  std::string b = ReadFile(path);
  *size = b.size();
  int peak = 0;
  for (size_t i = from & ~(size_t)1; i + 1 < b.size(); i += 2) {
    int v = (int16_t)((unsigned char)b[i] | ((unsigned char)b[i + 1] << 8));
    if (abs(v) > peak) peak = abs(v);
  }
  return peak;
}

// The mixer's output through the disk driver while a shooter beside the
// player fires once a second: Escape, the Sound item and M change what comes
// out, and the volume is kept for the next run.
TEST_F(EndToEnd, SoundVolumeAndMuteReachTheMixer) {
  FILE* f = fopen((dir + "/data/level_00.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("6 4\n# # # # # # \n# S1. . E # \n# . . . . # \n# # A # # # \n", f);  // fires up, beside
  fclose(f);
  std::string wav = dir + "/mix.raw";
  GameRun run(dir);
  run.env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + wav};
  ASSERT_TRUE(run.Start({}));
  ASSERT_TRUE(run.WaitWindow()) << run.Output();
  Shot s;
  ASSERT_TRUE(run.WaitScreen(&s, TitleStart));
  run.Press("space");
  ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }));
  size_t at = 0;
  // The loudest sample of 2.5 seconds of play: two shots or more.
  auto listen = [&]() {
    PeakFrom(wav, 0, &at);
    Sleep(2500);
    size_t end;
    return PeakFrom(wav, at, &end);
  };
  int full = listen();
  ASSERT_GT(full, 1000) << "the shooter is not heard";

  run.Press("Escape");
  ASSERT_TRUE(run.WaitScreen(&s, PauseMenu));
  run.Press("Down");
  run.Press("Down");
  for (int i = 0; i < 5; i++) run.Press("Left");  // volume 10 to 5
  ASSERT_TRUE(run.WaitScreen(
      &s, [](const Shot& t) { return MenuItem(t, kPauseMenu, 2, "Sound: 5", true); }));
  run.Press("Escape");
  int half = listen();
  EXPECT_NEAR(half, full / 2, full / 20) << "volume 5 of 10";

  run.Press("m");
  int muted = listen();
  EXPECT_EQ(muted, 0) << "M did not mute";
  run.Press("m");
  int back = listen();
  EXPECT_NEAR(back, half, full / 20) << "M again did not bring the sound back";

  ASSERT_TRUE(run.QuitToTitle());
  run.Press("Escape");
  EXPECT_EQ(run.WaitEnd(), 0);
  std::string settings = ReadFile(dir + "/settings.txt");
  EXPECT_NE(settings.find("volume 5\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("mute 0\n"), std::string::npos) << settings;
}

// Levels finished are listed after the program starts again, and one can be
// played from its start; its best time is shown there.
TEST_F(EndToEnd, AFinishedLevelIsInTheListAfterARestartAndCanBePlayed) {
  FILE* f = fopen((dir + "/data/level_00.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("5 3 Short Walk\n# # # # # \n# S1. E # \n# # # # # \n", f);
  fclose(f);
  {
    GameRun run(dir);
    ASSERT_TRUE(run.Start({}));
    ASSERT_TRUE(run.WaitWindow()) << run.Output();
    Shot s;
    ASSERT_TRUE(run.WaitScreen(&s, TitleStart));
    EXPECT_FALSE(MenuItem(s, kTitleMenu, 1, "Levels", false)) << "nothing finished yet";
    run.Press("space");
    ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }));
    run.Press("Right", 800);
    ASSERT_TRUE(run.WaitScreen(
        &s, [](const Shot& t) { return Centred(t, "Level Complete.", 200, 255, 255, 51); }));
    EXPECT_TRUE(TextMisses(s, "Time: ", (640 - 8 * 12) / 2, 214, 255, 255, 255) == 0 ||
                TextMisses(s, "Time: ", (640 - 8 * 13) / 2, 214, 255, 255, 255) == 0)
        << "no time on the message";
    ASSERT_TRUE(run.QuitToTitle());
    ASSERT_TRUE(run.WaitScreen(&s, TitleContinue));
    run.Press("Escape");
    EXPECT_EQ(run.WaitEnd(), 0);
  }
  std::string record = ReadFile(dir + "/progress.txt");
  ASSERT_NE(record.find("finished 0 "), std::string::npos) << record;
  {
    GameRun run(dir);
    ASSERT_TRUE(run.Start({}));
    ASSERT_TRUE(run.WaitWindow()) << run.Output();
    Shot s;
    ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) {
      return TitleContinue(t) && MenuItem(t, kTitleMenu, 2, "Levels", false, 0);
    })) << "no Levels on the title";
    run.Press("Down");
    run.Press("Down");
    run.Press("Return");
    ASSERT_TRUE(
        run.WaitScreen(&s, [](const Shot& t) { return Centred(t, "Levels", 16, 255, 255, 76); }));
    EXPECT_EQ(TextMisses(s, "\x1a [x]   1  Short Walk", 40, 54, 255, 255, 76), 0)
        << "level 1 not finished";
    EXPECT_EQ(TextMisses(s, "  [ ]   2", 40, 68, 115, 115, 115), 0) << "level 2 finished";
    run.Press("Return");
    ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }))
        << "the level chosen is not played";
    run.Press("Right", 800);
    ASSERT_TRUE(run.WaitScreen(
        &s, [](const Shot& t) { return Centred(t, "Level Complete.", 200, 255, 255, 51); }));
    run.Press("space");
    ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) {
      return Centred(t, "Levels", 16, 255, 255, 76);
    })) << "a level played again ends on the list";
    run.Press("Escape");
    ASSERT_TRUE(run.WaitScreen(&s, TitleContinue)) << "the game in progress was lost";
    run.Press("Escape");
    EXPECT_EQ(run.WaitEnd(), 0);
    // The game in progress is still the one the first run left: level 2.
    EXPECT_EQ(ReadFile(dir + "/game.save"), std::string("\1\0\0\0\1\0\0\0", 8));
  }
}

// F11 and Alt+Enter ask for the whole screen and give the window back, as the
// pause menu shows and the settings file keeps for the next run. (With no
// window manager on the test's X server, the window keeps its size.)
TEST_F(EndToEnd, F11AndAltEnterToggleFullscreenAndTheChoiceIsKept) {
  auto setting = [&](const char* line) {
    for (int t = 0; t < 5000; t += 100) {
      if (ReadFile(dir + "/settings.txt").find(line) != std::string::npos) return true;
      Sleep(100);
    }
    return false;
  };
  auto shown = [](const char* state) {
    return [state](const Shot& t) {
      return MenuItem(t, kPauseMenu, 3, std::string("Fullscreen: ") + state, false);
    };
  };
  GameRun run(dir);
  ASSERT_TRUE(run.Start({}));
  ASSERT_TRUE(run.WaitWindow()) << run.Output();
  Shot s;
  ASSERT_TRUE(run.WaitScreen(&s, TitleStart));
  run.Press("F11");
  EXPECT_TRUE(setting("fullscreen 1\n")) << "F11 on the title";
  run.Press("F11");
  EXPECT_TRUE(setting("fullscreen 0\n")) << "F11 again";
  run.Press("space");
  ASSERT_TRUE(run.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }));
  GameRun::Xdo("keydown Alt_L");
  run.Press("Return");
  GameRun::Xdo("keyup Alt_L");
  EXPECT_TRUE(setting("fullscreen 1\n")) << "Alt+Enter in a level";
  run.Press("Escape");
  EXPECT_TRUE(run.WaitScreen(&s, shown("on"))) << "the pause menu does not say so";
  ASSERT_TRUE(PauseMenu(s));
  run.Press("Up");
  run.Press("Return");
  ASSERT_TRUE(run.WaitScreen(&s, TitleContinue)) << "Alt+Enter was also taken for Return";
  run.Press("Escape");
  EXPECT_EQ(run.WaitEnd(), 0);

  GameRun again(dir);
  ASSERT_TRUE(again.Start({}));
  ASSERT_TRUE(again.WaitWindow()) << again.Output();
  ASSERT_TRUE(again.WaitScreen(&s, TitleContinue));
  again.Press("space");
  ASSERT_TRUE(again.WaitScreen(&s, [](const Shot& t) { return LevelLabel(t, "Level: 1.1"); }));
  again.Press("Escape");
  EXPECT_TRUE(again.WaitScreen(&s, shown("on"))) << "the next run starts in a window";
  again.Press("Escape");
  ASSERT_TRUE(again.QuitToTitle());
  again.Press("Escape");
  EXPECT_EQ(again.WaitEnd(), 0);
}

}  // namespace
