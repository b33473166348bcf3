// Vectors and the swept circle test. Everything stays in single precision:
// the game's collision feel was tuned on these exact float results.
// Depends on: the C maths library only.
#include "physics/Util.h"

#include <math.h>

int SolveQuadratic(float a, float b, float c, float* Rmin, float* Rmax) {
  float b2 = b * b;
  float root = b2 - 4.0f * a * c;
  if (root < 0.0f) {
    return 0;
  }
  // The discriminant is looked at before a, so a = 0 with a negative one is rejected above.
  float divisor = a + a;
  if (divisor == 0.0f) {
    return 0;
  }
  root = sqrtf(root);
  *Rmin = (-b - root) / divisor;
  *Rmax = (root - b) / divisor;
  return 1;
}

int Intersec_RayUnitCircle(float* orig, float* vel, float* center, float* t) {
  float qlvel = vel[0] * vel[0] + vel[1] * vel[1];
  if (fabsf(qlvel) <= 0.0f) {
    return 0;
  }
  vec2 distv;
  vec2_minus(distv, orig, center);
  float qdistv = distv[0] * distv[0] + distv[1] * distv[1];

  float b = 2.0f * (distv[0] * vel[0] + distv[1] * vel[1]);
  float c = qdistv - 1.0f;
  float Rmin, Rmax;
  if (!SolveQuadratic(qlvel, b, c, &Rmin, &Rmax)) {
    return 0;
  }
  // Only the entering root counts: a graze (Rmin == Rmax) is no contact.
  if (Rmin >= 0.0f && Rmin < Rmax && Rmin <= 1.0f) {
    *t = Rmin;
    return 1;
  }
  // A start inside: rounding leaves a body resting against another a hair
  // inside it. Moving further in is a contact right away, or the body would
  // sink through a wall; moving out or along stays free, so overlapping
  // bodies can always part.
  if (Rmin < 0.0f && Rmax > 0.0f && b < 0.0f) {
    *t = 0.0f;
    return 1;
  }
  return 0;
}

int Colision_CircleCircle(float* cir1, float rad1, float* vel, float* cir2, float rad2, float* t,
                          float* n) {
  float rads = rad1 + rad2;

  // Box around the swept circle, widened by the other radius: rejects far pairs
  // with additions and comparisons only. A centre on a bound passes.
  float minx = cir1[0] - rads;
  float maxx = cir1[0] + rads;
  if (vel[0] > 0.0f) {
    maxx += vel[0];
  } else {
    minx += vel[0];
  }
  if (minx > cir2[0] || cir2[0] > maxx) {
    return 0;
  }
  float miny = cir1[1] - rads;
  float maxy = cir1[1] + rads;
  if (vel[1] > 0.0f) {
    maxy += vel[1];
  } else {
    miny += vel[1];
  }
  if (miny > cir2[1] || cir2[1] > maxy) {
    return 0;
  }

  // Scale so that touching means distance 1; the fraction t is the same in both spaces.
  float invrads = 1.0f / rads;
  vec2 vel_a, orig_a, cen_a;
  vec2_scale(vel_a, vel, invrads);
  vec2_scale(orig_a, cir1, invrads);
  vec2_scale(cen_a, cir2, invrads);
  if (!Intersec_RayUnitCircle(orig_a, vel_a, cen_a, t)) {
    return 0;
  }

  // Normal from the moving centre at contact to the still centre, unscaled values.
  vec2 moved, temp;
  vec2_scale(moved, vel, *t);
  vec2_plus(moved, cir1, moved);
  vec2_minus(temp, cir2, moved);
  float qdist = vec2_dot(temp, temp);
  if (*t == 0.0f && qdist < rads * rads && qdist > 0.0f) {
    // Overlapping at the start: the distance is short of rads, so scale by
    // the distance itself to keep the normal a unit vector.
    vec2_scale(n, temp, 1.0f / sqrtf(qdist));
    return 1;
  }
  vec2_scale(n, temp, 1.0f / rads);
  return 1;
}
