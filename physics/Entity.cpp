// The entity record: life through a free list, movement and friction, the
// collision response and overlap triggers, and the per-entity tint.
// All physics in single precision; the quirks noted below are part of the feel.
// Depends on: Util (vectors, swept test), the platform's Draw and Anim for
// drawing, Sys for memory.
#include "physics/Entity.h"

#include <math.h>

#include <vector>

#include "platform/DrawGL.h"
#include "platform/Sys.h"

// Head of the free list, chained through next, most recently destroyed first.
// Records are never given back to the allocator.
static Entity* _free_entity = nullptr;
static int _n_free = 0;
// Every record ever allocated, in the order of allocation. Those from
// _n_handed on have not been handed out since the pool was last put back
// (Entity_SetPool): creations take them in this order before allocating, so a
// world put back hands out the same records in the same order as it did.
// Held through a pointer that is never freed, so that the records stay
// reachable until the program ends, stock and all.
static std::vector<Entity*>& _records = *new std::vector<Entity*>();
static int _n_handed = 0;

void Entity_Reserve(int n) {
  while ((int)_records.size() - _n_handed < n) {
    _records.push_back((Entity*)Sys_Alloc("Entity_Reserve", sizeof(Entity)));
  }
}

int Entity_Stock() {
  return (int)_records.size() - _n_handed;
}

Entity* Entity_New() {
  Entity* e;
  if (_free_entity) {
    e = _free_entity;
    _free_entity = (Entity*)e->next;
    _n_free--;
  } else if (_n_handed < (int)_records.size()) {
    e = _records[_n_handed++];
  } else {
    // Zeroed, so that bod_offset, which nothing sets, is never read uninitialised.
    e = (Entity*)Sys_Alloc("Entity_New", sizeof(Entity));
    _records.push_back(e);
    _n_handed++;
  }

  e->type = 0;
  vec2_set(e->pos, 0.0f, 0.0f);
  e->flags = EntityFlag_Collision | EntityFlag_Overlap;
  e->zorder = 1;
  vec2_set(e->vel, 0.0f, 0.0f);
  e->radius = 1.0f;
  e->mass = 1.0f;
  e->elast = 0.0f;
  e->fric_static = 0.0f;
  e->fric_dynamic = 0.0f;
  AnimPlay_SetImg(&e->anim, nullptr);
  e->color[0] = e->color[1] = e->color[2] = e->color[3] = 1.0f;
  e->light[0] = e->light[1] = e->light[2] = e->light[3] = 1.0f;
  e->oncopy = nullptr;
  e->ondelete = nullptr;
  e->proc = nullptr;
  e->postproc = nullptr;
  e->collision = nullptr;
  e->overlap = nullptr;
  e->A = 0;
  e->child = nullptr;
  e->next = nullptr;
  return e;
}

void Entity_Destroy(Entity* e) {
  if (e->ondelete) {
    e->ondelete(e);
  }
  e->next = _free_entity;
  _free_entity = e;
  _n_free++;
}

int Entity_FreeCount() {
  return _n_free;
}

void Entity_GetPool(Entity** free_list, int* n_handed) {
  int i = 0;
  for (Entity* e = _free_entity; e; e = (Entity*)e->next) free_list[i++] = e;
  *n_handed = _n_handed;
}

void Entity_SetPool(Entity* const* free_list, int n_free, int n_handed) {
  _free_entity = nullptr;
  for (int i = n_free - 1; i >= 0; i--) {
    free_list[i]->next = _free_entity;
    _free_entity = free_list[i];
  }
  _n_free = n_free;
  if (n_handed >= 0 && n_handed <= (int)_records.size()) _n_handed = n_handed;
}

Entity* Entity_Copy(Entity* e) {
  Entity* n = Entity_New();
  // Everything is taken from e but the two fields that stay the copy's own:
  // bod_offset (whatever the record held) and next (null, as Entity_New left it).
  vec2 bod_offset;
  vec2_copy(bod_offset, n->bod_offset);
  void* next = n->next;
  *n = *e;
  vec2_copy(n->bod_offset, bod_offset);
  n->next = next;

  if (n->oncopy) {
    n->oncopy(n);
  }
  return n;
}

