// Window, frame loop, images, text and screenshots.
// Depends on: SDL 1.2 (window, events, bitmap files), OpenGL 1.1 fixed function,
// Time for pacing, Input and Audio for their per-step and per-frame hooks,
// FontData for the built-in glyphs, Sys for memory, Paths for where data files are.
#include "platform/Draw.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <SDL.h>
#include <SDL_opengl.h>

#ifdef _WIN32
#include <windows.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/Web.h"
#endif

#include "platform/Audio.h"
#include "platform/FontData.h"
#include "platform/Input.h"
#include "platform/Paths.h"
#include "platform/Sys.h"
#include "platform/Time.h"

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

// ---------------------------------------------------------------- types

typedef struct Tag_DrawImage {
  SDL_Surface* surf;  // the pixels, red, green, blue, alpha bytes; kept for w and h
  GLuint tex;
  int x;  // drawing offset in pixels, added to every position
  int y;  // (screen y, downward)
} DrawImage;

typedef struct {
  DrawImage img;  // first, so a font handle is also an image handle
  int w;          // glyph width, the advance per character
  int h;
  int min;  // code of the first glyph in the strip
  int max;  // one past the code of the last glyph
} DrawFont;

// ---------------------------------------------------------------- globals

static SDL_Surface* _screen = nullptr;
static int _width = 0;
static int _height = 0;
static long long _t_frame = 17000;           // microseconds per process step
static const long long min_t_frame = 16000;  // least microseconds per drawn frame
static void (*_leave)() = nullptr;           // saves when the program may stop unasked
#ifdef __EMSCRIPTEN__
static void Draw_Flush();  // draws the quads batched so far
#endif

// Set before Draw_Init by the game's program, read by it (Draw_SetWindowIcon, Draw_SetFitDesktop).
static const char* _icon_file = nullptr;
static int _fit_desktop = 0;

// Largest side a bitmap may claim; anything above is taken for a corrupt header.
constexpr int kMaxBitmapSide = 16384;
static_assert(DRAW_MAX_IMAGE_PIXELS <= (long long)kMaxBitmapSide * kMaxBitmapSide, "cap");

// ---------------------------------------------------------------- helpers

// Sets the SDL error from a printf format, formatted here: the SDL_SetError of
// some SDL 1.2 libraries knows no length modifiers and prints "%lld" as "lld".
#ifdef __GNUC__
__attribute__((format(printf, 1, 2)))
#endif
static void
Draw_SetError(const char* fmt, ...) {
  char msg[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(msg, sizeof msg, fmt, ap);
  va_end(ap);
  SDL_SetError("%s", msg);
}

// Software surfaces' pixels are always there; the web library's lock asserts in
// GL mode, so it is left out there.
static void Draw_Lock(SDL_Surface* surf) {
#ifndef __EMSCRIPTEN__
  SDL_LockSurface(surf);
#else
  (void)surf;
#endif
}
static void Draw_Unlock(SDL_Surface* surf) {
#ifndef __EMSCRIPTEN__
  SDL_UnlockSurface(surf);
#else
  (void)surf;
#endif
}

static void Draw_LoadFailed(const char* filename) {
  printf("Draw_LoadImage: Failure Loading image: %s\n", filename);
  printf("Draw_LoadImage: SDL Error: %s\n", SDL_GetError());
}

static unsigned Draw_U16(const unsigned char* p) {
  return p[0] | (p[1] << 8);
}
static unsigned Draw_U32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24);
}

