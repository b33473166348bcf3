// The world: the list of live entities, the fixed-rate world step and game
// loop, the drawing pass and camera, light propagation and positional sound.
#include "engine/GameLib.h"

// ---- Entity registry ----

// ---- Light propagation ----

// ---- World step and game loop ----

// ---- Drawing and camera ----

// View: top-left corner in world pixels (y down) and size in pixels.
static int _game_pos[2] = {0, 0};
static int _game_size[2] = {0, 0};

// ---- Positional sound ----
