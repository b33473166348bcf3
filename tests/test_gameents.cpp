// The catalogue: every template's values, pictures, callbacks and spawn links,
// and the random start delay that each copied shooter draws.
#include "tests/game_testkit.h"

#include "engine/Random.h"

#include <string.h>

// Checks the entity templates that GameEnts_Template hands out by name against a table of expected
// values, then checks the public ent_ globals against the same lookup, and last replays the random
// generator to prove what copying a shooter draws. The table holds addresses and names instead of
// loaded values, so pictures and spawn links are looked up only while a test runs. The tests read
// the shared templates and do not write to them directly, and the copies made in the last test are
// destroyed there. Registering the environment in a static initialiser puts it in place before the
// tests start, and GoogleTest owns the object from then on.
static ::testing::Environment* const env =
    ::testing::AddGlobalTestEnvironment(new testkit::Environment);

namespace {

// These signatures have to match the callback fields of Entity, because the tests compare the
// function pointers directly. CopyFn serves both oncopy and ondelete.
typedef void (*CopyFn)(Entity*);
typedef void (*ProcFn)(Entity*, int);
typedef int (*CollFn)(Entity*, Entity*, float, float*);
typedef void (*OverFn)(Entity*, Entity*);

// A marker, not an expected value: it lies outside 0 to 29 and differs from the fixed values 0, 60
// and 120 in the table, so it cannot be mistaken for a real A.
constexpr int kRandomA = -1000;  // A is drawn when the template is copied

// One expected template. Fields are filled by position, so a new field needs a value at the same
// place in every row.
struct Row {
  const char* name;
  int type, flags, zorder;
  float radius, mass, fric_static, velx, vely;
  float light[4];
  // The address of the global is kept, not its value, so the picture is read when the test runs
  // and not when the table is set up. Each row sets exactly one of img and anim.
  DrawImg* img;  // the still image shown, or null
  Anim* anim;    // the strip shown, or null
  CopyFn oncopy;
  CopyFn ondelete;
  ProcFn proc;
  CollFn collision;
  OverFn overlap;
  // Either an exact value or kRandomA. The rows with timeoutent_proc are the ones with a positive
  // number: 120 for the arrows, 60 for the fire.
  int A;
  // Name of the template this one spawns, or null. It is a name because the template's address is
  // only looked up during the test.
  const char* child;
};

// clang-format off
const Row kRows[] = {
    {"player", Ent_Player, 7, 1, 16, 70, 0.5f, 0, 0, {0.4f, 0.4f, 0.4f, 96}, &img_player_down, nullptr,
     nullptr, nullptr, player_proc, player_collision, nullptr, 0, nullptr},
    {"barrel", Ent_Barrel, 3, 1, 16, 100, 0.5f, 0, 0, {0, 0, 0, 1}, &img_barrel, nullptr,
     nullptr, nullptr, barrel_proc, nullptr, nullptr, 0, nullptr},
    {"column", Ent_Column, 1, 1, 12, -1, 0, 0, 0, {0, 0, 0, 1}, &img_column, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
    {"column_faded", Ent_Column, 1, 1, 12, -1, 0, 0, 0, {0, 0, 0, 1}, &img_column_faded, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
    {"rock", Ent_Column, 1, 1, 12, -1, 0, 0, 0, {0, 0, 0, 1}, &img_rock, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
    {"lamp", Ent_Column, 5, 1, 12, -1, 0, 0, 0, {0.4f, 0.4f, 0.4f, 160}, &img_lamp, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
    {"floor", Ent_Floor, 0, -1, 1, -1, 0, 0, 0, {0, 0, 0, 1}, &img_floor, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
    {"floor_left", Ent_Floor, 0, -1, 1, -1, 0, 0, 0, {0, 0, 0, 1}, &img_floor_left, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
    {"floor_right", Ent_Floor, 0, -1, 1, -1, 0, 0, 0, {0, 0, 0, 1}, &img_floor_right, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
    {"floor_center", Ent_Floor, 0, -1, 1, -1, 0, 0, 0, {0, 0, 0, 1}, &img_floor_center, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
    {"hole_spiked", Ent_Hole_Spiked, 2, -1, 18, -1, 0, 0, 0, {0, 0, 0, 1}, &img_hole_spiked, nullptr,
     nullptr, nullptr, nullptr, nullptr, hole_spiked_overlap, 0, nullptr},
    {"hole_filled", Ent_Hole_Filled, 0, -1, 1, -1, 0, 0, 0, {0, 0, 0, 1}, &img_barrel2, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
    {"hole_lava", Ent_Hole_Lava, 6, -1, 18, -1, 0, 0, 0, {1, 0, 0, 128}, nullptr, &anim_hole_lava,
     nullptr, nullptr, nullptr, nullptr, hole_lava_overlap, 0, nullptr},
    {"arrow_up", Ent_Arrow, 5, 1, 4, 0.1f, 0, 0, -4, {0.2f, 0.2f, 0.2f, 64}, &img_arrow_up, nullptr,
     nullptr, nullptr, timeoutent_proc, arrow_collision, nullptr, 120, nullptr},
    {"arrow_down", Ent_Arrow, 5, 1, 4, 0.1f, 0, 0, 4, {0.2f, 0.2f, 0.2f, 64}, &img_arrow_down, nullptr,
     nullptr, nullptr, timeoutent_proc, arrow_collision, nullptr, 120, nullptr},
    {"arrow_left", Ent_Arrow, 5, 1, 4, 0.1f, 0, -4, 0, {0.2f, 0.2f, 0.2f, 64}, &img_arrow_left, nullptr,
     nullptr, nullptr, timeoutent_proc, arrow_collision, nullptr, 120, nullptr},
    {"arrow_right", Ent_Arrow, 5, 1, 4, 0.1f, 0, 4, 0, {0.2f, 0.2f, 0.2f, 64}, &img_arrow_right, nullptr,
     nullptr, nullptr, timeoutent_proc, arrow_collision, nullptr, 120, nullptr},
    // Made from the base, so only its three copies drew a delay.
    {"arrowshooter_up", Ent_ArrowShooter, 1, 1, 15, -1, 0, 0, 0, {0, 0, 0, 1}, &img_arrowshooter_up, nullptr,
     arrowshooter_oncopy, nullptr, arrowshooter_proc, nullptr, nullptr, 0, "arrow_up"},
    {"arrowshooter_down", Ent_ArrowShooter, 1, 1, 15, -1, 0, 0, 0, {0, 0, 0, 1}, &img_arrowshooter_down, nullptr,
     arrowshooter_oncopy, nullptr, arrowshooter_proc, nullptr, nullptr, kRandomA, "arrow_down"},
    {"arrowshooter_left", Ent_ArrowShooter, 1, 1, 15, -1, 0, 0, 0, {0, 0, 0, 1}, &img_arrowshooter_left, nullptr,
     arrowshooter_oncopy, nullptr, arrowshooter_proc, nullptr, nullptr, kRandomA, "arrow_left"},
    {"arrowshooter_right", Ent_ArrowShooter, 1, 1, 15, -1, 0, 0, 0, {0, 0, 0, 1}, &img_arrowshooter_right, nullptr,
     arrowshooter_oncopy, nullptr, arrowshooter_proc, nullptr, nullptr, kRandomA, "arrow_right"},
    {"savepoint", Ent_SavePoint, 6, 0, 20, -1, 0, 0, 0, {0, 0, 0.5f, 64}, &img_savepoint, nullptr,
     nullptr, savepoint_ondelete, nullptr, nullptr, savepoint_overlap, 0, nullptr},
    {"exitpoint", Ent_ExitPoint, 6, 1, 20, -1, 0, 0, 0, {0.5f, 0.5f, 0.5f, 160}, nullptr, &anim_exitpoint,
     nullptr, nullptr, nullptr, nullptr, exitpoint_overlap, 0, nullptr},
    // The exit point's body and light, with its own still picture and trigger.
    {"endpoint", Ent_ExitPoint, 6, 1, 20, -1, 0, 0, 0, {0.5f, 0.5f, 0.5f, 160}, &img_endpoint, nullptr,
     nullptr, nullptr, nullptr, nullptr, endpoint_overlap, 0, nullptr},
    {"fire", Ent_Effect, 4, 1, 1, -1, 0, 0, 0, {1, 0, 0, 96}, nullptr, &anim_fire,
     nullptr, nullptr, timeoutent_proc, nullptr, nullptr, 60, nullptr},
    {"player_broken", Ent_Effect, 0, 1, 1, -1, 0, 0, 0, {0, 0, 0, 1}, &img_player_broken, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr},
};
// clang-format on

TEST(Catalogue, EveryTemplateHasItsValues) {
  // Ties the table to the catalogue's size, 26 rows at present: a template counted in
  // kNumTemplates but given no row fails here instead of going unchecked.
  ASSERT_EQ(sizeof(kRows) / sizeof(kRows[0]), (size_t)testkit::kNumTemplates);
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    Entity* e = GameEnts_Template(r.name);
    // Stops the whole test on an unknown name, since the lines below read through e.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, r.type);
    EXPECT_EQ(e->flags, r.flags);
    EXPECT_EQ(e->zorder, r.zorder);
    // The floats are compared exactly. That holds while a template stores the same literal as its
    // row, such as 0.1f for an arrow's mass; a value reached by arithmetic could differ in its
    // last bit.
    EXPECT_EQ(e->radius, r.radius);
    EXPECT_EQ(e->mass, r.mass);
    EXPECT_EQ(e->fric_static, r.fric_static);
    EXPECT_EQ(e->vel[0], r.velx);
    EXPECT_EQ(e->vel[1], r.vely);
    for (int k = 0; k < 4; k++) EXPECT_EQ(e->light[k], r.light[k]) << "light " << k;
    // Both halves are checked, so the unused one must be null: endpoint, which shares the exit
    // point's body, may not keep its strip beside the still picture.
    EXPECT_EQ(e->anim.img, r.img ? *r.img : nullptr);
    EXPECT_EQ(e->anim.anim, r.anim ? *r.anim : nullptr);
    EXPECT_EQ(e->anim.time_ms, 0);
    EXPECT_EQ(e->oncopy, r.oncopy);
    EXPECT_EQ(e->ondelete, r.ondelete);
    EXPECT_EQ(e->proc, r.proc);
    // Has no column in Row because it is null for every template; one that sets it would need a
    // new field.
    EXPECT_EQ(e->postproc, nullptr);
    EXPECT_EQ(e->collision, r.collision);
    EXPECT_EQ(e->overlap, r.overlap);
    // A drawn delay can only be held to its range, 0 to 29. The exact sequence is checked in
    // EveryShooterCopyDrawsItsOwnDelay.
    if (r.A == kRandomA) {
      EXPECT_GE(e->A, 0);
      EXPECT_LT(e->A, 30);
    } else {
      EXPECT_EQ(e->A, r.A);
    }
    // Compares addresses, so child must be the catalogue's own template and not an equal copy of
    // it.
    EXPECT_EQ(e->child, r.child ? GameEnts_Template(r.child) : nullptr);
    // What no template changes from the base.
    EXPECT_EQ(e->pos[0], 0.0f);
    EXPECT_EQ(e->pos[1], 0.0f);
    EXPECT_EQ(e->elast, 0.0f);
    EXPECT_EQ(e->fric_dynamic, 0.0f);
    for (int k = 0; k < 4; k++) EXPECT_EQ(e->color[k], 1.0f) << "color " << k;
  }
}

// Looks up each global by its name, then gathers the pointers to show that no two names share a
// template.
TEST(Catalogue, PublicGlobalsAreTheNamedTemplates) {
  // clang-format off
  struct { const char* name; Entity* ent; } pub[] = {
      {"player", ent_player}, {"barrel", ent_barrel}, {"column", ent_column},
      {"column_faded", ent_column_faded}, {"rock", ent_rock}, {"lamp", ent_lamp},
      {"floor", ent_floor}, {"floor_right", ent_floor_right}, {"floor_left", ent_floor_left},
      {"floor_center", ent_floor_center}, {"hole_spiked", ent_hole_spiked},
      {"hole_filled", ent_hole_filled}, {"hole_lava", ent_hole_lava},
      {"arrowshooter_up", ent_arrowshooter_up}, {"arrowshooter_down", ent_arrowshooter_down},
      {"arrowshooter_left", ent_arrowshooter_left}, {"arrowshooter_right", ent_arrowshooter_right},
      {"arrow_up", ent_arrow_up}, {"arrow_down", ent_arrow_down}, {"arrow_left", ent_arrow_left},
      {"arrow_right", ent_arrow_right}, {"exitpoint", ent_exitpoint}, {"endpoint", ent_endpoint},
      {"savepoint", ent_savepoint}};
  // clang-format on
  std::vector<Entity*> seen;
  for (auto& p : pub) {
    EXPECT_EQ(GameEnts_Template(p.name), p.ent) << p.name;
    seen.push_back(p.ent);
  }
  // These two are not in the list of globals above, so they are added by name; that brings seen to
  // all 26 templates.
  seen.push_back(GameEnts_Template("fire"));
  seen.push_back(GameEnts_Template("player_broken"));
  for (size_t a = 0; a < seen.size(); a++) {
    EXPECT_NE(seen[a], nullptr);
    // Starting b at a + 1 compares each pair once, 325 pairs for 26 templates.
    for (size_t b = a + 1; b < seen.size(); b++) EXPECT_NE(seen[a], seen[b]) << a << " " << b;
  }
  // Names that must find nothing: the base, a name with the ent_ prefix of its global, and a null
  // pointer.
  EXPECT_EQ(GameEnts_Template("base"), nullptr);
  EXPECT_EQ(GameEnts_Template("ent_player"), nullptr);
  EXPECT_EQ(GameEnts_Template(nullptr), nullptr);
}

// Every copy of any shooter template draws Random_Next() % 30 for itself, the three
// shooters made from the first one included.
TEST(Catalogue, EveryShooterCopyDrawsItsOwnDelay) {
  Entity* shooters[] = {ent_arrowshooter_up, ent_arrowshooter_down, ent_arrowshooter_left,
                        ent_arrowshooter_right};
  // The first pass records what the generator gives for this seed; seeding again below lets the
  // copies draw the same numbers.
  Random_Seed(12345);
  std::vector<int> expected;
  for (int k = 0; k < 200; k++) expected.push_back(Random_Next() % 30);

  Random_Seed(12345);
  std::vector<int> drawn;
  // Both start just outside the range, so the first delay replaces them.
  int lo = 30, hi = -1;
  for (int k = 0; k < 200; k++) {
    // k % 4 takes the shooters in turn, 50 copies of each, so a template that skipped its draw
    // would shift the sequence for those after it.
    Entity* e = Entity_Copy(shooters[k % 4]);
    drawn.push_back(e->A);
    lo = std::min(lo, e->A);
    hi = std::max(hi, e->A);
    EXPECT_EQ(e->child, shooters[k % 4]->child);
    Entity_Destroy(e);
  }
  // Equal only if each copy takes exactly one number, in order, and neither copying nor destroying
  // takes another.
  EXPECT_EQ(drawn, expected);
  // Reaching both ends depends on the seed and the count: 200 even draws miss a given value about
  // once in 900 runs, so changing either may need a new look here.
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 29);
}

}  // namespace
