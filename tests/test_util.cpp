// The swept circle test: the contact cases, the entering-root rule and the box rejection.
#include <gtest/gtest.h>

#include <math.h>

#include <random>

#include "physics/Util.h"

namespace {

struct SweptCase {
  const char* what;
  float cir1[2], rad1, vel[2], cir2[2], rad2;
  int hit;
  float t, nx, ny;
};

// clang-format off
const SweptCase kSweptCases[] = {
  {"touching, approaching head-on: contact at once", {0, 0}, 16, {2, 0}, {32, 0}, 16, 1, 0.0f, 1, 0},
  {"touching, moving apart", {0, 0}, 16, {-2, 0}, {32, 0}, 16, 0, 0, 0, 0},
  {"touching, moving along the common tangent", {0, 32}, 16, {2, 0}, {0, 0}, 16, 0, 0, 0, 0},
  {"overlapping at the start, moving in: contact at once", {0, 0}, 16, {2, 0}, {20, 0}, 16, 1, 0.0f, 1, 0},
  {"a hair inside, moving in at a slant", {0, 0}, 16, {3, -3}, {31.999f, 0}, 16, 1, 0.0f, 1, 0},
  {"overlapping at the start, moving out", {0, 0}, 16, {-2, 0}, {20, 0}, 16, 0, 0, 0, 0},
  {"contact at the very end of the step", {0, 0}, 16, {2, 0}, {34, 0}, 16, 1, 1.0f, 1, 0},
  {"just out of reach: the box rejects it", {0, 0}, 16, {2, 0}, {34.5f, 0}, 16, 0, 0, 0, 0},
  {"contact half way", {0, 0}, 16, {4, 0}, {34, 0}, 16, 1, 0.5f, 1, 0},
  {"contact half way, moving up the screen", {5, 100}, 16, {0, -4}, {5, 66}, 16, 1, 0.5f, 0, -1},
  {"a path that only grazes (double root)", {0, 0}, 16, {64, 0}, {32, 32}, 16, 0, 0, 0, 0},
  {"no motion", {0, 0}, 16, {0, 0}, {33, 0}, 16, 0, 0, 0, 0},
  {"both radii zero on the path", {0, 0}, 0, {2, 0}, {1, 0}, 0, 0, 0, 0, 0},
  {"oblique: 3-4-5 contact", {0, 0}, 2, {8, 0}, {7, 4}, 3, 1, 0.5f, 0.6f, 0.8f},
  {"passing well clear", {0, 0}, 16, {40, 0}, {20, 40}, 16, 0, 0, 0, 0},
};
// clang-format on

TEST(SweptCircle, CaseTable) {
  for (const SweptCase& c : kSweptCases) {
    SCOPED_TRACE(c.what);
    vec2 cir1 = {c.cir1[0], c.cir1[1]}, vel = {c.vel[0], c.vel[1]}, cir2 = {c.cir2[0], c.cir2[1]};
    float t = -7.0f;
    vec2 n = {-7.0f, -7.0f};
    int hit = Colision_CircleCircle(cir1, c.rad1, vel, cir2, c.rad2, &t, n);
    ASSERT_EQ(hit, c.hit);
    if (c.hit) {
      EXPECT_FLOAT_EQ(t, c.t);
      EXPECT_NEAR(n[0], c.nx, 1e-6f);
      EXPECT_NEAR(n[1], c.ny, 1e-6f);
    } else {
      // Outputs are written only on contact.
      EXPECT_EQ(t, -7.0f);
      EXPECT_EQ(n[0], -7.0f);
      EXPECT_EQ(n[1], -7.0f);
    }
  }
}

TEST(SweptCircle, BoundaryContactsAreExact) {
  // These inputs are exact in binary, so t must come out exactly, not nearly.
  vec2 cir1 = {0, 0}, cir2 = {34, 0}, n;
  vec2 vel_end = {2, 0}, vel_half = {4, 0};
  float t = -1;
  ASSERT_EQ(Colision_CircleCircle(cir1, 16, vel_end, cir2, 16, &t, n), 1);
  EXPECT_EQ(t, 1.0f);
  EXPECT_EQ(n[0], 1.0f);
  ASSERT_EQ(Colision_CircleCircle(cir1, 16, vel_half, cir2, 16, &t, n), 1);
  EXPECT_EQ(t, 0.5f);
  vec2 touching = {32, 0};
  ASSERT_EQ(Colision_CircleCircle(cir1, 16, vel_end, touching, 16, &t, n), 1);
  EXPECT_EQ(t, 0.0f);
}

TEST(SweptCircle, SolveQuadratic) {
  float lo = -7, hi = -7;
  EXPECT_EQ(SolveQuadratic(1, -3, 2, &lo, &hi), 1);
  EXPECT_FLOAT_EQ(lo, 1.0f);
  EXPECT_FLOAT_EQ(hi, 2.0f);
  EXPECT_EQ(SolveQuadratic(1, -2, 1, &lo, &hi), 1);  // double root
  EXPECT_EQ(lo, 1.0f);
  EXPECT_EQ(hi, 1.0f);

  lo = hi = -7;
  EXPECT_EQ(SolveQuadratic(1, 0, 1, &lo, &hi), 0);  // negative discriminant
  EXPECT_EQ(SolveQuadratic(0, 3, 5, &lo, &hi), 0);  // a = 0
  EXPECT_EQ(SolveQuadratic(0, 0, 0, &lo, &hi), 0);
  EXPECT_EQ(lo, -7.0f);
  EXPECT_EQ(hi, -7.0f);
}

TEST(SweptCircle, EnteringRootRule) {
  vec2 center = {0, 0}, orig, vel;
  float t = -7;
  // Starting inside: moving out or along is free, moving further in meets it at once.
  vec2_set(orig, 0.5f, 0), vec2_set(vel, 1, 0);
  EXPECT_EQ(Intersec_RayUnitCircle(orig, vel, center, &t), 0);
  vec2_set(vel, 0, 1);
  EXPECT_EQ(Intersec_RayUnitCircle(orig, vel, center, &t), 0);
  EXPECT_EQ(t, -7.0f);
  vec2_set(vel, -1, 0);
  EXPECT_EQ(Intersec_RayUnitCircle(orig, vel, center, &t), 1);
  EXPECT_EQ(t, 0.0f);
  t = -7;
  // Entering after the step is over.
  vec2_set(orig, -3, 0), vec2_set(vel, 1, 0);
  EXPECT_EQ(Intersec_RayUnitCircle(orig, vel, center, &t), 0);
  EXPECT_EQ(t, -7.0f);
  // Entering within it.
  vec2_set(vel, 4, 0);
  EXPECT_EQ(Intersec_RayUnitCircle(orig, vel, center, &t), 1);
  EXPECT_EQ(t, 0.5f);
}

// The swept test without its box, as the reference the box must never contradict.
int UnboxedTest(float* cir1, float rad1, float* vel, float* cir2, float rad2, float* t, float* n) {
  float rads = rad1 + rad2;
  float invrads = 1.0f / rads;
  vec2 vel_a, orig_a, cen_a;
  vec2_scale(vel_a, vel, invrads);
  vec2_scale(orig_a, cir1, invrads);
  vec2_scale(cen_a, cir2, invrads);
  if (!Intersec_RayUnitCircle(orig_a, vel_a, cen_a, t)) {
    return 0;
  }
  vec2 moved, temp;
  vec2_scale(moved, vel, *t);
  vec2_plus(moved, cir1, moved);
  vec2_minus(temp, cir2, moved);
  float qdist = vec2_dot(temp, temp);
  vec2_scale(n, temp,
             1.0f / (*t == 0.0f && qdist < rads * rads && qdist > 0.0f ? sqrtf(qdist) : rads));
  return 1;
}

TEST(SweptCircle, BoxRejectionNeverChangesTheResult) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> coord(-120.0f, 120.0f), radius(0.5f, 40.0f),
      speed(-60.0f, 60.0f);
  int hits = 0, rejected_by_box = 0;
  const int kTrials = 200000;
  for (int i = 0; i < kTrials; i++) {
    vec2 cir1 = {coord(rng), coord(rng)}, cir2 = {coord(rng), coord(rng)},
         vel = {speed(rng), speed(rng)};
    float rad1 = radius(rng), rad2 = radius(rng);
    float t1 = -7, t2 = -7;
    vec2 n1 = {-7, -7}, n2 = {-7, -7};
    int boxed = Colision_CircleCircle(cir1, rad1, vel, cir2, rad2, &t1, n1);
    int full = UnboxedTest(cir1, rad1, vel, cir2, rad2, &t2, n2);
    ASSERT_EQ(boxed, full) << "trial " << i;
    if (full) {
      hits++;
      ASSERT_EQ(t1, t2);
      ASSERT_EQ(n1[0], n2[0]);
      ASSERT_EQ(n1[1], n2[1]);
      ASSERT_NEAR(n1[0] * n1[0] + n1[1] * n1[1], 1.0f, 1e-3f);
      ASSERT_GE(t1, 0.0f);
      ASSERT_LE(t1, 1.0f);
    } else {
      float rads = rad1 + rad2;
      float minx = cir1[0] - rads + (vel[0] > 0 ? 0 : vel[0]),
            maxx = cir1[0] + rads + (vel[0] > 0 ? vel[0] : 0);
      float miny = cir1[1] - rads + (vel[1] > 0 ? 0 : vel[1]),
            maxy = cir1[1] + rads + (vel[1] > 0 ? vel[1] : 0);
      if (cir2[0] < minx || cir2[0] > maxx || cir2[1] < miny || cir2[1] > maxy) {
        rejected_by_box++;
      }
    }
  }
  // The sample must exercise both sides of the box, or the comparison proves nothing.
  EXPECT_GT(hits, kTrials / 100);
  EXPECT_GT(rejected_by_box, kTrials / 10);
}