// Checks a bitmap file's header before the library's loader sees it, which would
// otherwise trust the header's sizes and may try to allocate gigabytes. head holds
// the first n bytes of a file of size bytes. Returns 1 if plausible; else 0 with
// the reason set as the SDL error.
static int Draw_CheckBitmap(const unsigned char* head, long n, long long size) {
  if (n < 26 || head[0] != 'B' || head[1] != 'M') {
    SDL_SetError("not a bitmap file (no BM header)");
    return 0;
  }
  unsigned offset = Draw_U32(head + 10);
  unsigned hsize = Draw_U32(head + 14);
  long long width, height;
  unsigned bpp, compression = 0, colours = 0;
  if (hsize == 12) {
    width = Draw_U16(head + 18);
    height = Draw_U16(head + 20);
    bpp = Draw_U16(head + 24);
  } else {
    if (hsize < 40 || n < 14 + 40) {
      SDL_SetError("bitmap info header of %u bytes is not supported", hsize);
      return 0;
    }
    width = (int)Draw_U32(head + 18);
    height = (int)Draw_U32(head + 22);
    bpp = Draw_U16(head + 28);
    compression = Draw_U32(head + 30);
    colours = Draw_U32(head + 46);
  }
  long long rows = height < 0 ? -height : height;
  if (width < 1 || width > kMaxBitmapSide || rows < 1 || rows > kMaxBitmapSide) {
    Draw_SetError("bitmap claims %lld by %lld pixels", width, height);
    return 0;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    SDL_SetError("bitmap of %u bits per pixel", bpp);
    return 0;
  }
  // Run-length encoding is defined for 8 bits (1) and 4 bits (2) only; the library's
  // loader would decode any other pairing as one of them, past its rows' ends.
  bool rle = compression == 1 || compression == 2;
  if (rle && bpp != (compression == 1 ? 8u : 4u)) {
    SDL_SetError(
        "bitmap of %u bits per pixel with run-length compression %u (1 is for 8 bits, "
        "2 for 4)",
        bpp, compression);
    return 0;
  }
  // Every image becomes a 4-byte-per-pixel surface and texture, so the pixel count is
  // what a file costs; a run-length encoded one may claim it from a few bytes.
  if (width * rows > DRAW_MAX_IMAGE_PIXELS) {
    Draw_SetError("bitmap of %lld by %lld pixels is more than the %d pixels an image may have",
                  width, rows, DRAW_MAX_IMAGE_PIXELS);
    return 0;
  }
  // Some loaders read that many palette entries into a palette sized by the depth.
  if (bpp <= 8 && colours > (1u << bpp)) {
    SDL_SetError("bitmap of %u bits per pixel claims %u palette colours", bpp, colours);
    return 0;
  }
  if (offset >= size) {
    Draw_SetError("bitmap pixel data starts at %u, past the end of the %lld-byte file", offset,
                  size);
    return 0;
  }
  // Run-length encoded data has no fixed size; the others are whole rows of 4-byte multiples.
  if (!rle) {
    long long pitch = (width * bpp + 31) / 32 * 4;
    if (offset + pitch * rows > size) {
      Draw_SetError("bitmap of %lld by %lld pixels needs %lld bytes of pixels, file has %lld",
                    width, rows, pitch * rows, size - offset);
      return 0;
    }
  }
  return 1;
}

// Reads the start of a file and its size; 0 with the SDL error set if it cannot be read.
static int Draw_ReadHead(const char* filename, unsigned char* head, long cap, long* n,
                         long long* size) {
  FILE* f = fopen(filename, "rb");
  if (!f) {
    SDL_SetError("%s cannot be read (%s)", filename, strerror(errno));
    return 0;
  }
  long end = -1;
  if (fseek(f, 0, SEEK_END) == 0) end = ftell(f);
  int ok = end >= 0 && fseek(f, 0, SEEK_SET) == 0;
  if (ok) *n = (long)fread(head, 1, (size_t)cap, f);
  fclose(f);
  if (!ok) {
    SDL_SetError("Couldn't read %s", filename);
    return 0;
  }
  *size = end;
  return 1;
}

#ifdef __EMSCRIPTEN__
extern "C" unsigned char* stbi_load_from_memory(const unsigned char* buffer, int len, int* x,
                                                int* y, int* comp, int req_comp);
extern "C" void stbi_image_free(void* data);
extern "C" const char* stbi_failure_reason();

// The web library's bitmap loader goes through a canvas, which rounds the
// colour of translucent pixels and breaks after a handle is freed; stb's
// decoder gives the file's bytes, as red, green, blue, alpha.
static SDL_Surface* Draw_DecodeWeb(const char* filename, long long size) {
  unsigned char* bytes = (unsigned char*)Sys_Alloc("Draw_LoadImage", (size_t)size);
  FILE* f = fopen(filename, "rb");
  size_t n = f ? fread(bytes, 1, (size_t)size, f) : 0;
  if (f) fclose(f);
  int w = 0, h = 0, comp = 0;
  unsigned char* pixels =
      n == (size_t)size ? stbi_load_from_memory(bytes, (int)n, &w, &h, &comp, 4) : nullptr;
  free(bytes);
  if (!pixels) {
    SDL_SetError("%s", n == (size_t)size ? stbi_failure_reason() : "cannot read the file");
    return nullptr;
  }
  SDL_Surface* surf =
      SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
  if (surf) {
    for (int y = 0; y < h; y++)
      memcpy((unsigned char*)surf->pixels + y * surf->pitch, pixels + (size_t)y * w * 4,
             (size_t)w * 4);
  }
  stbi_image_free(pixels);
  return surf;
}
#endif