void Entity_Draw(Entity* e, int x, int y) {
  Draw_SetColor(e->color[0], e->color[1], e->color[2], e->color[3]);
  // The int conversion truncates toward zero, which is what the sprites are placed by.
  AnimPlay_Draw(&e->anim, (int)(e->pos[0] + x), (int)(e->pos[1] + y));
}

void Entity_Process(Entity* b, int ft) {
  b->flags &= ~EntityFlag_Moved;
  if (b->proc) {
    b->proc(b, ft);
  }
}

void Entity_PostProcess(Entity* e, int ft) {
  if (e->postproc) {
    e->postproc(e, ft);
  }

  float qlen = e->vel[0] * e->vel[0] + e->vel[1] * e->vel[1];
  if (qlen > 0.0f) {
    // The whole velocity once per step; ft plays no part in movement or friction.
    e->pos[0] = e->pos[0] + e->vel[0];
    e->pos[1] = e->pos[1] + e->vel[1];

    float len = sqrtf(qlen);
    if (e->fric_static > len) {
      vec2_set(e->vel, 0.0f, 0.0f);
    } else {
      // Not clamped: just above fric_static k goes negative and a slow body
      // reverses, which the game's pushing feel depends on.
      float k = 1.0f - (e->fric_dynamic + e->fric_static / len);
      e->vel[0] = e->vel[0] * k;
      e->vel[1] = e->vel[1] * k;
    }
    e->flags |= EntityFlag_Moved;
  }

  AnimPlay_IncTime(&e->anim, ft);
}

void Entity_AddVelLimit(Entity* e, float* vel, float limit) {
  float vlen_orig = sqrtf(vel[0] * vel[0] + vel[1] * vel[1]);
  // A zero vector has no direction; also keeps 1/0 from spreading NaN.
  if (!(vlen_orig > 0.0f)) {
    return;
  }
  vec2 dir;
  vec2_scale(dir, vel, 1.0f / vlen_orig);

  float vlen = vec2_dot(e->vel, dir);
  if (limit > vlen) {
    vlen = limit - vlen;
    if (vlen > vlen_orig) {
      vlen = vlen_orig;
    }
    vec2 add;
    vec2_scale(add, dir, vlen);
    vec2_plus(e->vel, e->vel, add);
  }
}

void Entity_SetColor(Entity* e, float r, float g, float b, float a) {
  e->color[0] = r;
  e->color[1] = g;
  e->color[2] = b;
  e->color[3] = a;
}

// Folds one callback result into the response code: 0 refuses, > 1 handled,
// anything else (1 or negative) leaves the code as it was.
static int Entity_FoldResponse(int response, int rc) {
  if (rc == 0) {
    return 0;
  }
  if (rc > 1) {
    return 2;
  }
  return response;
}

int Entity_Collide(Entity* b1, Entity* b2) {
  vec2 vel;
  vec2_minus(vel, b1->vel, b2->vel);
  if (vel[0] * vel[0] + vel[1] * vel[1] <= 0.0f) {
    return 0;
  }

  float t;
  vec2 n;
  if (!Colision_CircleCircle(b1->pos, b1->radius, vel, b2->pos, b2->radius, &t, n)) {
    return 0;
  }

  int response = 1;
  if (b1->collision) {
    response = Entity_FoldResponse(response, b1->collision(b1, b2, t, n));
  }
  if (b2->collision) {
    vec2 n2;
    vec2_set(n2, -n[0], -n[1]);
    response = Entity_FoldResponse(response, b2->collision(b2, b1, t, n2));
  }

  if (response == 1) {
    // Speeds read after the callbacks; the faster body goes first, b2 on a tie.
    float q1 = b1->vel[0] * b1->vel[0] + b1->vel[1] * b1->vel[1];
    float q2 = b2->vel[0] * b2->vel[0] + b2->vel[1] * b2->vel[1];
    if (q1 > q2) {
      Entity_CollisionResponse(b1, b2, t, n);
    } else {
      Entity_CollisionResponse(b2, b1, t, n);
    }
    return 1;
  }
  if (response == 2) {
    return 1;
  }
  return 0;
}

