// Going back in time: while the rewind key is held the world runs backwards,
// step by step, and play goes on from the step shown when it is let go. Every
// step played forward is remembered (the keys' states, the direction and the
// clock it was played with); the engine's history saves the world every so
// many steps, and going back to a step puts the nearest snapshot back and
// replays the remembered steps after it, silently.
// Depends on: History and GameLib (engine), the platform's Input, the progress
// variables.
#ifndef GAME_REWIND_H
#define GAME_REWIND_H

#include <stddef.h>

// Steps of holding at one step back per step; after them, four per step.
constexpr int Rewind_SlowSteps = 120;
constexpr int Rewind_FastSpeed = 4;

// One step of the frame loop, after the input was sampled: with the rewind key
// held the world goes back (one step, four after two seconds of holding; from
// a death straight to the step before it); otherwise step() plays a step
// forward and it is remembered. A new build of the level (GameLib_Builds)
// starts the past afresh. Returns what step() returns, or 1 when going back.
int Rewind_Frame(int (*step)());

// 1 while the last frame went back, else 0.
int Rewind_Going();

// 1 when the last frame went back and could go no further, else 0.
int Rewind_AtOldest();

// Steps played since the level was last built, as the world now stands.
int Rewind_Step();

// The earliest step the world can go back to.
int Rewind_Oldest();

// Bytes the remembered steps take, the engine's snapshots aside.
size_t Rewind_Bytes();

// Forgets the past: the world as it is now is step 0.
void Rewind_Reset();

#endif