// ---------------------------------------------------------------- window and loop

#ifdef __EMSCRIPTEN__
static void Draw_Leaving() {
  if (_leave) _leave();
}
#endif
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
// own size, by the largest whole factor that fits the desktop; a player's own
// factor stays as it is. Needs the video subsystem (the desktop size) and must
// come before the video mode.
static void Draw_FitDesktop(int width, int height) {
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  if (!getenv("SDL12COMPAT_WINDOW_SCALING") && info && width > 0 && height > 0) {
    int scale = info->current_w / width;
    if (info->current_h / height < scale) scale = info->current_h / height;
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

void Draw_SetWindowIcon(const char* filename) {
  _icon_file = filename;
}

void Draw_SetFitDesktop(int on) {
  _fit_desktop = on;
}

int Draw_Init(int width, int height, const char* title, int fps) {
#ifdef _WIN32
  // A windowed program starts without console streams; borrow the parent's.
  AttachConsole(ATTACH_PARENT_PROCESS);
  if (GetStdHandle(STD_OUTPUT_HANDLE) != 0) {
    freopen("CONIN$", "r", stdin);
    freopen("CONOUT$", "w", stdout);
    freopen("CONOUT$", "w", stderr);
  }
#endif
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
#ifndef __EMSCRIPTEN__
  SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 0);  // (a page is shown when the browser paints)
#endif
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

#ifndef __EMSCRIPTEN__
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);  // (not in WebGL)
#endif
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
#ifdef __EMSCRIPTEN__
  Web_Init(Draw_Leaving);
#endif
  return 1;
}

void Draw_Loop(int (*proc)(), void (*draw)()) {
  int done = 0;
  long long t_frame = 0;  // real time not yet consumed by steps
  while (!done) {
    long long time = Time_GetTime();
    SDL_GL_SwapBuffers();

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) done = 1;
      if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) done = 1;
    }
#ifndef __EMSCRIPTEN__
    // A page has no folder to write a screenshot to.
    Uint8* keys = SDL_GetKeyState(nullptr);
    if (keys[SDLK_F12]) Draw_SaveScreenshoot("shot.bmp");
#endif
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
#ifdef __EMSCRIPTEN__
    Draw_Flush();
#endif
    time2 = Time_GetTime() - time2;
#ifdef __EMSCRIPTEN__
    // The page shows the frame and takes events only while the loop sleeps.
    Web_FrameDrawn();
    if (time2 >= min_t_frame) emscripten_sleep(0);
#endif
    if (time2 < min_t_frame) Time_Pause((int)(min_t_frame - time2));

    t_frame += Time_GetTime() - time;
  }
}

