// Cost of the swept collision test over many pairs, of relighting entities
// against a level-sized list, and of creating entities from the free list.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <random>
#include <vector>

#include "physics/Entity.h"

namespace {

std::vector<Entity*> Grid(int n, float spacing, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> v(-3.0f, 3.0f);
  std::vector<Entity*> ents;
  int side = 1;
  while (side * side < n) side++;
  for (int i = 0; i < n; i++) {
    Entity* e = Entity_New();
    e->radius = 16;
    vec2_set(e->pos, (i % side) * spacing, (i / side) * spacing);
    vec2_set(e->vel, v(rng), v(rng));
    ents.push_back(e);
  }
  return ents;
}

void Release(std::vector<Entity*>& ents) {
  for (Entity* e : ents) Entity_Destroy(e);
  ents.clear();
}

// Every ordered pair of a grid of bodies 100 px apart moving at up to 3 px per
// step: no pair can touch, so this is the cost of the rejections the world step
// pays for nearly all of its pairs.
void BM_CollideFarApart(benchmark::State& state) {
  std::vector<Entity*> ents = Grid((int)state.range(0), 100.0f, 1);
  int hits = 0;
  for (auto _ : state) {
    for (Entity* a : ents) {
      for (Entity* b : ents) {
        if (a != b) hits += Entity_Collide(a, b);
      }
    }
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * (int64_t)ents.size() * (ents.size() - 1));
  Release(ents);
}
BENCHMARK(BM_CollideFarApart)->Arg(64)->Arg(256);

// Pairs that touch within the step: the full test with its square root and the response.
void BM_CollideContact(benchmark::State& state) {
  Entity* a = Entity_New();
  Entity* b = Entity_New();
  a->radius = b->radius = 16;
  b->mass = 0;
  int hits = 0;
  for (auto _ : state) {
    vec2_set(a->pos, 0, 0);
    vec2_set(a->vel, 4, 1);
    vec2_set(b->pos, 34, 0);
    hits += Entity_Collide(a, b);
  }
  benchmark::DoNotOptimize(hits);
  if (hits != (int)state.iterations()) state.SkipWithError("expected a contact every time");
  state.SetItemsProcessed(state.iterations());
  Entity_Destroy(a);
  Entity_Destroy(b);
}
BENCHMARK(BM_CollideContact);

// Relighting one entity walks the whole list; the list is a level's worth of
// entities on 32 px cells with a few dozen lights of radius 160 among them.
void BM_Iluminate(benchmark::State& state) {
  const int n = (int)state.range(0), lights = (int)state.range(1);
  std::vector<Entity*> ents = Grid(n, 32.0f, 2);
  std::mt19937 rng(3);
  for (int i = 0; i < lights; i++) {
    Entity* l = ents[rng() % n];
    l->flags |= EntityFlag_Light;
    Entity_SetLight(l, 0.4f, 0.35f, 0.3f, 160);
  }
  int i = 0;
  for (auto _ : state) {
    Entity_Iluminate(ents[i], ents.data(), n);
    benchmark::DoNotOptimize(ents[i]->color[0]);
    if (++i == n) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  Release(ents);
}
BENCHMARK(BM_Iluminate)->Args({1000, 24})->Args({3000, 36})->Args({5000, 48});

// Creation once records exist: a destroy and a copy are a pointer exchange.
// heap_bytes is how much the heap grew over the whole run (0 when nothing is allocated).
void BM_CopyFromFreeList(benchmark::State& state) {
  Entity* tmpl = Entity_New();
  tmpl->radius = 16;
  Entity* warm = Entity_Copy(tmpl);
  Entity_Destroy(warm);
  size_t before = mallinfo2().uordblks;
  for (auto _ : state) {
    Entity* e = Entity_Copy(tmpl);
    benchmark::DoNotOptimize(e);
    Entity_Destroy(e);
  }
  size_t after = mallinfo2().uordblks;
  state.counters["heap_bytes"] = (double)(after - before);
  state.SetItemsProcessed(state.iterations());
  Entity_Destroy(tmpl);
}
BENCHMARK(BM_CopyFromFreeList);

}  // namespace
