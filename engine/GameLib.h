// The world: the list of live entities, the fixed-rate world step and game
// loop, the drawing pass and camera, light propagation and positional sound.
#ifndef ENGINE_GAMELIB_H
#define ENGINE_GAMELIB_H

#include "physics/Entity.h"
#include "platform/Audio.h"

// ---- Entity registry ----

// ---- Light propagation ----

// ---- World step and game loop ----

// ---- Drawing and camera ----

// ---- Positional sound ----

#endif
