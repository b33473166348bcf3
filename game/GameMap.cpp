// Builds a level from its text map.
#include "game/GameMap.h"
