// Vectors and the swept circle test.
#include "physics/Util.h"
