// The world: entity registry, world step, drawing, camera, sound placement.
#include "engine/GameLib.h"
