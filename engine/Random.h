// The world's random generator: what the behaviours draw from (the shooters'
// first delays). Its whole state is a small record, so a snapshot of the world
// takes it along, and it gives the same numbers on every build and processor:
// an additive feedback generator (31 words, taps 3 apart), seeded as the C
// library of the desktop build seeds its rand(), so the numbers are the same.
#ifndef ENGINE_RANDOM_H
#define ENGINE_RANDOM_H

typedef struct {
  unsigned int r[31];  // the feedback words
  int front, rear;     // the two taps, indexes into r
} RandomState;

// Starts the sequence for seed (0 is taken as 1).
void Random_Seed(unsigned int seed);

// The next number, 0 to 2147483647.
int Random_Next();

// The generator's state, to be put back later with Random_SetState.
void Random_GetState(RandomState* out);
void Random_SetState(const RandomState* s);

#endif
