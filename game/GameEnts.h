// Kinds of entity, their assets, templates and behaviours.
#ifndef GAME_GAMEENTS_H
#define GAME_GAMEENTS_H

#endif
