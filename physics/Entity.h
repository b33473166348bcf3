// The entity record: life, movement, collision, lighting.
#ifndef PHYSICS_ENTITY_H
#define PHYSICS_ENTITY_H

#endif