// x rounded to single precision on its own, as a store to memory rounds it: a
// build that fuses a multiply and an add skips this rounding.
float R(float x) {
  volatile float v = x;
  return v;
}

TEST(SweptCircle, EveryStepIsRoundedToSinglePrecision) {
  // The contact time and normal, worked out one rounded operation at a time,
  // must come out bit for bit, whatever instructions the compiler has at hand.
  std::mt19937 rng(2718);
  std::uniform_real_distribution<float> coord(-300.0f, 300.0f), offset(-70.0f, 70.0f),
      radius(1.0f, 40.0f), speed(-8.0f, 8.0f);
  int compared = 0;
  for (int i = 0; i < 400000; i++) {
    vec2 cir1 = {coord(rng), coord(rng)}, vel = {speed(rng), speed(rng)};
    vec2 cir2 = {cir1[0] + offset(rng), cir1[1] + offset(rng)};
    float rad1 = radius(rng), rad2 = radius(rng);

    float rads = R(rad1 + rad2), inv = R(1.0f / rads);
    float va[2] = {R(vel[0] * inv), R(vel[1] * inv)};
    float dv[2] = {R(R(cir1[0] * inv) - R(cir2[0] * inv)), R(R(cir1[1] * inv) - R(cir2[1] * inv))};
    float a = R(R(va[0] * va[0]) + R(va[1] * va[1]));
    float b = R(2.0f * R(R(dv[0] * va[0]) + R(dv[1] * va[1])));
    float c = R(R(R(dv[0] * dv[0]) + R(dv[1] * dv[1])) - 1.0f);
    float disc = R(R(b * b) - R(R(4.0f * a) * c));
    if (c < 0.0f || disc < 0.0f || a == 0.0f) continue;  // a start inside, or no crossing at all
    float root = sqrtf(disc), div = R(a + a);
    float rmin = R(R(-b - root) / div), rmax = R(R(root - b) / div);
    // Touching at the start (t = 0) may be scaled to the overlap normal instead.
    if (!(rmin > 0.0f && rmin < rmax && rmin <= 1.0f)) continue;
    float n_ref[2] = {R(R(cir2[0] - R(cir1[0] + R(vel[0] * rmin))) * inv),
                      R(R(cir2[1] - R(cir1[1] + R(vel[1] * rmin))) * inv)};

    float t = -7;
    vec2 n = {-7, -7};
    ASSERT_EQ(Colision_CircleCircle(cir1, rad1, vel, cir2, rad2, &t, n), 1) << "trial " << i;
    ASSERT_EQ(t, rmin) << "trial " << i;
    ASSERT_EQ(n[0], n_ref[0]) << "trial " << i;
    ASSERT_EQ(n[1], n_ref[1]) << "trial " << i;
    compared++;
  }
  EXPECT_GT(compared, 5000);
}

}  // namespace
