// Kinds of entity, their assets, templates and behaviours.
// Depends on the platform (images, strips, sounds, input, clock), the entity
// record and the world engine; reports progress through game/main_progress.h.
#ifndef GAME_GAMEENTS_H
#define GAME_GAMEENTS_H

#include "engine/GameLib.h"
#include "physics/Entity.h"
#include "platform/Anim.h"
#include "platform/Audio.h"
#include "platform/DrawGL.h"

// Kind of an entity, stored in Entity.type; behaviours tell kinds apart by it.
enum EntityType {
  Ent_Player = 0,
  Ent_Barrel = 1,
  Ent_Column = 2,
  Ent_Floor = 3,
  Ent_Hole_Spiked = 4,
  Ent_Hole_Filled = 5,
  Ent_Hole_Lava = 6,
  Ent_ArrowShooter = 7,
  Ent_Arrow = 8,
  Ent_SavePoint = 9,
  Ent_ExitPoint = 10,
  Ent_Effect = 11
};

// ---- Assets: loaded once by GameEnts_Init, null when a file failed ----

extern DrawImg img_barrel, img_barrel2;
extern DrawImg img_floor, img_floor_left, img_floor_right, img_floor_center;
extern DrawImg img_column, img_column_faded, img_rock, img_lamp;
extern DrawImg img_hole_spiked;
extern Anim anim_hole_lava;
extern DrawImg img_player_up, img_player_down, img_player_left, img_player_right;
extern DrawImg img_savepoint;
extern Anim anim_savepoint_active, anim_exitpoint;
extern DrawImg img_endpoint;
extern DrawImg img_arrowshooter_up, img_arrowshooter_down;
extern DrawImg img_arrowshooter_left, img_arrowshooter_right;
extern DrawImg img_arrow_up, img_arrow_down, img_arrow_left, img_arrow_right;
extern Anim anim_fire;
extern DrawImg img_player_broken;

extern AudioSnd snd_arrowhit, snd_exitpoint, snd_savepoint, snd_shootarrow;
extern AudioSnd snd_burn, snd_fillhole, snd_drag;

// ---- Templates: never in the world; every live entity is a copy of one ----

extern Entity* ent_player;
extern Entity* ent_barrel;
extern Entity* ent_column;
extern Entity* ent_column_faded;
extern Entity* ent_rock;
extern Entity* ent_lamp;
extern Entity* ent_floor;
extern Entity* ent_floor_right;
extern Entity* ent_floor_left;
extern Entity* ent_floor_center;
extern Entity* ent_hole_spiked;
extern Entity* ent_hole_filled;
extern Entity* ent_hole_lava;
extern Entity* ent_arrowshooter_up;
extern Entity* ent_arrowshooter_down;
extern Entity* ent_arrowshooter_left;
extern Entity* ent_arrowshooter_right;
extern Entity* ent_arrow_up;
extern Entity* ent_arrow_down;
extern Entity* ent_arrow_left;
extern Entity* ent_arrow_right;
extern Entity* ent_exitpoint;
extern Entity* ent_endpoint;
extern Entity* ent_savepoint;

// Loads every asset and builds every template; call once after GameLib_Init.
// Missing files leave null handles (the loaders say which); never fails.
void GameEnts_Init();

// Builds the templates alone, with whatever assets are loaded (all null before
// GameEnts_Init): for tools that need the kinds' values but open no window.
void GameEnts_InitTemplates();

// One picture of the catalogue: its file, the handle it is loaded into, the
// number of frames of a strip (0: a still image) and their rate, and its top-left
// corner relative to the entity's position.
struct GameEnts_Picture {
  const char* file;
  void** handle;
  int frames;
  float fps;
  int ox, oy;
};

// The catalogue's pictures in load order; *n receives their count.
const GameEnts_Picture* GameEnts_Pictures(int* n);

// The template called `name` without its "ent_" prefix ("player", "fire",
// "player_broken", ...), effects included, for tools that list the kinds;
// null for an unknown name or before GameEnts_Init.
Entity* GameEnts_Template(const char* name);

// The name of template k (0, 1, ... in the order they are made); null past the last.
const char* GameEnts_TemplateName(int k);

// ---- Behaviours, installed on the templates ----
// e1 owns the callback, e2 is the other entity of the pair. None can fail.

// Debug key (pass through everything), walking with its facing picture, camera follow.
void player_proc(Entity* e, int ft);
// Pushes a barrel met nearly head-on along the player's path (returns 2); else 1.
int player_collision(Entity* e1, Entity* e2, float t, float* n);
// A sliding barrel scrapes, at most every 250 ms of clock time.
void barrel_proc(Entity* e, int ft);
// A barrel fills the pit; the player falls in and dies.
void hole_spiked_overlap(Entity* e1, Entity* e2);
// A barrel or the player burns; the lava stays.
void hole_lava_overlap(Entity* e1, Entity* e2);
// Kills the player, breaks on anything but shooters and arrows; always 0 (no push).
int arrow_collision(Entity* e1, Entity* e2, float t, float* n);
// Draws the copy's first delay, 0 to 29 steps.
void arrowshooter_oncopy(Entity* e);
// Counts down; at 0 fires its child arrow and waits 60 steps.
void arrowshooter_proc(Entity* e, int ft);
// Forgets the active save point when it is destroyed.
void savepoint_ondelete(Entity* e);
// The player takes the save point's number and makes it the one active.
void savepoint_overlap(Entity* e1, Entity* e2);
// The player completes the level: next level, save point 1.
void exitpoint_overlap(Entity* e1, Entity* e2);
// The player finishes the game.
void endpoint_overlap(Entity* e1, Entity* e2);
// Deletes the entity on the step after A has counted down to 0.
void timeoutent_proc(Entity* e, int ft);

#endif