void Draw_Clean(unsigned char r, unsigned char g, unsigned char b) {
#ifdef __EMSCRIPTEN__
  Draw_Flush();
#endif
  glClearColor(r / 256.0f, g / 256.0f, b / 256.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void Draw_Quit() {
#ifdef __EMSCRIPTEN__
  // The page stays after the program: keep its files, then say it has ended.
  Web_StoreFiles();
  Web_Ended();
#endif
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

// ---------------------------------------------------------------- images

SDL_Surface* Draw_LoadSurface(const char* name) {
  char path[4096];
  const char* filename = Paths_Data(name, path, sizeof path);
  if (!filename) filename = name;
  unsigned char head[64];
  long n = 0;
  long long size = 0;
  SDL_Surface* surf = nullptr;
  if (Draw_ReadHead(filename, head, (long)sizeof head, &n, &size) &&
      Draw_CheckBitmap(head, n, size)) {
#ifdef __EMSCRIPTEN__
    surf = Draw_DecodeWeb(filename, size);
#else
    SDL_RWops* rw = SDL_RWFromFile(filename, "rb");
    if (rw) surf = SDL_LoadBMP_RW(rw, 1);
#endif
  }
  if (!surf) {
    Draw_LoadFailed(filename);
    return nullptr;
  }
#ifdef __EMSCRIPTEN__
  return surf;  // already red, green, blue, alpha
#endif

  SDL_PixelFormat* fmt = surf->format;
  if (SDL_BYTEORDER == SDL_LIL_ENDIAN && fmt->BytesPerPixel == 4 && fmt->Rmask == 0x00FF0000 &&
      fmt->Gmask == 0x0000FF00 && fmt->Bmask == 0x000000FF) {
    // Stored as blue, green, red, alpha; the upload wants red first. The fourth
    // byte is the art's opacity whether or not the loader calls it alpha.
    unsigned char* p = (unsigned char*)surf->pixels;
    for (int i = 0; i < surf->w * surf->h; i++, p += 4) {
      unsigned char t = p[0];
      p[0] = p[2];
      p[2] = t;
    }
    return surf;
  }

  // Any other layout (24-bit, paletted, 16-bit, other masks) is converted to
  // red, green, blue, alpha bytes, since the upload reads 4 bytes per pixel.
  SDL_PixelFormat rgba = {};
  rgba.BitsPerPixel = 32;
  rgba.BytesPerPixel = 4;
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  rgba.Rmask = 0x000000FF;
  rgba.Gmask = 0x0000FF00;
  rgba.Bmask = 0x00FF0000;
  rgba.Amask = 0xFF000000;
  rgba.Rshift = 0;
  rgba.Gshift = 8;
  rgba.Bshift = 16;
  rgba.Ashift = 24;
#else
  rgba.Rmask = 0xFF000000;
  rgba.Gmask = 0x00FF0000;
  rgba.Bmask = 0x0000FF00;
  rgba.Amask = 0x000000FF;
  rgba.Rshift = 24;
  rgba.Gshift = 16;
  rgba.Bshift = 8;
  rgba.Ashift = 0;
#endif
#ifndef __EMSCRIPTEN__
  rgba.alpha = 255;
#endif
  bool opaque = fmt->Amask == 0;
  SDL_Surface* conv = SDL_ConvertSurface(surf, &rgba, SDL_SWSURFACE);
  SDL_FreeSurface(surf);
  if (!conv) {
    Draw_LoadFailed(filename);
    return nullptr;
  }
  if (opaque) {
    Draw_Lock(conv);
    for (int y = 0; y < conv->h; y++) {
      unsigned char* p = (unsigned char*)conv->pixels + y * conv->pitch;
      for (int x = 0; x < conv->w; x++) p[x * 4 + 3] = 255;
    }
    Draw_Unlock(conv);
  }
  return conv;
}

unsigned int Draw_UploadGLTexture(SDL_Surface* surf) {
  if (!surf) return 0;
#ifdef __EMSCRIPTEN__
  Draw_Flush();  // the upload binds another texture
#endif
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, tex);
#ifndef __EMSCRIPTEN__
  glPixelStorei(GL_UNPACK_ROW_LENGTH, surf->pitch / 4);
#endif
  // (WebGL 1 has no row length; the web library's rows are never padded.)
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surf->w, surf->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               surf->pixels);
  return tex;
}

DrawImg Draw_LoadImage(const char* filename) {
  SDL_Surface* surf = Draw_LoadSurface(filename);
  if (!surf) return nullptr;
  DrawImage* img = (DrawImage*)Sys_Alloc("Draw_LoadImage", sizeof(DrawImage));
  img->surf = surf;
  img->tex = Draw_UploadGLTexture(surf);
  img->x = 0;
  img->y = 0;
  return img;
}

void Draw_GetSize(DrawImg img, int* w, int* h) {
  if (!img) return;
  DrawImage* i = (DrawImage*)img;
  *w = i->surf->w;
  *h = i->surf->h;
}

void Draw_SetOffset(DrawImg img, int x, int y) {
  if (!img) return;
  DrawImage* i = (DrawImage*)img;
  i->x = x;
  i->y = y;
}

void Draw_GetOffset(DrawImg img, int* x, int* y) {
  if (!img) return;
  DrawImage* i = (DrawImage*)img;
  *x = i->x;
  *y = i->y;
}

int Draw_GetOpaqueBox(DrawImg img, int* box) {
  if (!img) return 0;
  SDL_Surface* surf = ((DrawImage*)img)->surf;
  int x0 = surf->w, y0 = surf->h, x1 = -1, y1 = -1;
  for (int y = 0; y < surf->h; y++) {
    const unsigned char* p = (const unsigned char*)surf->pixels + y * surf->pitch;
    for (int x = 0; x < surf->w; x++) {
      if (p[4 * x + 3] == 0) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      y1 = y;
    }
  }
  if (x1 < 0) return 0;
  box[0] = x0;
  box[1] = y0;
  box[2] = x1 - x0 + 1;
  box[3] = y1 - y0 + 1;
  return 1;
}

// One textured quad from (x1, y1) to (x2, y2) in window coordinates (y up),
// showing u1..u2 of the texture across and all of it down; wound
// counter-clockwise so that it faces the viewer.
#ifdef __EMSCRIPTEN__
// The web's GL emulation pays dearly for every glBegin/glEnd pair, so quads of
// one texture share a pair, until another texture, a clear or the frame's end.
// Each vertex carries the current colour, since the colour may change between
// quads of one pair.
static GLuint _batch_tex = 0;
static bool _batch_open = false;
static float _color[4] = {1, 1, 1, 1};

static void Draw_Flush() {
  if (!_batch_open) return;
  glEnd();
  _batch_open = false;
}

static void Draw_Quad(GLuint tex, int x1, int y1, int x2, int y2, float u1, float u2) {
  if (!_batch_open || tex != _batch_tex) {
    Draw_Flush();
    glBindTexture(GL_TEXTURE_2D, tex);
    glBegin(GL_QUADS);
    _batch_open = true;
    _batch_tex = tex;
  }
  const int x[4] = {x2, x1, x1, x2}, y[4] = {y1, y1, y2, y2};
  const float u[4] = {u2, u1, u1, u2}, v[4] = {0, 0, 1, 1};
  for (int k = 0; k < 4; k++) {
    glColor4f(_color[0], _color[1], _color[2], _color[3]);
    glTexCoord2f(u[k], v[k]);
    glVertex2i(x[k], y[k]);
  }
}
#else
static void Draw_Quad(GLuint tex, int x1, int y1, int x2, int y2, float u1, float u2) {
  glBindTexture(GL_TEXTURE_2D, tex);
  glBegin(GL_QUADS);
  glTexCoord2f(u2, 0);
  glVertex2i(x2, y1);
  glTexCoord2f(u1, 0);
  glVertex2i(x1, y1);
  glTexCoord2f(u1, 1);
  glVertex2i(x1, y2);
  glTexCoord2f(u2, 1);
  glVertex2i(x2, y2);
  glEnd();
}
#endif

void Draw_DrawImg(DrawImg img, int x, int y) {
  if (!img) return;
  DrawImage* i = (DrawImage*)img;
  Draw_Quad(i->tex, i->x + x, _height - (i->y + y), i->x + x + i->surf->w,
            _height - (i->y + y + i->surf->h), 0.0f, 1.0f);
}

void Draw_DrawImgPart(DrawImg img, int x, int y, int w, int i) {
  if (!img) return;
  DrawImage* im = (DrawImage*)img;
  float us = 1.0f / im->surf->w;
  float u1 = (float)(i * us * w);
  float u2 = (float)(w * us + u1);
  Draw_Quad(im->tex, im->x + x, _height - (im->y + y), im->x + x + w,
            _height - (im->y + y + im->surf->h), u1, u2);
}

void Draw_SetColor(float r, float g, float b, float a) {
#ifdef __EMSCRIPTEN__
  _color[0] = r;
  _color[1] = g;
  _color[2] = b;
  _color[3] = a;
  if (_batch_open) return;
#endif
  glColor4f(r, g, b, a);
}

// A 32-bit surface whose pixels are blue, green, red, alpha bytes in memory.
static SDL_Surface* Draw_CreateBGRASurface(const char* func, int w, int h) {
  // Masks given outright: patching an existing format's alpha mask afterwards is
  // not seen by every build of the library.
  SDL_Surface* surf =
      SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
  if (!surf) Sys_OutOfMemory(func);
  SDL_SetAlpha(surf, SDL_SRCALPHA, 255);
  return surf;
}

void Draw_ReadPixels(unsigned char* rgba) {
  if (_width <= 0 || _height <= 0) return;
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glPopClientAttrib();
  // GL hands the rows bottom first.
  size_t row = (size_t)_width * 4;
  unsigned char* tmp = (unsigned char*)Sys_Alloc("Draw_ReadPixels", row);
  for (int i = 0; i < _height / 2; i++) {
    unsigned char* a = rgba + i * row;
    unsigned char* b = rgba + (_height - 1 - i) * row;
    memcpy(tmp, a, row);
    memcpy(a, b, row);
    memcpy(b, tmp, row);
  }
  free(tmp);
}

void Draw_SaveScreenshoot(const char* filename) {
#ifdef __EMSCRIPTEN__
  (void)filename;  // WebGL has no client attribute stack and the page no folder
#else
  if (_width <= 0 || _height <= 0) return;
  SDL_Surface* surf = Draw_CreateBGRASurface("Draw_SaveScreenshoot", _width, _height);
  SDL_LockSurface(surf);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);  // leave others' packing settings alone
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, surf->pitch / 4);
  glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, surf->pixels);
  glPopClientAttrib();
  SDL_UnlockSurface(surf);

  // GL hands the rows bottom first.
  int row = _width * 4;
  unsigned char* tmp = (unsigned char*)Sys_Alloc("Draw_SaveScreenshoot", (size_t)row);
  unsigned char* pixels = (unsigned char*)surf->pixels;
  for (int i = 0; i < _height / 2; i++) {
    unsigned char* a = pixels + i * surf->pitch;
    unsigned char* b = pixels + (_height - 1 - i) * surf->pitch;
    memcpy(tmp, a, row);
    memcpy(a, b, row);
    memcpy(b, tmp, row);
  }
  free(tmp);
  for (int y = 0; y < _height; y++) {
    unsigned char* p = pixels + y * surf->pitch;
    for (int x = 0; x < _width; x++, p += 4) {
      unsigned char t = p[0];
      p[0] = p[2];
      p[2] = t;
    }
  }
  SDL_RWops* rw = SDL_RWFromFile(filename, "wb");
  if (rw) SDL_SaveBMP_RW(surf, rw, 1);
  SDL_FreeSurface(surf);
