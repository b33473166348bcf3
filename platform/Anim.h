// Sprite-strip animations and their players.
#ifndef PLATFORM_ANIM_H
#define PLATFORM_ANIM_H

#endif
