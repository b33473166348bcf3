// Entity life (defaults, free list, copy), movement with friction, the velocity limit.
#include <gtest/gtest.h>

#include <math.h>
#include <vector>

#include "physics/Entity.h"

namespace {

// The expected state of a fresh entity, compared exactly because plain constants are stored.
// bod_offset is left out on purpose of the comparison: the copy test below shows that a reused
// record can still hold the value from its earlier life.
void ExpectDefaults(const Entity* e) {
  EXPECT_EQ(e->type, 0);
  EXPECT_EQ(e->pos[0], 0.0f);
  EXPECT_EQ(e->pos[1], 0.0f);
  EXPECT_EQ(e->flags, EntityFlag_Collision | EntityFlag_Overlap);
  EXPECT_EQ(e->zorder, 1);
  EXPECT_EQ(e->vel[0], 0.0f);
  EXPECT_EQ(e->vel[1], 0.0f);
  EXPECT_EQ(e->radius, 1.0f);
  EXPECT_EQ(e->mass, 1.0f);
  EXPECT_EQ(e->elast, 0.0f);
  EXPECT_EQ(e->fric_static, 0.0f);
  EXPECT_EQ(e->fric_dynamic, 0.0f);
  EXPECT_EQ(e->anim.anim, nullptr);
  EXPECT_EQ(e->anim.img, nullptr);
  EXPECT_EQ(e->anim.time_ms, 0);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(e->color[i], 1.0f);
    EXPECT_EQ(e->light[i], 1.0f);
  }
  EXPECT_EQ(e->oncopy, nullptr);
  EXPECT_EQ(e->ondelete, nullptr);
  EXPECT_EQ(e->proc, nullptr);
  EXPECT_EQ(e->postproc, nullptr);
  EXPECT_EQ(e->collision, nullptr);
  EXPECT_EQ(e->overlap, nullptr);
  EXPECT_EQ(e->A, 0);
  EXPECT_EQ(e->child, nullptr);
  EXPECT_EQ(e->next, nullptr);
}

// Gives every copied field a value that differs from the defaults.
int g_anim_stub;  // any non-null address serves as an animation handle that is never drawn
// oncopy and ondelete stay unset, so destroying a dirtied entity calls nothing; a test that wants
// them sets them afterwards. bod_offset is written too, although a copy does not take it.
void DirtyAllFields(Entity* e) {
  e->type = 7;
  vec2_set(e->pos, 3.5f, -2.25f);
  e->flags = EntityFlag_Light | EntityFlag_Moved;
  e->zorder = 4;
  vec2_set(e->vel, -1.5f, 0.75f);
  vec2_set(e->bod_offset, 11.0f, 12.0f);
  e->radius = 16;
  e->mass = 70;
  e->elast = 0.25f;
  e->fric_static = 0.5f;
  e->fric_dynamic = 0.1f;
  AnimPlay_SetAnim(&e->anim, (Anim)&g_anim_stub);
  // Written after AnimPlay_SetAnim, so 333 stands whatever that call does to the time.
  e->anim.time_ms = 333;
  Entity_SetColor(e, 0.1f, 0.2f, 0.3f, 0.4f);
  Entity_SetLight(e, 0.5f, 0.6f, 0.7f, 160);
  e->proc = [](Entity*, int) {};
  e->postproc = [](Entity*, int) {};
  e->collision = [](Entity*, Entity*, float, float*) { return 1; };
  e->overlap = [](Entity*, Entity*) {};
  e->A = 42;
  // Pointing at itself lets the copy test tell a plainly copied pointer (the template) from one
  // redirected to the copy.
  e->child = e;
}

TEST(EntityLife, NewGivesDefaultsEvenForARecycledRecord) {
  Entity* a = Entity_New();
  ExpectDefaults(a);
  DirtyAllFields(a);
  Entity_Destroy(a);
  Entity* again = Entity_New();
  // Proves that the second defaults check looks at the dirtied record; on a different record it
  // could pass without any reset having happened.
  EXPECT_EQ(again, a);
  ExpectDefaults(again);
  Entity_Destroy(again);
}

// Filled by RecordDelete and shared between tests, so a test clears it before counting. The
// pointers are only compared, as their entities have already been destroyed.
std::vector<Entity*> g_deleted;
void RecordDelete(Entity* e) {
  g_deleted.push_back(e);
}