#endif
}

// ---------------------------------------------------------------- fonts

SDL_Surface* Draw_DefaultFontSurface(unsigned char r, unsigned char g, unsigned char b,
                                     unsigned char a) {
  SDL_Surface* surf = Draw_CreateBGRASurface("Draw_DefaultFontSurface", 2048, 8);
  // Red and blue exchanged: the bytes must come out red, green, blue, alpha,
  // the upload's order, on a surface laid out blue, green, red, alpha.
  Uint32 color = SDL_MapRGBA(surf->format, b, g, r, a);
  Uint32 color2 = SDL_MapRGBA(surf->format, b, g, r, 0);
  Draw_Lock(surf);
  for (int k = 0; k < 256; k++) {
    for (int y = 0; y < 8; y++) {
      Uint32* line = (Uint32*)((unsigned char*)surf->pixels + y * surf->pitch);
      unsigned char bits = fontdata_8x8[k * 8 + y];
      for (int x = 0; x < 8; x++) line[k * 8 + x] = (bits & (0x80 >> x)) ? color : color2;
    }
  }
  Draw_Unlock(surf);
  return surf;
}

DrawFnt Draw_DefaultFont(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  DrawFont* f = (DrawFont*)Sys_Alloc("Draw_DefaultFont", sizeof(DrawFont));
  f->img.surf = Draw_DefaultFontSurface(r, g, b, a);
  f->img.tex = Draw_UploadGLTexture(f->img.surf);
  f->img.x = 0;
  f->img.y = 0;
  f->w = 8;
  f->h = 8;
  f->min = 0;
  f->max = 256;
  return f;
}

DrawFnt Draw_LoadFont(const char* fichero, int min, int max) {
  // The glyph width is the strip width over the glyph count.
  if (max <= min) {
    printf("Draw_LoadFont: Invalid glyph range %d to %d for font %s\n", min, max, fichero);
    return nullptr;
  }
  SDL_Surface* surf = Draw_LoadSurface(fichero);
  if (!surf) return nullptr;
  DrawFont* f = (DrawFont*)Sys_Alloc("Draw_LoadFont", sizeof(DrawFont));
  f->img.surf = surf;
  f->img.tex = Draw_UploadGLTexture(surf);
  f->img.x = 0;
  f->img.y = 0;
  f->w = surf->w / (max - min);
  f->h = surf->h;
  f->min = min;
  f->max = max;
  return f;
}

void Draw_DrawText(DrawFnt f, const char* text, int x, int y) {
  if (!f || !text) return;
  DrawFont* font = (DrawFont*)f;
  for (const char* p = text; *p; p++) {
    int k = (signed char)*p;
    if (k < font->max) Draw_DrawImgPart(f, x, y, font->w, k - font->min);
    x += font->w;
  }
}
