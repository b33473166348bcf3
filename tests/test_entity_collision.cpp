// Collision callbacks and response, and the overlap triggers.
#include <gtest/gtest.h>

#include <math.h>

#include <random>
#include <vector>

#include "physics/Entity.h"

namespace {

// Two bodies of radius 16 that touch at once: b1 at rest at the origin, b2 at
// (32, 0) coming at it with vel (-2, 0), so the normal from b1 is (1, 0).
struct Pair {
  Entity* b1;
  Entity* b2;
  Pair() {
    b1 = Entity_New();
    b2 = Entity_New();
    b1->radius = b2->radius = 16;
    vec2_set(b2->pos, 32, 0);
    vec2_set(b2->vel, -2, 0);
  }
  ~Pair() {
    Entity_Destroy(b1);
    Entity_Destroy(b2);
  }
};

struct CallbackLog {
  Entity* self;
  Entity* other;
  float t, n[2];
};
std::vector<CallbackLog> g_calls;
int g_rc[2];  // what the callbacks of b1 and b2 return

int CollideB1(Entity* self, Entity* other, float t, float* n) {
  g_calls.push_back({self, other, t, {n[0], n[1]}});
  return g_rc[0];
}
int CollideB2(Entity* self, Entity* other, float t, float* n) {
  g_calls.push_back({self, other, t, {n[0], n[1]}});
  return g_rc[1];
}

enum { None = 99 };  // no callback on that body

struct CallbackCase {
  int rc1, rc2;
  int result, responded;
};

// clang-format off
const CallbackCase kCallbackCases[] = {
  {None, None, 1, 1}, {1, 1, 1, 1}, {1, None, 1, 1}, {None, 1, 1, 1},
  {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {None, 0, 0, 0}, {0, None, 0, 0},
  {2, 0, 0, 0},  // the second callback's 0 wins over the first's 2
  {0, 2, 1, 0},  // and its 2 over the first's 0
  {2, 1, 1, 0}, {1, 2, 1, 0}, {2, 2, 1, 0}, {None, 5, 1, 0}, {7, None, 1, 0},
  {-1, 1, 1, 1}, {1, -3, 1, 1}, {-1, -1, 1, 1},  // negative is like 1
  {-1, 0, 0, 0}, {-1, 2, 1, 0},
};
// clang-format on

TEST(EntityCollide, CallbackResultsDecideTheResponse) {
  for (const CallbackCase& c : kCallbackCases) {
    SCOPED_TRACE(testing::Message() << "b1 returns " << c.rc1 << ", b2 returns " << c.rc2);
    Pair p;
    p.b1->collision = c.rc1 == None ? nullptr : CollideB1;
    p.b2->collision = c.rc2 == None ? nullptr : CollideB2;
    g_rc[0] = c.rc1;
    g_rc[1] = c.rc2;
    g_calls.clear();

    EXPECT_EQ(Entity_Collide(p.b1, p.b2), c.result);
    // Both callbacks run whatever the first returned, b1's first, each with the
    // normal pointing from itself toward the other.
    size_t expected_calls = (c.rc1 != None) + (c.rc2 != None);
    ASSERT_EQ(g_calls.size(), expected_calls);
    size_t k = 0;
    if (c.rc1 != None) {
      EXPECT_EQ(g_calls[k].self, p.b1);
      EXPECT_EQ(g_calls[k].other, p.b2);
      EXPECT_EQ(g_calls[k].t, 0.0f);
      EXPECT_EQ(g_calls[k].n[0], 1.0f);
      EXPECT_EQ(g_calls[k].n[1], 0.0f);
      k++;
    }
    if (c.rc2 != None) {
      EXPECT_EQ(g_calls[k].self, p.b2);
      EXPECT_EQ(g_calls[k].other, p.b1);
      EXPECT_EQ(g_calls[k].n[0], -1.0f);
      EXPECT_EQ(g_calls[k].n[1], 0.0f);
    }
    // Standard response between equal dynamic bodies, b2 (the faster) first:
    // the sum of the components along n is -2, shared equally.
    if (c.responded) {
      EXPECT_EQ(p.b1->vel[0], -1.0f);
      EXPECT_EQ(p.b2->vel[0], -1.0f);
    } else {
      EXPECT_EQ(p.b1->vel[0], 0.0f);
      EXPECT_EQ(p.b2->vel[0], -2.0f);
    }
  }
}

TEST(EntityCollide, NoRelativeMotionNoContact) {
  Pair p;
  vec2_set(p.b1->vel, -2, 0);  // same velocity as b2
  vec2_set(p.b2->pos, 20, 0);  // even overlapping
  p.b1->collision = CollideB1;
  g_calls.clear();
  EXPECT_EQ(Entity_Collide(p.b1, p.b2), 0);
  EXPECT_TRUE(g_calls.empty());
}

TEST(EntityCollide, OverlappingBodiesPartFreelyButSinkNoDeeper) {
  Pair p;
  vec2_set(p.b2->pos, 20, 0);
  vec2_set(p.b2->vel, 2, 0);
  EXPECT_EQ(Entity_Collide(p.b1, p.b2), 0);
  EXPECT_EQ(Entity_Collide(p.b2, p.b1), 0);
  EXPECT_EQ(p.b2->vel[0], 2.0f);
  // Moving further in is met at once; against a static body the inward
  // motion is taken away.
  p.b1->mass = -1;
  vec2_set(p.b2->vel, -2, 0);
  EXPECT_EQ(Entity_Collide(p.b2, p.b1), 1);
  EXPECT_GE(p.b2->vel[0], 0.0f);
}

TEST(EntityCollide, FasterBodyFirst) {
  // A body of mass 70 at 10 px/step hits one of mass 100 at rest; whichever is
  // passed first, the response runs with the mover first and both end at
  // 10 * 70 / 170 toward -x, with momentum kept.
  for (int order = 0; order < 2; order++) {
    SCOPED_TRACE(order ? "mover passed second" : "mover passed first");
    Entity* rest = Entity_New();
    Entity* mover = Entity_New();
    rest->radius = mover->radius = 16;
    rest->mass = 100;
    mover->mass = 70;
    vec2_set(mover->pos, 40, 0);
    vec2_set(mover->vel, -10, 0);
    int hit = order ? Entity_Collide(rest, mover) : Entity_Collide(mover, rest);
    EXPECT_EQ(hit, 1);
    EXPECT_NEAR(mover->vel[0], -700.0f / 170.0f, 1e-5f);
    EXPECT_NEAR(rest->vel[0], -700.0f / 170.0f, 1e-5f);
    EXPECT_EQ(mover->vel[1], 0.0f);
    Entity_Destroy(rest);
    Entity_Destroy(mover);
  }
}

float g_n_seen[2];
int CaptureNormal(Entity*, Entity*, float, float* n) {
  g_n_seen[0] = n[0];
  g_n_seen[1] = n[1];
  return 1;
}

TEST(EntityCollide, EqualSpeedsPutB2First) {
  // Equal speeds, crossing paths, equal masses: with n the normal from b1,
  // b2 first gives b1 += n * s / 2 and b2 -= n * s / 2, s = (b1.vel + b2.vel) . n.
  Entity* b1 = Entity_New();
  Entity* b2 = Entity_New();
  b1->radius = b2->radius = 1;
  vec2_set(b1->vel, 2, 0);
  vec2_set(b2->pos, 2.5f, 0);
  vec2_set(b2->vel, 0, 2);
  b1->collision = CaptureNormal;
  ASSERT_EQ(Entity_Collide(b1, b2), 1);
  float s = (2 * g_n_seen[0]) + (2 * g_n_seen[1]);
  ASSERT_GT(s, 0.5f);
  EXPECT_NEAR(b1->vel[0], 2 + g_n_seen[0] * s / 2, 1e-5f);
  EXPECT_NEAR(b1->vel[1], 0 + g_n_seen[1] * s / 2, 1e-5f);
  EXPECT_NEAR(b2->vel[0], 0 - g_n_seen[0] * s / 2, 1e-5f);
  EXPECT_NEAR(b2->vel[1], 2 - g_n_seen[1] * s / 2, 1e-5f);
  Entity_Destroy(b1);
  Entity_Destroy(b2);
}

TEST(EntityCollide, SpeedsAreComparedAfterTheCallbacks) {
  // b1 is faster going in, but its callback stops it: b2 is then the faster.
  Pair p;
  vec2_set(p.b1->vel, 3, 0);
  vec2_set(p.b2->vel, 1, 0);
  vec2_set(p.b2->pos, 33, 0);
  p.b1->mass = 70;
  p.b2->mass = 100;
  p.b1->collision = [](Entity* self, Entity*, float, float*) {
    vec2_set(self->vel, 0, 0);
    return 1;
  };
  ASSERT_EQ(Entity_Collide(p.b1, p.b2), 1);
  // Response(b2, b1): moment = 100 * 70 * (1 + 0) / 170; b2 -= moment / 100, b1 += moment / 70.
  EXPECT_NEAR(p.b2->vel[0], 1 - 70.0f / 170.0f, 1e-5f);
  EXPECT_NEAR(p.b1->vel[0], 100.0f / 170.0f, 1e-5f);
}

struct ResponseCase {
  const char* what;
  float m1, e1, u1[2];
  float m2, e2, u2[2];
  float n[2];
  float u1_after[2], u2_after[2];
};

// clang-format off
const ResponseCase kResponseCases[] = {
  {"70 head-on into 100 at rest", 70, 0, {3, 0}, 100, 0, {0, 0}, {1, 0}, {210.0f / 170, 0}, {210.0f / 170, 0}},
  // The response adds the two components along n: head-on at equal speed they cancel.
  {"equal and opposite: the sum is zero, nothing changes", 1, 0, {3, 0}, 1, 0, {-3, 0}, {1, 0}, {3, 0}, {-3, 0}},
  {"same direction, both elastic", 1, 1, {3, 0}, 1, 1, {1, 0}, {1, 0}, {-1, 0}, {5, 0}},
  {"slide along a static body", 1, 0, {3, 3}, 0, 0, {0, 0}, {1, 0}, {0, 3}, {0, 0}},
  {"bounce off a static body", 1, 1, {3, 3}, -1, 0, {0, 0}, {1, 0}, {-3, 3}, {0, 0}},
  {"the static body's own motion is left alone", 1, 0, {3, 3}, 0, 1, {2, 0}, {1, 0}, {0, 3}, {2, 0}},
  {"static first: the dynamic one reflects with its own elasticity", 0, 0, {0, 0}, 1, 1, {3, 3}, {-1, 0}, {0, 0}, {-3, 3}},
  {"the normal's sign plays no part against a static body", 1, 0, {3, 3}, 0, 0, {0, 0}, {-1, 0}, {0, 3}, {0, 0}},
  {"two static bodies stop", 0, 0, {1, 2}, -5, 0, {-3, 4}, {1, 0}, {0, 0}, {0, 0}},
};
// clang-format on

TEST(EntityCollide, StandardResponse) {
  for (const ResponseCase& c : kResponseCases) {
    SCOPED_TRACE(c.what);
    Entity* b1 = Entity_New();
    Entity* b2 = Entity_New();
    b1->mass = c.m1, b1->elast = c.e1, vec2_set(b1->vel, c.u1[0], c.u1[1]);
    b2->mass = c.m2, b2->elast = c.e2, vec2_set(b2->vel, c.u2[0], c.u2[1]);
    vec2 n = {c.n[0], c.n[1]};
    Entity_CollisionResponse(b1, b2, 0.75f, n);
    EXPECT_NEAR(b1->vel[0], c.u1_after[0], 1e-5f);
    EXPECT_NEAR(b1->vel[1], c.u1_after[1], 1e-5f);
    EXPECT_NEAR(b2->vel[0], c.u2_after[0], 1e-5f);
    EXPECT_NEAR(b2->vel[1], c.u2_after[1], 1e-5f);
    Entity_Destroy(b1);
    Entity_Destroy(b2);
  }
}

// x rounded to single precision on its own, as a store to memory rounds it: a
// build that fuses a multiply and an add skips this rounding.
float R(float x) {
  volatile float v = x;
  return v;
}

TEST(EntityCollide, ResponseRoundsEveryStepToSinglePrecision) {
  // Both dynamic, and dynamic against static, worked out one rounded operation
  // at a time: the response must match bit for bit.
  std::mt19937 rng(31415);
  std::uniform_real_distribution<float> mass(0.5f, 200.0f), elast(0.0f, 1.0f), speed(-5.0f, 5.0f),
      angle(0.0f, 6.2831853f);
  for (int i = 0; i < 20000; i++) {
    float m1 = mass(rng), m2 = mass(rng), e1 = elast(rng), e2 = elast(rng), a = angle(rng);
    float u1[2] = {speed(rng), speed(rng)}, u2[2] = {speed(rng), speed(rng)};
    vec2 n = {cosf(a), sinf(a)};
    float d1 = R(R(u1[0] * n[0]) + R(u1[1] * n[1])), d2 = R(R(u2[0] * n[0]) + R(u2[1] * n[1]));
    for (int dynamic = 0; dynamic < 2; dynamic++) {
      float k1, k2 = 0;
      if (dynamic) {
        float e = R(R(R(m1 * e1) + R(m2 * e2)) / R(m1 + m2));
        float moment = R(R(R(R(R(1.0f + e) * m1) * m2) * R(d1 + d2)) / R(m1 + m2));
        k1 = R(moment / m1);
        k2 = R(moment / m2);
      } else {
        k1 = R(R(1.0f + e1) * d1);
      }
      Entity* b1 = Entity_New();
      Entity* b2 = Entity_New();
      b1->mass = m1, b1->elast = e1, vec2_set(b1->vel, u1[0], u1[1]);
      b2->mass = dynamic ? m2 : -m2, b2->elast = e2, vec2_set(b2->vel, u2[0], u2[1]);
      Entity_CollisionResponse(b1, b2, 0.5f, n);
      ASSERT_EQ(b1->vel[0], R(u1[0] - R(n[0] * k1))) << "trial " << i;
      ASSERT_EQ(b1->vel[1], R(u1[1] - R(n[1] * k1))) << "trial " << i;
      ASSERT_EQ(b2->vel[0], R(u2[0] + R(n[0] * k2))) << "trial " << i;
      ASSERT_EQ(b2->vel[1], R(u2[1] + R(n[1] * k2))) << "trial " << i;
      Entity_Destroy(b1);
      Entity_Destroy(b2);
    }
  }
}

TEST(EntityCollide, StoppedShortOfAStaticBody) {
  // Contact half way through the step; the body loses its speed along n and
  // the post-process leaves it where it was, short of the contact point.
  Entity* mover = Entity_New();
  Entity* wall = Entity_New();
  mover->radius = wall->radius = 16;
  wall->mass = 0;
  vec2_set(mover->vel, 4, 0);
  vec2_set(wall->pos, 34, 0);
  ASSERT_EQ(Entity_Collide(mover, wall), 1);
  Entity_PostProcess(mover, 16);
  Entity_PostProcess(wall, 16);
  EXPECT_EQ(mover->pos[0], 0.0f);
  EXPECT_EQ(wall->pos[0], 34.0f);
  EXPECT_EQ(mover->flags & EntityFlag_Moved, 0);
  Entity_Destroy(mover);
  Entity_Destroy(wall);
}

TEST(EntityCollide, SlidingAlongAStaticBodyKeepsTheTangentialSpeed) {
  Entity* mover = Entity_New();
  Entity* wall = Entity_New();
  mover->radius = wall->radius = 16;
  wall->mass = 0;
  vec2_set(mover->vel, 3, 3);
  vec2_set(wall->pos, 32, 0);  // touching: contact at t = 0 with n = (1, 0)
  ASSERT_EQ(Entity_Collide(mover, wall), 1);
  EXPECT_EQ(mover->vel[0], 0.0f);
  EXPECT_EQ(mover->vel[1], 3.0f);
  EXPECT_EQ(Entity_Collide(mover, wall), 0);  // now moving along the tangent
  Entity_Destroy(mover);
  Entity_Destroy(wall);
}

// ---- Overlaps ----

std::vector<std::pair<Entity*, Entity*>> g_overlaps;
void RecordOverlap(Entity* self, Entity* other) {
  g_overlaps.push_back({self, other});
}

struct OverlapCase {
  const char* what;
  float r1, r2, other[2];
  int b1_fires, b2_fires;
};

// clang-format off
const OverlapCase kOverlapCases[] = {
  {"centre at the corner of the square: edges included", 10, 1, {10, -10}, 1, 0},
  {"just beyond on one axis", 10, 1, {10.01f, 0}, 0, 0},
  {"just beyond on the other", 10, 1, {0, -10.01f}, 0, 0},
  {"inside both squares", 10, 12, {5, 5}, 1, 1},
  {"only the other's radius reaches", 1, 12, {5, 5}, 0, 1},
  {"the same centre", 0, 0, {0, 0}, 1, 1},
};
// clang-format on

TEST(EntityOverlaps, SquaresDecideEachCallback) {
  for (const OverlapCase& c : kOverlapCases) {
    SCOPED_TRACE(c.what);
    Entity* b1 = Entity_New();
    Entity* b2 = Entity_New();
    b1->radius = c.r1;
    b2->radius = c.r2;
    vec2_set(b1->pos, 100, 200);
    vec2_set(b2->pos, 100 + c.other[0], 200 + c.other[1]);
    b1->overlap = b2->overlap = RecordOverlap;
    g_overlaps.clear();
    Entity_Overlaps(b1, b2);
    std::vector<std::pair<Entity*, Entity*>> expected;
    if (c.b1_fires) expected.push_back({b1, b2});
    if (c.b2_fires) expected.push_back({b2, b1});
    EXPECT_EQ(g_overlaps, expected);
    Entity_Destroy(b1);
    Entity_Destroy(b2);
  }
}

TEST(EntityOverlaps, DistanceIsMeasuredOnceBeforeTheCallbacks) {
  Entity* b1 = Entity_New();
  Entity* b2 = Entity_New();
  b1->radius = b2->radius = 10;
  vec2_set(b2->pos, 4, 4);
  // b1's callback pushes the other far away; b2's test still uses the old distance.
  b1->overlap = [](Entity* self, Entity* other) {
    RecordOverlap(self, other);
    vec2_set(other->pos, 500, 500);
  };
  b2->overlap = RecordOverlap;
  g_overlaps.clear();
  Entity_Overlaps(b1, b2);
  EXPECT_EQ(g_overlaps, (std::vector<std::pair<Entity*, Entity*>>{{b1, b2}, {b2, b1}}));

  // A null callback is skipped; the other still runs.
  b1->overlap = nullptr;
  vec2_set(b2->pos, 4, 4);
  g_overlaps.clear();
  Entity_Overlaps(b1, b2);
  EXPECT_EQ(g_overlaps, (std::vector<std::pair<Entity*, Entity*>>{{b2, b1}}));
  Entity_Destroy(b1);
  Entity_Destroy(b2);
}

}  // namespace