// Destroying a and then b must make the next two allocations return b and then a. Both come back
// with ondelete reset, so destroying them again leaves the log at two entries.
TEST(EntityLife, FreeListHandsBackTheMostRecentlyDestroyedFirst) {
  Entity* a = Entity_New();
  Entity* b = Entity_New();
  ASSERT_NE(a, b);
  a->ondelete = RecordDelete;
  b->ondelete = RecordDelete;
  g_deleted.clear();
  Entity_Destroy(a);
  Entity_Destroy(b);
  EXPECT_EQ(g_deleted, (std::vector<Entity*>{a, b}));  // ondelete once each, at destruction
  Entity* first = Entity_New();
  Entity* second = Entity_New();
  EXPECT_EQ(first, b);
  EXPECT_EQ(second, a);
  EXPECT_EQ(first->ondelete, nullptr);
  Entity_Destroy(first);
  Entity_Destroy(second);
  EXPECT_EQ(g_deleted.size(), 2u);  // the reset callbacks no longer run
}

std::vector<Entity*> g_copied;
float g_pos_seen_by_oncopy = 0;
// Samples pos[0] at the moment of the call. The template holds 3.5 where a new entity holds 0, so
// a callback that ran before the fields were copied would be noticed.
void RecordCopy(Entity* e) {
  g_copied.push_back(e);
  g_pos_seen_by_oncopy = e->pos[0];
}

TEST(EntityLife, CopyTakesEveryFieldButTheLinkAndTheBodyOffset) {
  Entity* tmpl = Entity_New();
  DirtyAllFields(tmpl);
  tmpl->oncopy = RecordCopy;
  tmpl->ondelete = RecordDelete;
  // A snapshot by value, taken once the callbacks are in place, against which the template is
  // compared after the copy.
  const Entity before = *tmpl;

  // Leave a known bod_offset on the record the copy will reuse.
  Entity* old = Entity_New();
  // These values differ from the template's 11 and 12 and from zero, so the later check can tell
  // "left alone" from both "copied" and "cleared".
  vec2_set(old->bod_offset, -99.0f, -98.0f);
  Entity_Destroy(old);

  g_copied.clear();
  Entity* c = Entity_Copy(tmpl);
  // The bod_offset checks depend on the copy landing in this record, which the free list
  // guarantees by handing back the last one destroyed. The test stops here if it does not.
  ASSERT_EQ(c, old);
  EXPECT_EQ(g_copied, std::vector<Entity*>{c});  // once, on the copy, not the template
  EXPECT_EQ(g_pos_seen_by_oncopy, 3.5f);         // fields were set before oncopy ran

  EXPECT_EQ(c->type, 7);
  EXPECT_EQ(c->pos[0], 3.5f);
  EXPECT_EQ(c->pos[1], -2.25f);
  EXPECT_EQ(c->flags, EntityFlag_Light | EntityFlag_Moved);
  EXPECT_EQ(c->zorder, 4);
  EXPECT_EQ(c->vel[0], -1.5f);
  EXPECT_EQ(c->vel[1], 0.75f);
  EXPECT_EQ(c->bod_offset[0], -99.0f);
  EXPECT_EQ(c->bod_offset[1], -98.0f);
  EXPECT_EQ(c->radius, 16.0f);
  EXPECT_EQ(c->mass, 70.0f);
  EXPECT_EQ(c->elast, 0.25f);
  EXPECT_EQ(c->fric_static, 0.5f);
  EXPECT_EQ(c->fric_dynamic, 0.1f);
  EXPECT_EQ(c->anim.anim, (Anim)&g_anim_stub);
  EXPECT_EQ(c->anim.img, nullptr);
  EXPECT_EQ(c->anim.time_ms, 333);
  // The same float literals that DirtyAllFields passes in, so exact comparison holds even for
  // values such as 0.1 that binary cannot represent.
  const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f}, light[4] = {0.5f, 0.6f, 0.7f, 160};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(c->color[i], color[i]);
    EXPECT_EQ(c->light[i], light[i]);
  }
  EXPECT_EQ(c->oncopy, tmpl->oncopy);
  EXPECT_EQ(c->ondelete, tmpl->ondelete);
  EXPECT_EQ(c->proc, tmpl->proc);
  EXPECT_EQ(c->postproc, tmpl->postproc);
  EXPECT_EQ(c->collision, tmpl->collision);
  EXPECT_EQ(c->overlap, tmpl->overlap);
  EXPECT_EQ(c->A, 42);
  // The template's child was itself, and the copy keeps that pointer rather than pointing at
  // itself.
  EXPECT_EQ(c->child, tmpl);
  EXPECT_EQ(c->next, nullptr);

  // The template is untouched.
  EXPECT_EQ(tmpl->type, before.type);
  EXPECT_EQ(tmpl->pos[0], before.pos[0]);
  EXPECT_EQ(tmpl->flags, before.flags);
  EXPECT_EQ(tmpl->vel[1], before.vel[1]);
  EXPECT_EQ(tmpl->anim.anim, before.anim.anim);
  EXPECT_EQ(tmpl->anim.time_ms, before.anim.time_ms);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(tmpl->color[i], before.color[i]);
    EXPECT_EQ(tmpl->light[i], before.light[i]);
  }
  EXPECT_EQ(tmpl->A, before.A);
  EXPECT_EQ(tmpl->child, before.child);
  EXPECT_EQ(tmpl->next, before.next);

  // Both entities carry RecordDelete by now; clearing it keeps the cleanup from adding to the
  // shared log.
  tmpl->ondelete = nullptr;
  c->ondelete = nullptr;
  Entity_Destroy(c);
  Entity_Destroy(tmpl);
}

