// The world step and the drawing pass on a generated level of a few thousand
// entities: a floor under every cell, walls and a lattice of columns, barrels,
// lamps and lava, walkers that carry a light and push things about, and
// shooters whose arrows fly until they hit something.
// The drawing benchmarks need a display (run under xvfb-run); without one they
// are skipped and the step benchmarks still run.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/GameLib.h"

namespace {

const int kCell = 32;

unsigned g_seed = 12345;
int Rand(int n) {
  g_seed = g_seed * 1103515245u + 12345u;
  return (int)((g_seed >> 16) % (unsigned)n);
}

DrawImg g_img;  // one 32 by 32 sprite for everything, when a window is open

Entity* Put(int cx, int cy, int zorder, int flags, float radius, float mass) {
  Entity* e = Entity_New();
  vec2_set(e->pos, cx * kCell + kCell / 2.0f, cy * kCell + kCell / 2.0f);
  e->zorder = zorder;
  e->flags = flags;
  e->radius = radius;
  e->mass = mass;
  Entity_SetLight(e, 0, 0, 0, 0);  // dark where unlit
  AnimPlay_SetImg(&e->anim, g_img);
  GameLib_AddEntity(e);
  return e;
}

// Walkers change direction every second and push whatever they meet.
void WalkerProc(Entity* e, int) {
  if (e->A-- <= 0) {
    e->A = 60;
    float dir[2] = {(float)(Rand(3) - 1), (float)(Rand(3) - 1)};
    if (dir[0] == 0 && dir[1] == 0) dir[0] = 1;
    float len = sqrtf(vec2_dot(dir, dir));
    vec2_scale(e->vel, dir, 3.0f / len);
  }
  float push[2];
  vec2_scale(push, e->vel, 0.2f);
  Entity_AddVelLimit(e, push, 3.0f);
}

// Arrows end at the first thing they hit.
int ArrowCollision(Entity* self, Entity*, float, float*) {
  GameLib_DelEntity(self);
  return 0;
}

float g_room_w;  // pixels

// Shooters fire across the room, away from their wall, every 90 steps.
void ShooterProc(Entity* e, int) {
  if (e->A-- > 0) return;
  e->A = 90;
  float dir = e->pos[0] < g_room_w / 2 ? 1.0f : -1.0f;
  Entity* a = Entity_New();
  vec2_set(a->pos, e->pos[0] + dir * 20, e->pos[1]);
  vec2_set(a->vel, dir * 4.0f, 0.0f);
  a->flags = EntityFlag_Collision | EntityFlag_Light;
  a->radius = 4;
  a->mass = 0.1f;
  Entity_SetLight(a, 0.2f, 0.2f, 0.2f, 64);
  a->collision = ArrowCollision;
  AnimPlay_SetImg(&a->anim, g_img);
  GameLib_AddEntity(a);
}

struct Level {
  int cols, rows;
  int n_entities;
};

// A cols by rows room: cols * rows floors plus everything on top of them.
Level BuildLevel(int cols, int rows) {
  GameLib_DelEnts();
  GameLib_Compactate();
  g_seed = 12345;
  g_room_w = (float)(cols * kCell);
  std::vector<char> used(cols * rows, 0);
  auto solid = [&](int x, int y) { used[y * cols + x] = 1; };

  for (int y = 0; y < rows; y++) {
    for (int x = 0; x < cols; x++) Put(x, y, -1, 0, 16, -1);
  }
  for (int y = 0; y < rows; y++) {
    for (int x = 0; x < cols; x++) {
      bool wall = x == 0 || y == 0 || x == cols - 1 || y == rows - 1;
      bool column = x % 6 == 3 && y % 6 == 3;
      if (wall || column) {
        Put(x, y, 0, EntityFlag_Collision, 12, -1);
        solid(x, y);
      }
    }
  }
  auto free_cell = [&](int* x, int* y) {
    do {
      *x = 1 + Rand(cols - 2);
      *y = 1 + Rand(rows - 2);
    } while (used[*y * cols + *x]);
    used[*y * cols + *x] = 1;
  };
  int x, y;
  for (int i = 0; i < 40; i++) {
    free_cell(&x, &y);
    Entity* b = Put(x, y, 0, EntityFlag_Collision | EntityFlag_Overlap, 16, 100);
    b->fric_static = 0.5f;
  }
  for (int i = 0; i < 30; i++) {
    free_cell(&x, &y);
    Entity_SetLight(Put(x, y, 0, EntityFlag_Collision | EntityFlag_Light, 12, -1), 0.4f, 0.4f, 0.4f,
                    160);
  }
  for (int i = 0; i < 20; i++) {
    free_cell(&x, &y);
    Entity_SetLight(Put(x, y, -1, EntityFlag_Overlap | EntityFlag_Light, 18, -1), 1, 0, 0, 128);
  }
  for (int i = 0; i < 8; i++) {
    free_cell(&x, &y);
    Entity* w = Put(x, y, 0, EntityFlag_Collision | EntityFlag_Overlap | EntityFlag_Light, 16, 70);
    Entity_SetLight(w, 0.4f, 0.4f, 0.4f, 96);
    w->fric_static = 0.5f;
    w->proc = WalkerProc;
  }
  // Shooters on the left and right walls fire across the room.
  for (int i = 0; i < 16; i++) {
    int side = i % 2;
    Entity* s =
        Put(side ? cols - 2 : 1, 2 + (i * (rows - 4)) / 16, 0, EntityFlag_Collision, 15, -1);
    s->A = i * 5;
    s->proc = ShooterProc;
  }
  GameLib_UpdateIlumination();
  return Level{cols, rows, GameLib_NumEntities()};
}

void BM_WorldStep(benchmark::State& state) {
  Level lv = BuildLevel((int)state.range(0), (int)state.range(1));
  for (int i = 0; i < 120; i++) GameLib_ProcLoop();  // let arrows fill the air
  // The engine's own profiling splits the step into its timed phases.
  long long proc0 = t_proc, col0 = t_col, over0 = t_over, post0 = t_postproc;
  int steps0 = fproc_count;
  for (auto _ : state) GameLib_ProcLoop();
  double steps = fproc_count - steps0;
  state.counters["proc_us"] = (t_proc - proc0) / steps;
  state.counters["col_us"] = (t_col - col0) / steps;
  state.counters["over_us"] = (t_over - over0) / steps;
  state.counters["post_us"] = (t_postproc - post0) / steps;
  state.counters["entities"] = GameLib_NumEntities();
  state.counters["built"] = lv.n_entities;
}
BENCHMARK(BM_WorldStep)->Args({64, 48})->Args({96, 64})->Unit(benchmark::kMicrosecond);

bool OpenWindow() {
  static int opened = -1;
  if (opened >= 0) return opened;
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  opened = getenv("DISPLAY") && GameLib_Init(640, 480, "Game", 60);
  if (!opened) return false;
  // A white square sprite, written and loaded like any asset.
  const int w = 32, h = 32, bytes = w * h * 4;
  unsigned char hdr[54] = {'B', 'M'};
  auto put32 = [&](int at, unsigned v) {
    for (int k = 0; k < 4; k++) hdr[at + k] = (unsigned char)(v >> (8 * k));
  };
  put32(2, 54 + bytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  hdr[26] = 1;
  hdr[28] = 32;
  put32(34, bytes);
  const char* path = "/tmp/bench_world_sprite.bmp";
  FILE* f = fopen(path, "wb");
  if (f) {
    fwrite(hdr, 1, sizeof hdr, f);
    std::vector<unsigned char> px(bytes, 255);
    fwrite(px.data(), 1, px.size(), f);
    fclose(f);
  }
  g_img = Draw_LoadImage(path);
  Draw_SetOffset(g_img, -16, -16);
  return true;
}

// One frame as the game runs it: a step, then the drawing pass with the camera
// panning across the room. Only the drawing pass is timed; finish: also wait
// for the (software) rasteriser to complete the frame.
void DrawFrames(benchmark::State& state, bool finish) {
  if (!OpenWindow()) {
    state.SkipWithError("no display");
    return;
  }
  Level lv = BuildLevel((int)state.range(0), (int)state.range(1));
  int span_x = lv.cols * kCell - 640, span_y = lv.rows * kCell - 480;
  int frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GameLib_ProcLoop();
    int pos[2] = {(frame * 3) % span_x, (frame * 2) % span_y};
    GameLib_SetPos(pos);
    frame++;
    if (finish) glFinish();
    state.ResumeTiming();
    GameLib_DrawLoop();
    if (finish) glFinish();
  }
  state.counters["entities"] = GameLib_NumEntities();
}

void BM_DrawPass(benchmark::State& state) {
  DrawFrames(state, false);
}
void BM_DrawPassFinished(benchmark::State& state) {
  DrawFrames(state, true);
}
BENCHMARK(BM_DrawPass)->Args({64, 48})->Args({96, 64})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPassFinished)->Args({64, 48})->Unit(benchmark::kMicrosecond);

}  // namespace