void Entity_CollisionResponse(Entity* b1, Entity* b2, float t, float* n) {
  (void)t;
  float m1 = b1->mass;
  float m2 = b2->mass;
  if (m1 > 0.0f && m2 > 0.0f) {
    float e = (m1 * b1->elast + m2 * b2->elast) / (m1 + m2);
    // The sum of the two components along n, not their difference: with the
    // faster body first this is how pushes have always felt in the game.
    float moment = (1.0f + e) * m1 * m2 * (vec2_dot(b1->vel, n) + vec2_dot(b2->vel, n)) / (m1 + m2);
    vec2 d;
    vec2_scale(d, n, moment / m1);
    vec2_minus(b1->vel, b1->vel, d);
    vec2_scale(d, n, moment / m2);
    vec2_plus(b2->vel, b2->vel, d);
  } else if (m1 > 0.0f && m2 <= 0.0f) {
    float moment = (1.0f + b1->elast) * vec2_dot(b1->vel, n);
    vec2 d;
    vec2_scale(d, n, moment);
    vec2_minus(b1->vel, b1->vel, d);
  } else if (m1 <= 0.0f && m2 > 0.0f) {
    float moment = (1.0f + b2->elast) * vec2_dot(b2->vel, n);
    vec2 d;
    vec2_scale(d, n, moment);
    vec2_minus(b2->vel, b2->vel, d);
  } else {
    vec2_set(b1->vel, 0.0f, 0.0f);
    vec2_set(b2->vel, 0.0f, 0.0f);
  }
}

void Entity_Overlaps(Entity* b1, Entity* b2) {
  // Measured once: b1's callback may move either entity, b2's test still uses these.
  vec2 len;
  vec2_set(len, fabsf(b1->pos[0] - b2->pos[0]), fabsf(b1->pos[1] - b2->pos[1]));
  if (b1->overlap && len[0] <= b1->radius && len[1] <= b1->radius) {
    b1->overlap(b1, b2);
  }
  if (b2->overlap && len[0] <= b2->radius && len[1] <= b2->radius) {
    b2->overlap(b2, b1);
  }
}

void Entity_SetLight(Entity* e, float r, float g, float b, float rad) {
  e->light[0] = r;
  e->light[1] = g;
  e->light[2] = b;
  e->light[3] = rad;
}

void Entity_AddColor(Entity* e, float r, float g, float b, float a) {
  const float add[4] = {r, g, b, a};
  for (int i = 0; i < 4; i++) {
    e->color[i] = e->color[i] + add[i];
    // Upper clamp only: a negative addition may take a channel below 0.
    if (e->color[i] > 1.0f) {
      e->color[i] = 1.0f;
    }
  }
}

void Entity_Iluminate(Entity* e, Entity** elist, int n) {
  if (e->flags & EntityFlag_Light) {
    // A source is drawn at full brightness whatever colour it casts.
    Entity_SetColor(e, 1.0f, 1.0f, 1.0f, 1.0f);
    return;
  }
  Entity_SetColor(e, e->light[0], e->light[1], e->light[2], 1.0f);

  for (int i = 0; i < n; i++) {
    Entity* l = elist[i];
    // The registry's list may hold emptied (null) slots until its next compaction.
    if (!l || l == e || !(l->flags & EntityFlag_Light)) {
      continue;
    }
    vec2 vdist;
    vec2_minus(vdist, e->pos, l->pos);
    float qdist = vdist[0] * vdist[0] + vdist[1] * vdist[1];
    float qrad = l->light[3] * l->light[3];
    if (qdist < qrad) {
      float f = 1.0f - qdist / qrad;
      Entity_AddColor(e, f * l->light[0], f * l->light[1], f * l->light[2], 1.0f);
    }
  }
}