// The behaviours are lambdas stored in plain function pointers, so they cannot capture locals and
// report through globals instead.
int g_proc_ft = 0;
int g_flags_seen_by_proc = 0;

TEST(EntityStep, ProcessClearsMovedAndRunsTheBehaviour) {
  Entity* e = Entity_New();
  e->flags |= EntityFlag_Moved | EntityFlag_Light;
  e->proc = [](Entity* self, int ft) {
    g_proc_ft = ft;
    g_flags_seen_by_proc = self->flags;
  };
  Entity_Process(e, 16);
  EXPECT_EQ(g_proc_ft, 16);
  // Moved is gone before the behaviour runs, while the two default flags and Light survive.
  EXPECT_EQ(g_flags_seen_by_proc, EntityFlag_Collision | EntityFlag_Overlap | EntityFlag_Light);
  e->proc = nullptr;
  Entity_Process(e, 16);  // a null behaviour is skipped
  Entity_Destroy(e);
}

TEST(EntityStep, AtRestNothingMovesButTheAnimationAdvances) {
  Entity* e = Entity_New();
  vec2_set(e->pos, 5, 6);
  e->fric_static = 0.5f;
  AnimPlay_SetAnim(&e->anim, (Anim)&g_anim_stub);
  Entity_PostProcess(e, 16);
  // The second step matters: if friction on a zero-length velocity produced a bad value in the
  // first, it would reach the position here. Two steps of 16 also give the 32 ms expected below.
  Entity_PostProcess(e, 16);
  EXPECT_EQ(e->pos[0], 5.0f);
  EXPECT_EQ(e->pos[1], 6.0f);
  EXPECT_EQ(e->flags & EntityFlag_Moved, 0);
  EXPECT_EQ(e->anim.time_ms, 32);
  Entity_Destroy(e);
}

// One row of the friction table. moved is the displacement expected from the starting velocity,
// before friction; vel_after is what friction leaves. For {3, 4} with static friction 0.5 the
// speed goes from 5 to 4.5, a factor of 0.9, giving {2.7, 3.6}.
struct FrictionCase {
  const char* what;
  float vel[2], fric_static, fric_dynamic;
  float moved[2], vel_after[2];
};

// Friction works on the speed: new speed = len * (1 - fd) - fs, same direction,
// with no clamp, so speeds just above fs reverse.
// clang-format off
const FrictionCase kFrictionCases[] = {
  {"static friction slows", {3, 0}, 0.5f, 0, {3, 0}, {2.5f, 0}},
  {"along a diagonal, the direction is kept", {3, 4}, 0.5f, 0, {3, 4}, {2.7f, 3.6f}},
  {"slower than static friction: stops", {0.3f, 0}, 0.5f, 0, {0.3f, 0}, {0, 0}},
  {"exactly static friction: k = 0", {0, -0.5f}, 0.5f, 0, {0, -0.5f}, {0, 0}},
  {"exactly static friction with dynamic: reverses", {0.5f, 0}, 0.5f, 0.1f, {0.5f, 0}, {-0.05f, 0}},
  {"just above static friction: reverses", {0.5f, 0}, 0.25f, 0.6f, {0.5f, 0}, {-0.05f, 0}},
  {"dynamic friction alone", {-2, 0}, 0, 0.25f, {-2, 0}, {-1.5f, 0}},
  {"no friction", {1.5f, -2.5f}, 0, 0, {1.5f, -2.5f}, {1.5f, -2.5f}},
};
// clang-format on

