// Sprite-strip animations and their players.
#include "platform/Anim.h"
