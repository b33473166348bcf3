// Vectors and the swept circle test. Pure geometry on floats: no state,
// no allocation, nothing from the platform.
#ifndef PHYSICS_UTIL_H
#define PHYSICS_UTIL_H

// A point or vector in world pixels, x then y (y grows down the screen).
// An array, so that a vec2 field passes straight to the float* parameters.
typedef float vec2[2];

inline void vec2_set(float* v, float x, float y) {
  v[0] = x;
  v[1] = y;
}
inline void vec2_copy(float* d, const float* s) {
  d[0] = s[0];
  d[1] = s[1];
}
inline void vec2_plus(float* r, const float* a, const float* b) {
  r[0] = a[0] + b[0];
  r[1] = a[1] + b[1];
}
inline void vec2_minus(float* r, const float* a, const float* b) {
  r[0] = a[0] - b[0];
  r[1] = a[1] - b[1];
}
inline void vec2_scale(float* r, const float* a, float s) {
  r[0] = a[0] * s;
  r[1] = a[1] * s;
}
inline float vec2_dot(const float* a, const float* b) {
  return a[0] * b[0] + a[1] * b[1];
}

// Real roots of a*x^2 + b*x + c = 0 into Rmin, Rmax (Rmin <= Rmax when a > 0).
// Returns 0, leaving the outputs alone, when the discriminant is negative or a is 0.
int SolveQuadratic(float a, float b, float c, float* Rmin, float* Rmax);

// Where orig + vel*s first enters the unit circle around center, s in [0, 1], into t;
// a start inside moving further in gives t = 0. Returns 0 (t untouched) for a zero
// vel, a graze (double root), a start inside moving out or along, or no entry in the step.
int Intersec_RayUnitCircle(float* orig, float* vel, float* center, float* t);

// Swept test of circle (cir1, rad1) moving by vel against the still circle (cir2, rad2).
// On contact writes the time t in [0, 1] and the unit normal n from the moving
// centre toward cir2 and returns 1; returns 0, outputs untouched, otherwise.
int Colision_CircleCircle(float* cir1, float rad1, float* vel, float* cir2, float rad2, float* t,
                          float* n);

#endif
