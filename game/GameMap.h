// Builds a level from its text map.
#ifndef GAME_GAMEMAP_H
#define GAME_GAMEMAP_H

#endif