TEST(EntityStep, MovesByTheWholeVelocityThenAppliesFriction) {
  for (const FrictionCase& c : kFrictionCases) {
    SCOPED_TRACE(c.what);
    Entity* e = Entity_New();
    vec2_set(e->pos, 100, 200);
    vec2_set(e->vel, c.vel[0], c.vel[1]);
    e->fric_static = c.fric_static;
    e->fric_dynamic = c.fric_dynamic;
    Entity_PostProcess(e, 1000);  // ft plays no part in the movement
    EXPECT_EQ(e->pos[0], 100.0f + c.moved[0]);
    EXPECT_EQ(e->pos[1], 200.0f + c.moved[1]);
    // The position is one addition and is compared exactly, but the velocity passes through a
    // length and a scaling, so it gets a tolerance.
    EXPECT_NEAR(e->vel[0], c.vel_after[0], 1e-6f);
    EXPECT_NEAR(e->vel[1], c.vel_after[1], 1e-6f);
    // Expected even in the rows where friction then brings the velocity to zero, since the body
    // did move in this step.
    EXPECT_NE(e->flags & EntityFlag_Moved, 0);
    Entity_Destroy(e);
  }
}

float g_pos_seen_by_postproc = 0;

// Position 0 seen by the callback shows that the move has not happened yet, and a final 5 rather
// than 2 shows that the velocity is read after the callback.
TEST(EntityStep, PostprocRunsBeforeTheMove) {
  Entity* e = Entity_New();
  vec2_set(e->vel, 2, 0);
  e->postproc = [](Entity* self, int) {
    g_pos_seen_by_postproc = self->pos[0];
    self->vel[0] = 5;  // what it sets is what moves the body
  };
  Entity_PostProcess(e, 16);
  EXPECT_EQ(g_pos_seen_by_postproc, 0.0f);
  EXPECT_EQ(e->pos[0], 5.0f);
  Entity_Destroy(e);
}

// The limit applies to the velocity's component along add, not to the total speed: {0, 5} plus {1,
// 0} with limit 3 becomes {1, 5}. At {2.5, 0} only 0.5 of room is left, so the result is {3, 0}.
// From rest, {3, 4} has length 5 and is cut to 3, giving {1.8, 2.4}.
struct LimitCase {
  const char* what;
  float vel_before[2], add[2], limit;
  float vel_after[2];
};

// clang-format off
const LimitCase kLimitCases[] = {
  {"at rest: the whole vector", {0, 0}, {1, 0}, 3, {1, 0}},
  {"near the limit: only up to it", {2.5f, 0}, {1, 0}, 3, {3, 0}},
  {"at the limit: nothing", {3, 0}, {1, 0}, 3, {3, 0}},
  {"beyond the limit: nothing", {4, 0}, {1, 0}, 3, {4, 0}},
  {"moving across: the whole vector", {0, 5}, {1, 0}, 3, {1, 5}},
  {"moving against: the whole vector", {-2, 0}, {1, 0}, 3, {-1, 0}},
  {"a long vector is capped along its direction", {0, 0}, {3, 4}, 3, {1.8f, 2.4f}},
  {"a zero vector changes nothing", {1.25f, -0.5f}, {0, 0}, 3, {1.25f, -0.5f}},
  {"a vector too small to square changes nothing", {1.25f, -0.5f}, {1e-30f, 0}, 3, {1.25f, -0.5f}},
};
// clang-format on

TEST(EntityStep, AddVelLimit) {
  for (const LimitCase& c : kLimitCases) {
    SCOPED_TRACE(c.what);
    Entity* e = Entity_New();
    vec2_set(e->vel, c.vel_before[0], c.vel_before[1]);
    // A local, writable copy of the row's vector, so that a change made by the callee would show
    // in the check below.
    vec2 add = {c.add[0], c.add[1]};
    Entity_AddVelLimit(e, add, c.limit);
    // Dividing by the length would give NaN for the zero vector, and also for 1e-30, whose square
    // underflows to zero in single precision.
    ASSERT_FALSE(std::isnan(e->vel[0]) || std::isnan(e->vel[1]));
    EXPECT_NEAR(e->vel[0], c.vel_after[0], 1e-6f);
    EXPECT_NEAR(e->vel[1], c.vel_after[1], 1e-6f);
    EXPECT_EQ(add[0], c.add[0]);  // the argument is not changed
    Entity_Destroy(e);
  }
}

// 2.0 and -0.5 lie on either side of the 0 to 1 range, so clamping at either end would fail the
// test.
TEST(EntityStep, SetColorStoresValuesUnclamped) {
  Entity* e = Entity_New();
  Entity_SetColor(e, 2.0f, -0.5f, 0.25f, 1.5f);
  EXPECT_EQ(e->color[0], 2.0f);
  EXPECT_EQ(e->color[1], -0.5f);
  EXPECT_EQ(e->color[2], 0.25f);
  EXPECT_EQ(e->color[3], 1.5f);
  Entity_Destroy(e);
}

}  // namespace
