// The entity record: life, movement, collision, lighting.
#include "physics/Entity.h"
