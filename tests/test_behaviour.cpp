// Behaviours in small worlds built here and stepped with GameLib_ProcLoop:
// pits, lava, arrows and shooters, effects running out, save points, exits,
// the player's debug key, push, camera and facing pictures, the barrel's scrape.
#include "tests/game_testkit.h"

#include <math.h>

using testkit::CountType;
using testkit::HeardAt;
using testkit::Hold;
using testkit::Mix;
using testkit::OfType;
using testkit::Place;
using testkit::Silence;
using testkit::Steps;
using testkit::World;

// Checks the rules of the game world by building a few entities, stepping them and comparing
// positions, global state and mixed sound with exact expectations. The environment registered here
// is owned by GoogleTest, which sets it up before the first test runs. The Behaviour fixture then
// resets the world and drains the mixer for each test, and table-driven tests reset the world
// again between rows. World state is read as name@x,y strings, while sound is compared sample by
// sample with what one sound at one place gives. A sound left over from an earlier check would
// therefore spoil the next one.
static ::testing::Environment* const env =
    ::testing::AddGlobalTestEnvironment(new testkit::Environment);

namespace {

typedef std::vector<std::string> Names;

// Tests that loop over cases call ResetWorld themselves, because SetUp runs once per test and not
// once per row.
class Behaviour : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::TagTemplates();
    testkit::ResetWorld();
    testkit::Drain();
  }
};

Entity* Fire() {
  return GameEnts_Template("fire");
}

TEST_F(Behaviour, BarrelPushedIntoSpikedPitFillsIt) {
  Place(ent_hole_spiked, 300, 240);
  Entity* barrel = Place(ent_barrel, 276, 240);
  vec2_set(barrel->vel, 3, 0);
  // Friction 0.5 a step: 276, 279, 281.5, 283.5, where the centre is in the pit's square.
  Steps(3);
  EXPECT_EQ(World(), (Names{"hole_spiked@300,240", "barrel@283.5,240"}));
  EXPECT_EQ(Mix(), Silence());

  // The third step leaves the barrel 16.5 px from the pit's centre and the pit still open; the
  // fourth step finds it there and fills the pit.
  Steps(1);
  EXPECT_EQ(World(), (Names{"hole_filled@300,240"}));
  // Kept in a variable so that one mix is compared with both places. The barrel's 283.5 becomes
  // 283, since sounds take whole pixels.
  std::vector<short> heard = Mix();
  EXPECT_EQ(heard, HeardAt(snd_fillhole, 283, 240)) << "the fill sound comes from the barrel";
  EXPECT_NE(heard, HeardAt(snd_fillhole, 300, 240)) << "not from the pit";
}

// Both barrels start 10 px from the pit's centre, so either could fill it. The one placed first is
// used up, and the pit, now filled, must not take the second in the same step.
TEST_F(Behaviour, SecondBarrelInTheSamePassIsLeftAlone) {
  Place(ent_hole_spiked, 300, 240);
  Place(ent_barrel, 290, 240);
  Place(ent_barrel, 310, 240);
  Steps(1);
  EXPECT_EQ(World(), (Names{"hole_filled@300,240", "barrel@310,240"}));
  EXPECT_TRUE(testkit::HeardOnly(snd_fillhole, 290, 240)) << "one fill, one sound";
}

