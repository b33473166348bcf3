// Kinds of entity, their assets, templates and behaviours.
#include "game/GameEnts.h"
