// An entity removed by a callback takes no further part in the pass it was
// removed in: one barrel fills one pit, an arrow hits once, a player dies once.
#include "tests/game_testkit.h"

using testkit::CountType;
using testkit::HeardOnly;
using testkit::Place;
using testkit::Steps;

static ::testing::Environment* const env =
    ::testing::AddGlobalTestEnvironment(new testkit::Environment);

namespace {

class RemovedInPass : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::TagTemplates();
    testkit::ResetWorld();
    testkit::Drain();
  }
};

TEST_F(RemovedInPass, OneBarrelOnTheEdgeOfTwoPitsFillsOne) {
  // The pits' squares (half-side 18) share the band x 282..286.
  Place(ent_hole_spiked, 268, 240);
  Place(ent_hole_spiked, 300, 240);
  Place(ent_barrel, 284, 240);
  Steps(1);
  EXPECT_EQ(CountType(Ent_Hole_Filled), 1);
  EXPECT_EQ(CountType(Ent_Hole_Spiked), 1);
  EXPECT_TRUE(HeardOnly(snd_fillhole, 284, 240)) << "one fill, one sound";
}

TEST_F(RemovedInPass, PlayerOverTwoPitsDiesOnce) {
  Place(ent_hole_spiked, 268, 240);
  Place(ent_hole_spiked, 300, 240);
  Place(ent_player, 284, 240);
  Steps(1);
  EXPECT_EQ(game_level_reset, GameLevelReset_Died);
  EXPECT_EQ(CountType(Ent_Player), 0);
  EXPECT_EQ(CountType(Ent_Effect), 1) << "one broken player";
  EXPECT_TRUE(HeardOnly(snd_burn, 284, 240));
}

TEST_F(RemovedInPass, ArrowHitsThePlayerOnce) {
  Place(ent_player, 300, 240);
  Place(ent_arrow_right, 276, 240);
  Steps(2);
  EXPECT_EQ(game_level_reset, GameLevelReset_Died);
  EXPECT_EQ(CountType(Ent_Arrow), 0);
  EXPECT_EQ(CountType(Ent_Effect), 1) << "one broken player";
}

}  // namespace
