// The world's random generator; see Random.h. Plain integer arithmetic only,
// so every build draws the same numbers.
#include "engine/Random.h"

static RandomState _state;
static int _seeded = 0;

void Random_Seed(unsigned int seed) {
  RandomState& s = _state;
  int word = seed ? (int)seed : 1;
  s.r[0] = (unsigned int)word;
  // A multiplicative congruence modulo 2^31 - 1 fills the words, computed
  // without overflow by splitting the factor (Schrage).
  for (int i = 1; i < 31; i++) {
    int hi = word / 127773, lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    s.r[i] = (unsigned int)word;
  }
  s.front = 3;
  s.rear = 0;
  _seeded = 1;
  // The first numbers still show the seed's pattern: they are thrown away.
  for (int i = 0; i < 310; i++) Random_Next();
}

int Random_Next() {
  if (!_seeded) Random_Seed(1);
  RandomState& s = _state;
  s.r[s.front] += s.r[s.rear];
  int out = (int)(s.r[s.front] >> 1);
  s.front = s.front == 30 ? 0 : s.front + 1;
  s.rear = s.rear == 30 ? 0 : s.rear + 1;
  return out;
}

void Random_GetState(RandomState* out) {
  if (!_seeded) Random_Seed(1);
  *out = _state;
}

void Random_SetState(const RandomState* s) {
  _state = *s;
  _seeded = 1;
}
