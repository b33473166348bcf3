// The window and the frame loop.
// Depends on: SDL 1.2 (window, events), OpenGL 1.1 fixed function, Gfx for what
// the build's GL adds, Host for what the build's host (desktop or page) does
// around the loop, DrawBitmap for the icon, Time for pacing, Input and Audio
// for their per-step and per-frame hooks.
#include "platform/Draw.h"

#include <stdio.h>
#include <stdlib.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include "platform/Audio.h"
#include "platform/DrawBitmap.h"
#include "platform/Gfx.h"
#include "platform/Host.h"
#include "platform/Input.h"
#include "platform/Time.h"

// ---------------------------------------------------------------- globals

static SDL_Surface* _screen = nullptr;
static int _width = 0;
static int _height = 0;
static long long _t_frame = 17000;           // microseconds per process step
static const long long min_t_frame = 16000;  // least microseconds per drawn frame
static void (*_leave)() = nullptr;           // saves when the program may stop unasked
static int _closed = 0;                      // the player asked to close the window

// Set before Draw_Init by the game's program, read by it (Draw_SetWindowIcon, Draw_SetFitDesktop).
static const char* _icon_file = nullptr;
static int _fit_desktop = 0;

// ---------------------------------------------------------------- helpers

static void Draw_Leaving() {
  if (_leave) _leave();
}

// Sets an environment variable unless it is set already.
static void Draw_SetEnvDefault(const char* name, const char* value) {
  if (getenv(name)) return;
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 0);
#endif
}

// Enlarges the window, which the library scales with the picture drawn at its
// own size, by the largest whole factor that fits nine tenths of the desktop,
// leaving room for a title bar and the desktop's panels; a player's own factor
// stays as it is. Needs the video subsystem (the desktop size) and must come
// before the video mode.
static void Draw_FitDesktop(int width, int height) {
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  if (!getenv("SDL12COMPAT_WINDOW_SCALING") && info && width > 0 && height > 0) {
    int scale = info->current_w * 9 / 10 / width;
    if (info->current_h * 9 / 10 / height < scale) scale = info->current_h * 9 / 10 / height;
    if (scale > 1) {
      char value[16];
      snprintf(value, sizeof value, "%d", scale);
      Draw_SetEnvDefault("SDL12COMPAT_WINDOW_SCALING", value);
    }
  }
}

// Gives the window the icon in _icon_file before its video mode is set. The
// loaded surface holds red, green, blue, alpha bytes; the icon surface over the
// same pixels says so in its masks. Returns the surfaces to free once the
// window exists (both null when there is no icon).
static void Draw_SetIconNow(SDL_Surface** pixels, SDL_Surface** icon) {
  *pixels = _icon_file ? Draw_LoadSurface(_icon_file) : nullptr;
  *icon = nullptr;
  if (!*pixels) return;
  SDL_Surface* s = *pixels;
  *icon = SDL_CreateRGBSurfaceFrom(s->pixels, s->w, s->h, 32, s->pitch, 0x000000FF, 0x0000FF00,
                                   0x00FF0000, 0xFF000000);
  if (*icon) SDL_WM_SetIcon(*icon, nullptr);
}

// ---------------------------------------------------------------- interface

void Draw_SetWindowIcon(const char* filename) {
  _icon_file = filename;
}

void Draw_SetFitDesktop(int on) {
  _fit_desktop = on;
}

int Draw_Init(int width, int height, const char* title, int fps) {
  Host_Start();
  // Crisp pixels when enlarged, unless the player chose otherwise; the library
  // reads this when its video starts, the factor only with the video mode.
  if (_fit_desktop) Draw_SetEnvDefault("SDL12COMPAT_SCALE_METHOD", "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    printf("Draw_Init: Failure initializing SDL.\n");
    printf("Draw_Init: SDL Error: %s\n", SDL_GetError());
    return 0;
  }
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Gfx_SetAttributes();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (_fit_desktop) Draw_FitDesktop(width, height);
  SDL_Surface *icon_pixels, *icon;
  Draw_SetIconNow(&icon_pixels, &icon);
  _screen = SDL_SetVideoMode(width, height, 32, SDL_HWSURFACE | SDL_OPENGL);
  SDL_FreeSurface(icon);
  SDL_FreeSurface(icon_pixels);
  if (!_screen) {
    printf("Draw_Init: Failure initializing video mode.\n");
    printf("Draw_Init: SDL Error: %s\n", SDL_GetError());
    return 0;
  }
  SDL_WM_SetCaption(title, nullptr);
  _t_frame = 1000000 / fps;
  _width = width;
  _height = height;

  Gfx_SetHints();
  glEnable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);

  for (int i = 0; i < 3; i++) {
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapBuffers();
  }
  glClear(GL_COLOR_BUFFER_BIT);

  printf("\n*********************************\n");
  printf("*** Draw Info\n");
  printf(" Vendor: %s\n", (const char*)glGetString(GL_VENDOR));
  printf(" Renderer: %s\n", (const char*)glGetString(GL_RENDERER));
  printf(" Version: %s\n", (const char*)glGetString(GL_VERSION));
  printf("*********************************\n");

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, _width, 0, _height, -1000, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Host_Opened(Draw_Leaving);
  return 1;
}

void Draw_Loop(int (*proc)(), void (*draw)()) {
  int done = 0;
  long long t_frame = 0;  // real time not yet consumed by steps
  while (!done) {
    long long time = Time_GetTime();
    SDL_GL_SwapBuffers();

    // The pump also fills the key state that Input_Frame reads.
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      Input_HandleEvent(&event);
      if (event.type == SDL_QUIT) done = _closed = 1;
    }
    Audio_Frame();

    long long time2 = Time_GetTime();
    t_frame += time2 - time;
    time = time2;
    if (t_frame > 50000) t_frame = 50000;

    if (proc) {
      while (t_frame > _t_frame && !done) {
        Input_Frame();
        if (!proc()) done = 1;
        t_frame -= _t_frame;
      }
    }

    time2 = Time_GetTime();
    draw();
    Gfx_Flush();
    time2 = Time_GetTime() - time2;
    Host_FrameDrawn(time2 < min_t_frame);
    if (time2 < min_t_frame) Time_Pause((int)(min_t_frame - time2));

    t_frame += Time_GetTime() - time;
  }
}

int Draw_Closed() {
  return _closed;
}

int Draw_SetFullscreen(int on) {
  if (_screen) Host_SetFullscreen(_screen, on ? 1 : 0);
  return Draw_IsFullscreen();
}

int Draw_IsFullscreen() {
  return _screen ? Host_IsFullscreen(_screen) : 0;
}

void Draw_Clean(unsigned char r, unsigned char g, unsigned char b) {
  Gfx_Flush();
  glClearColor(r / 256.0f, g / 256.0f, b / 256.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void Draw_Quit() {
  Host_Closing();
  // The mixing thread must not outlive the library's own teardown at exit.
  SDL_Quit();
}

void Draw_SetLeave(void (*leave)()) {
  _leave = leave;
}

void Draw_GetScreenSize(int* w, int* h) {
  *w = _width;
  *h = _height;
}