// The player stands 5 px off the hazard's centre, which shows that the remains appear at the
// player's position (305) and not at the hazard's (300). The hazard itself stays.
TEST_F(Behaviour, PlayerFallsIntoPitOrBurnsInLava) {
  struct Case {
    const char* what;
    Entity* hazard;
    Names after;
    // clang-format off
  } cases[] = {
      {"pit", ent_hole_spiked, {"hole_spiked@300,240", "player_broken@305,240"}},
      {"lava", ent_hole_lava, {"hole_lava@300,240", "fire@305,240"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::ResetWorld();
    Place(c.hazard, 300, 240);
    Place(ent_player, 305, 240);
    Steps(1);
    EXPECT_EQ(game_level_reset, GameLevelReset_Died);
    EXPECT_EQ(World(), c.after);
    EXPECT_TRUE(testkit::HeardOnly(snd_burn, 305, 240));
  }
}

TEST_F(Behaviour, BarrelBurnsInLavaWhichStaysDeadly) {
  Place(ent_hole_lava, 300, 240);
  Place(ent_barrel, 310, 240);
  Steps(1);
  EXPECT_EQ(World(), (Names{"hole_lava@300,240", "fire@310,240"}));
  // Losing a barrel does not end the level; only the player's death sets GameLevelReset_Died.
  EXPECT_EQ(game_level_reset, GameLevelReset_Playing);
  EXPECT_TRUE(testkit::HeardOnly(snd_burn, 310, 240));

  // Unlike a pit, which one barrel fills, the lava is unchanged, so a player placed 5 px from its
  // centre still dies.
  Place(ent_player, 295, 240);
  Steps(1);
  EXPECT_EQ(game_level_reset, GameLevelReset_Died);
  EXPECT_EQ(CountType(Ent_Player), 0);
}

TEST_F(Behaviour, ArrowKillsThePlayer) {
  Place(ent_player, 300, 240);
  Entity* arrow = Place(ent_arrow_left, 340, 240);
  float at = 0;
  // The count is tested before arrow is read, so the pointer is not used once the arrow is gone.
  // After the loop, at holds the x where the arrow began its last step. The limit of 10 ends the
  // loop if the arrow never hits.
  for (int k = 0; k < 10 && CountType(Ent_Arrow) == 1; k++) {
    at = arrow->pos[0];
    Steps(1);
  }
  EXPECT_EQ(game_level_reset, GameLevelReset_Died);
  EXPECT_EQ(CountType(Ent_Player), 0);
  EXPECT_EQ(CountType(Ent_Arrow), 0);
  // At 4 px a step the arrow goes 340, 336, 332, 328, 324, so it must come within 24 px of the
  // player before it may kill.
  EXPECT_LE(at, 324.0f) << "no contact before the radii touch";
  std::vector<Entity*> broken = OfType(Ent_Effect);
  ASSERT_FALSE(broken.empty());
  // The number of effects is left open, but each one must lie where the player stood.
  for (Entity* b : broken) EXPECT_EQ(testkit::Describe(b), "player_broken@300,240");
}

// The arrow must vanish while the target keeps zero velocity and its exact place, even the barrel,
// which can be pushed by other things.
TEST_F(Behaviour, ArrowBreaksOnObstaclesWithoutPushing) {
  struct Case {
    const char* what;
    Entity* target;
  } cases[] = {{"barrel", ent_barrel}, {"column", ent_column}, {"rock", ent_rock}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::ResetWorld();
    testkit::Drain();
    Entity* target = Place(c.target, 300, 240);
    Entity* arrow = Place(ent_arrow_right, 260, 240);
    float at = 0;
    for (int k = 0; k < 20 && CountType(Ent_Arrow) == 1; k++) {
      // Taken before the step, because the hit sound is expected at the x where the arrow began
      // the step in which it broke.
      at = arrow->pos[0];
      Steps(1);
    }
    EXPECT_EQ(CountType(Ent_Arrow), 0);
    EXPECT_EQ(target->vel[0], 0.0f);
    EXPECT_EQ(target->vel[1], 0.0f);
    EXPECT_EQ(testkit::Describe(target), std::string(c.what) + "@300,240");
    std::vector<short> heard = Mix();
    if (c.target != ent_barrel) {
      // A static body is never first in a pair, so the arrow meets it once.
      EXPECT_EQ(heard, HeardAt(snd_arrowhit, (int)at, 240));
    } else {
      // A barrel can move, so it may also come first in a pair and the arrow may meet it more than
      // once. The exact mix is therefore not fixed, only that something is heard.
      EXPECT_NE(heard, Silence());
    }
  }
}

TEST_F(Behaviour, ArrowLeavesItsShooterAndCrossesOtherArrows) {
  Entity* shooter = Place(ent_arrowshooter_right, 300, 240);
  // With A at 0 the shooter fires on the very first step.
  shooter->A = 0;
  Entity* other = Place(ent_arrow_left, 340, 240);
  Steps(1);
  ASSERT_EQ(CountType(Ent_Arrow), 2) << "fired on the first step, from inside the shooter";
  Steps(10);
  EXPECT_EQ(CountType(Ent_Arrow), 2);
  // Eleven steps of 4 px take the arrow from 340 to 296, past the new arrow coming the other way
  // and over the shooter's centre at 300, without either arrow breaking.
  EXPECT_EQ(other->pos[0], 340.0f - 4 * 11);
  EXPECT_EQ(CountType(Ent_ArrowShooter), 1);
}

// A is the delay before the first shot. With A at 29 the shots fall on steps 30, 91 and 152; the
// next would be 213, beyond the 200 steps run.
TEST_F(Behaviour, ShooterFiresOnStepAPlusOneThenEvery61) {
  for (int delay : {0, 3, 29}) {
    SCOPED_TRACE(delay);
    testkit::ResetWorld();
    testkit::Drain();
    Entity* shooter = Place(ent_arrowshooter_up, 300, 240);
    shooter->A = delay;
    std::vector<int> shots;
    for (int step = 1; step <= 200; step++) {
      Steps(1);
      // A fresh arrow has run its first step already: 120 -> 119.
      for (Entity* a : OfType(Ent_Arrow)) {
        // An arrow's A counts down by one a step, so it reads 119 after just one step of its life.
        // That counts each shot once, though older arrows are still flying.
        if (a->A == 119) shots.push_back(step);
      }
      if (step == delay + 1) {
        EXPECT_TRUE(testkit::HeardOnly(snd_shootarrow, 300, 240));
      } else {
        // The mixer is emptied on the other steps too, so that the first shot is checked against
        // silence.
        testkit::Drain();
      }
    }
    std::vector<int> expected;
    for (int s = delay + 1; s <= 200; s += 61) expected.push_back(s);
    EXPECT_EQ(shots, expected);
    // The shooter points up, so its arrows must keep the shooter's x.
    for (Entity* a : OfType(Ent_Arrow)) EXPECT_EQ(a->pos[0], 300.0f);
  }
}

// lives is one more than the timer's start: an arrow's 120 reaches 0 after 120 steps, with the
// arrow still there, and step 121 removes it.
TEST_F(Behaviour, ArrowsAndFireTimeOut) {
  struct Case {
    const char* what;
    Entity* templ;
    int lives;
  } cases[] = {{"arrow", ent_arrow_down, 121}, {"fire", Fire(), 61}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::ResetWorld();
    Place(c.templ, 300, 240);
    Steps(c.lives - 1);
    EXPECT_EQ(testkit::World().size(), 1u);
    Steps(1);
    EXPECT_TRUE(testkit::World().empty());
  }
}

// Pictures of the save point come from handles set at start; give them values.
class SavePoints : public Behaviour {
 protected:
  void SetUp() override {
    Behaviour::SetUp();
    // The addresses of two bytes in the fixture serve as distinct handles. The tests only compare
    // them, so no picture has to be loaded.
    anim_savepoint_active = (Anim)&active_;
    img_savepoint = (DrawImg)&rest_;
    // The template is given the picture as well, because the save points placed later are made
    // from it.
    AnimPlay_SetImg(&ent_savepoint->anim, img_savepoint);
  }
  void TearDown() override {
    // The handles point into this fixture object, which GoogleTest destroys after each test, so
    // they are cleared first.
    anim_savepoint_active = nullptr;
    img_savepoint = nullptr;
  }
  // An active save point differs from one at rest in both its animation and its light: light[3] is
  // 128 instead of 64.
  bool Active(Entity* sp) {
    return sp->anim.anim == anim_savepoint_active && sp->light[3] == 128.0f && sp->light[2] == 0.5f;
  }
  bool AtRest(Entity* sp) {
    return sp->anim.anim == nullptr && sp->anim.img == img_savepoint && sp->light[3] == 64.0f;
  }
  char active_ = 0, rest_ = 0;
};

TEST_F(SavePoints, NumberChangesWithOneSound) {
  Entity* sp = Place(ent_savepoint, 300, 240);
  sp->A = 3;
  Place(ent_player, 300, 240);
  Steps(1);
  EXPECT_EQ(game_level_point, 3);
  EXPECT_TRUE(Active(sp));
  EXPECT_TRUE(testkit::HeardOnly(snd_savepoint, 300, 240));
  for (int k = 0; k < 5; k++) {
    Steps(1);
    EXPECT_EQ(Mix(), Silence()) << "standing on it changes nothing more";
  }
}

// The level point is already 1 after the reset, so touching save point 1 lights it but changes no
// number, and the sound goes with the change of number.
TEST_F(SavePoints, SameNumberActivatesSilently) {
  Entity* sp = Place(ent_savepoint, 300, 240);
  sp->A = 1;
  Place(ent_player, 300, 240);
  Steps(1);
  EXPECT_EQ(game_level_point, 1);
  EXPECT_TRUE(Active(sp));
  EXPECT_EQ(Mix(), Silence());
}

TEST_F(SavePoints, OnlyOneIsActive) {
  Entity* one = Place(ent_savepoint, 200, 240);
  one->A = 1;
  Entity* two = Place(ent_savepoint, 400, 240);
  two->A = 2;
  Place(ent_barrel, 400, 240);
  Entity* player = Place(ent_player, 200, 240);
  Steps(1);
  EXPECT_TRUE(Active(one));
  EXPECT_TRUE(AtRest(two)) << "a barrel on a save point does nothing";
  EXPECT_EQ(game_level_point, 1);

  // The player stands 10 px below the centre, so the sound expected at 400,240 is shown to come
  // from the save point and not from the player.
  vec2_set(player->pos, 400, 250);
  Steps(1);
  EXPECT_TRUE(AtRest(one));
  EXPECT_TRUE(Active(two));
  EXPECT_EQ(game_level_point, 2);
  EXPECT_TRUE(testkit::HeardOnly(snd_savepoint, 400, 240));

  // Going back from 2 to 1 must work too: the last save point touched counts, not the highest
  // number.
  vec2_set(player->pos, 200, 240);
  Steps(1);
  EXPECT_TRUE(Active(one));
  EXPECT_TRUE(AtRest(two));
  EXPECT_EQ(game_level_point, 1);
}

// The active save point is forgotten when its entity is destroyed, so a new
// one built in the recycled record still lights up.
TEST_F(SavePoints, RebuildForgetsTheActiveOne) {
  Place(ent_player, 300, 240);
  Place(ent_savepoint, 300, 240)->A = 1;
  Steps(1);
  // This destroys the save point while it is the active one. If it were still remembered, a new
  // one in the same record would pass for already active and stay unlit.
  GameLib_DelEnts();
  Entity* sp = Place(ent_savepoint, 100, 100);
  sp->A = 1;
  Entity* player = Place(ent_player, 100, 100);
  Steps(1);
  EXPECT_TRUE(Active(sp));
  // The save point also acts on the player's own light, whose light[3] is 160 otherwise, as the
  // debug key test shows.
  EXPECT_EQ(player->light[3], 96.0f);
}

TEST_F(Behaviour, ExitAndEndPoint) {
  struct Case {
    const char* what;
    Entity* point;
    // Expected values after the touch, starting from level 2 and save point 4. The exit moves on
    // to level 3 and back to save point 1; the end point leaves both numbers alone.
    int reset, level, save;
  } cases[] = {{"exit", ent_exitpoint, GameLevelReset_LevelComplete, 3, 1},
               {"end", ent_endpoint, GameLevelReset_GameFinished, 2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::ResetWorld();
    game_level = 2;
    game_level_point = 4;
    Place(c.point, 300, 240);
    Place(ent_barrel, 300, 240);
    Steps(1);
    EXPECT_EQ(game_level_reset, GameLevelReset_Playing) << "only the player counts";
    EXPECT_EQ(Mix(), Silence());

    Place(ent_player, 310, 250);
    Steps(1);
    EXPECT_EQ(game_level_reset, c.reset);
    EXPECT_EQ(game_level, c.level);
    EXPECT_EQ(game_level_point, c.save);
    EXPECT_EQ(CountType(Ent_Player), 0);
    EXPECT_TRUE(testkit::HeardOnly(snd_exitpoint, 300, 240));
  }
}

TEST_F(Behaviour, DebugKeyTogglesWalkingThroughEverything) {
  Entity* player = Place(ent_player, 100, 240);
  Hold({InputKey_Jump});
  Steps(1);
  // The low three flag bits are all set on a normal player; the debug toggle leaves only
  // EntityFlag_Light.
  EXPECT_EQ(player->flags & 7, 7) << "no toggle outside debug mode";

  gamelib_debug = 1;
  // The key was held until now, so it is released for one step to make the next hold count as a
  // new press.
  Hold({});
  Steps(1);
  Hold({InputKey_Jump});
  Steps(1);
  EXPECT_EQ(player->flags & 7, EntityFlag_Light);
  EXPECT_EQ(player->light[0], 0.7f);
  EXPECT_EQ(player->light[3], 640.0f);
  Steps(3);
  EXPECT_EQ(player->flags & 7, EntityFlag_Light) << "held, not pressed again";

  Place(ent_hole_spiked, 300, 240);
  vec2_set(player->pos, 300, 240);
  Place(ent_arrow_left, 340, 240);
  // In 15 steps the arrow covers 60 px, from 340 to 280, so it passes right over the player at
  // 300, who is standing in the pit all the while.
  Steps(15);
  EXPECT_EQ(game_level_reset, GameLevelReset_Playing) << "pits and arrows ignore it";
  EXPECT_EQ(CountType(Ent_Player), 1);
  EXPECT_EQ(CountType(Ent_Arrow), 1);

  // The player leaves the pit before the toggle is undone; back to normal inside it, the player
  // would fall in and die.
  vec2_set(player->pos, 100, 240);
  Hold({});
  Steps(1);
  Hold({InputKey_Jump});
  Steps(1);
  EXPECT_EQ(player->flags & 7, 7);
  const float back[4] = {0.4f, 0.4f, 0.4f, 160.0f};
  for (int k = 0; k < 4; k++) EXPECT_EQ(player->light[k], back[k]);
}

TEST_F(Behaviour, PlayerPushesBarrelOnlyNearlyHeadOn) {
  // s makes (c, s) a unit vector whose angle to a push along x has a cosine of exactly 0.9. The
  // limit itself does not count as head-on.
  const float c = 0.9f, s = sqrtf(1 - 0.81f);
  struct Case {
    const char* what;
    Entity* other;
    float vx, vy, nx, ny;
    int result;
    // clang-format off
  } cases[] = {
      {"head-on", ent_barrel, 3, 0, 1, 0, 2},
      {"just inside", ent_barrel, 3, 0, 0.91f, sqrtf(1 - 0.91f * 0.91f), 2},
      {"cosine exactly 0.9", ent_barrel, 3, 0, c, s, 1},
      {"glancing", ent_barrel, 3, 0, 0.5f, 0.8660254f, 1},
      {"not a barrel", ent_column, 3, 0, 1, 0, 1},
      {"standing still", ent_barrel, 0, 0, 1, 0, 1},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // player_collision is called directly on two copies, with no world step, so the test destroys
    // both itself.
    Entity* player = Entity_Copy(ent_player);
    Entity* other = Entity_Copy(k.other);
    vec2_set(player->vel, k.vx, k.vy);
    float n[2] = {k.nx, k.ny};
    EXPECT_EQ(player_collision(player, other, 0.5f, n), k.result);
    if (k.result == 2) {
      // Pushed along the player's path (x), not the normal: 3 * 70 / 170 each.
      EXPECT_NEAR(other->vel[0], 3.0f * 70 / 170, 1e-5);
      // In the 0.91 row the normal has a y part of about 0.41, so a push along the normal would
      // show up here.
      EXPECT_EQ(other->vel[1], 0.0f);
      EXPECT_NEAR(player->vel[0], 3.0f * 70 / 170, 1e-5);
    } else {
      EXPECT_EQ(other->vel[0], 0.0f);
      // A result of 1 leaves the velocities as they were: the barrel is not set moving and the
      // player is not slowed.
      EXPECT_EQ(player->vel[0], k.vx);
    }
    Entity_Destroy(player);
    Entity_Destroy(other);
  }
}

// Each step moves the camera by a tenth of the player's distance from the view's centre, cut
// towards zero: 25 gives 2, 99 gives 9 and -319 gives -31. Anything under 10 px gives 0, which is
// the dead zone.
TEST_F(Behaviour, CameraFollowsATenthOfTheWayWithADeadZone) {
  struct Case {
    float dx, dy;
    int mx, my;
    // clang-format off
  } cases[] = {
      {0, 0, 0, 0},        {9.9f, -9.9f, 0, 0}, {10, -10, 1, -1},
      {25, 99, 2, 9},      {-25, 100.5f, -2, 10}, {-319, 0, -31, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    testkit::ResetWorld();
    int start[2] = {1000, -500};
    GameLib_SetPos(start);
    Place(ent_player, 1000 + 320 + c.dx, -500 + 240 + c.dy);
    Steps(1);
    int pos[2];
    GameLib_GetPos(pos);
    EXPECT_EQ(pos[0], 1000 + c.mx);
    EXPECT_EQ(pos[1], -500 + c.my);
  }

  testkit::ResetWorld();
  Entity* player = Place(ent_player, 900, 700);
  // The gap starts at 580 px across and 460 down. Near the end the camera moves 1 px a step, from
  // 10 to 9, and then stops, hence the bounds of 9 and 10 below.
  Steps(200);
  int pos[2];
  GameLib_GetPos(pos);
  EXPECT_LT(fabsf(player->pos[0] - (pos[0] + 320)), 10.0f);
  EXPECT_LT(fabsf(player->pos[1] - (pos[1] + 240)), 10.0f);
  EXPECT_GE(fabsf(player->pos[0] - (pos[0] + 320)), 9.0f)
      << "it stops at the edge of the dead zone";

  // Without a player the camera must stay where it was put.
  GameLib_DelEntity(player);
  int still[2] = {7, 8};
  GameLib_SetPos(still);
  Steps(5);
  GameLib_GetPos(pos);
  EXPECT_EQ(pos[0], 7);
  EXPECT_EQ(pos[1], 8);
}

TEST_F(Behaviour, FacingPicturesFollowTheDirection) {
  char up = 0, down = 0, left = 0, right = 0;
  // Addresses of locals stand in for the four pictures and are only compared; the handles are
  // cleared at the end of the test, before the locals go away.
  img_player_up = (DrawImg)&up;
  img_player_down = (DrawImg)&down;
  img_player_left = (DrawImg)&left;
  img_player_right = (DrawImg)&right;
  struct Case {
    // When two keys are held, the up or down picture wins over left or right. The 0.7071 is 1 over
    // the square root of 2, so a diagonal step is no longer than a straight one.
    std::initializer_list<InputKey> keys;
    DrawImg shown;
    float dx, dy;
    // clang-format off
  } cases[] = {
      // From rest one step adds the unit direction (the limit is 3).
      {{InputKey_Up}, &up, 0, -1},
      {{InputKey_Down}, &down, 0, 1},
      {{InputKey_Left}, &left, -1, 0},
      {{InputKey_Right}, &right, 1, 0},
      {{InputKey_Up, InputKey_Right}, &up, 0.70710677f, -0.70710677f},
      {{InputKey_Down, InputKey_Left}, &down, -0.70710677f, 0.70710677f},
      {{InputKey_Down, InputKey_Right}, &down, 0.70710677f, 0.70710677f},
      {{InputKey_Up, InputKey_Left}, &up, -0.70710677f, -0.70710677f},
  };
  // clang-format on
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    testkit::ResetWorld();
    Entity* player = Place(ent_player, 300, 240);
    Hold(c.keys);
    Steps(1);
    EXPECT_EQ(player->anim.img, c.shown);
    EXPECT_NEAR(player->pos[0], 300 + c.dx, 1e-4);
    EXPECT_NEAR(player->pos[1], 240 + c.dy, 1e-4);
    Hold({});
    Steps(3);
    EXPECT_EQ(player->anim.img, c.shown) << "no direction keeps the picture";
  }
  img_player_up = img_player_down = img_player_left = img_player_right = nullptr;
}

// The gap must be more than 250 ms: after the scrape at 1000, 1250 is silent and 1251 is heard.
// The rows at 1400 and 2000 are late enough but silent, because the barrel is not sliding.
TEST_F(Behaviour, SlidingBarrelScrapesAtMostEvery250ms) {
  Entity* barrel = Place(ent_barrel, 300, 240);
  struct Step {
    long long ms;
    bool sliding;
    bool heard;
  } steps[] = {{1000, true, true},   {1016, true, false},  {1250, true, false}, {1251, true, true},
               {1400, false, false}, {2000, false, false}, {2001, true, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.ms);
    testkit::clock_us = s.ms * 1000 + 999;
    // Set anew for each row, since friction slows the barrel after every step.
    vec2_set(barrel->vel, s.sliding ? 1.0f : 0.0f, 0);
    // The scrape is expected where the barrel was before it moved in this step.
    float x = barrel->pos[0];
    Steps(1);
    std::vector<short> heard = Mix();
    if (s.heard) {
      EXPECT_EQ(heard, HeardAt(snd_drag, (int)x, 240));
    } else {
      EXPECT_EQ(heard, Silence());
    }
  }
}

// The clock's origin is arbitrary (often the machine's boot), so its count of
// milliseconds passes what 32 bits hold: the 250 ms spacing must hold across that.
TEST_F(Behaviour, BarrelScrapesWhateverTheClocksOrigin) {
  // Clocks that count milliseconds pass these values after about 24.9 and 49.7 days. The rows
  // around them lie 200 ms apart, which is silent, and then 300 ms from the first scrape, which is
  // heard.
  const long long k2e31 = 1LL << 31, k2e32 = 1LL << 32;
  struct Case {
    const char* what;
    std::vector<std::pair<long long, bool>> steps;  // clock in ms, heard
    // clang-format off
  } cases[] = {
      {"30 days up", {{30LL * 86400 * 1000, true}, {30LL * 86400 * 1000 + 16, false},
                      {30LL * 86400 * 1000 + 251, true}}},
      {"across 2^31 ms", {{k2e31 - 100, true}, {k2e31 + 100, false}, {k2e31 + 200, true}}},
      {"across 2^32 ms", {{k2e32 - 100, true}, {k2e32 + 100, false}, {k2e32 + 200, true}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The clock jumps back between the first two cases, from 30 days to about 24.9, and yet the
    // new barrel's first slide must be heard. An earlier barrel's scrape must not hold it back.
    testkit::ResetWorld();
    testkit::Drain();
    Entity* barrel = Place(ent_barrel, 300, 240);
    for (const auto& s : c.steps) {
      SCOPED_TRACE(s.first);
      testkit::clock_us = s.first * 1000;
      vec2_set(barrel->vel, 1.0f, 0);
      float x = barrel->pos[0];
      Steps(1);
      std::vector<short> heard = Mix();
      if (s.second) {
        EXPECT_EQ(heard, HeardAt(snd_drag, (int)x, 240));
      } else {
        EXPECT_EQ(heard, Silence());
      }
    }
  }
}

}  // namespace
