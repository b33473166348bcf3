// Vectors and the swept circle test.
#ifndef PHYSICS_UTIL_H
#define PHYSICS_UTIL_H

#endif
