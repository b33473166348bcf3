// The world: entity registry, world step, drawing, camera, sound placement.
#ifndef ENGINE_GAMELIB_H
#define ENGINE_GAMELIB_H

#endif
