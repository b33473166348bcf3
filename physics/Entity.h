// The entity record: one circle body, picture, tint, light and six behaviour
// callbacks for everything in a level. Life through a free list, movement and
// friction, the collision response and overlap triggers, and the per-entity tint.
// Builds on Util (vec2, swept test) and the platform's animation players.
#ifndef PHYSICS_ENTITY_H
#define PHYSICS_ENTITY_H

#include "physics/Util.h"
#include "platform/Anim.h"

// Bits of Entity.flags.
enum {
  EntityFlag_Collision = 1,    // takes part in the collision pass
  EntityFlag_Overlap = 2,      // takes part in the overlap pass
  EntityFlag_Light = 4,        // is a light source
  EntityFlag_UpdateLight = 8,  // tint must be recomputed before it is next drawn
  EntityFlag_Moved = 16        // position changed in the last post-process
};

typedef struct Tag_Entity {
  int type;            // kind of entity, an EntityType value
  vec2 pos;            // centre of the body, world pixels
  int flags;           // EntityFlag_* bits
  int zorder;          // drawing layer, ascending
  vec2 vel;            // pixels per world step
  vec2 bod_offset;     // kept for the record's layout; nothing reads or writes it
  float radius;        // collision radius and half-side of the overlap square, pixels
  float mass;          // > 0 dynamic, <= 0 static
  float elast;         // elasticity in collisions
  float fric_static;   // speed taken off each step, pixels per step
  float fric_dynamic;  // fraction of the speed taken off each step
  AnimPlay anim;       // image or animation shown, with its play time
  float color[4];      // tint r, g, b, a used when drawing
  float light[4];      // r, g, b, radius: cast light for a source, unlit colour otherwise

  void (*oncopy)(struct Tag_Entity* e);
  void (*ondelete)(struct Tag_Entity* e);
  void (*proc)(struct Tag_Entity* e, int ft);
  void (*postproc)(struct Tag_Entity* e, int ft);
  // n: unit normal from self toward other. Returns 0 no response, 1 standard, > 1 handled.
  int (*collision)(struct Tag_Entity* self, struct Tag_Entity* other, float t, float* n);
  void (*overlap)(struct Tag_Entity* self, struct Tag_Entity* other);

  int A;                     // general-purpose integer of the kind's behaviours
  struct Tag_Entity* child;  // template this entity spawns from; borrowed
  void* next;                // free-list link, meaningful only while free
} Entity;

// A record with the defaults (flags 3, zorder 1, radius 1, mass 1, white colour and light).
// Never null: ends the program with a message if memory runs out.
Entity* Entity_New();

// Keeps at least n never-used records in stock behind the free list, so that
// the next n creations allocate nothing. Ends the program if memory runs out.
void Entity_Reserve(int n);

// Never-used records in stock.
int Entity_Stock();

// Runs ondelete, then puts e on the free list; e must not be used afterwards.
void Entity_Destroy(Entity* e);

// Records on the free list.
int Entity_FreeCount();

// The pool as later creations will see it: the free list in the order it hands
// records out (Entity_FreeCount() of them into free_list) and how many records
// have been allocated. For putting a world back exactly.
void Entity_GetPool(Entity** free_list, int* n_handed);

// Puts back a pool read by Entity_GetPool: the free list becomes free_list
// (n_free records, none in use) and records allocated after the first
// n_handed are taken again, in their order, before anything new is allocated.
// Nothing taken out of use then may be used afterwards.
void Entity_SetPool(Entity* const* free_list, int n_free, int n_handed);

// A new record with e's values (not bod_offset, not next), then oncopy on the copy. Never null.
Entity* Entity_Copy(Entity* e);

// Draws e with its tint, displaced by (x, y), position truncated toward zero. No failure.
void Entity_Draw(Entity* e, int x, int y);

// Clears EntityFlag_Moved and runs proc. No failure.
void Entity_Process(Entity* b, int ft);

// Runs postproc, moves by vel, applies friction, advances the animation by ft. No failure.
void Entity_PostProcess(Entity* e, int ft);

// Adds the vector vel to e's velocity without taking its speed along vel past limit.
// A zero vel changes nothing.
void Entity_AddVelLimit(Entity* e, float* vel, float limit);

// color = (r, g, b, a), unclamped.
void Entity_SetColor(Entity* e, float r, float g, float b, float a);

// Swept test of the two bodies over this step, their collision callbacks and the
// standard response. Returns 1 if they collided (responded or handled), else 0.
int Entity_Collide(Entity* b1, Entity* b2);

// Changes the velocities of b1 and b2 for a contact of unit normal n; t is unused. No failure.
void Entity_CollisionResponse(Entity* b1, Entity* b2, float t, float* n);

// Calls each overlap callback whose owner's square (half-side radius, edges in) holds the other's centre.
void Entity_Overlaps(Entity* b1, Entity* b2);

// light = (r, g, b, rad), stored unchanged.
void Entity_SetLight(Entity* e, float r, float g, float b, float rad);

// Adds to color channel by channel, each sum clamped at 1 from above only.
void Entity_AddColor(Entity* e, float r, float g, float b, float a);

// Recomputes e's color from the light sources among the first n of elist (null entries skipped).
void Entity_Iluminate(Entity* e, Entity** elist, int n);

#endif
