// Walls hold: a player pressed into a wall, straight or diagonally, for a long
// time, stays inside the room it started in.
#include "tests/game_testkit.h"

using testkit::WriteLevel;

static ::testing::Environment* const env =
    ::testing::AddGlobalTestEnvironment(new testkit::Environment);

namespace {

Entity* ThePlayer() {
  std::vector<Entity*> p = testkit::OfType(Ent_Player);
  return p.size() == 1 ? p[0] : nullptr;
}

TEST(Walls, HoldingAnyDirectionNeverLeavesTheRoom) {
  // A 7 by 6 room of wall columns (radius 12) around floor cells x 1..5,
  // y 1..4. The player (radius 16) touches the columns' gaps at 39 pixels
  // from the outer edge at the closest, so its centre stays in 38..186 by 38..154.
  const char* room =
      "7 6\n"
      "# # # # # # # \n"
      "# . . . . . # \n"
      "# . . . . . # \n"
      "# . . S1. . # \n"
      "# . . . . . # \n"
      "# # # # # # # \n";
  // clang-format off
  const struct { const char* name; std::initializer_list<InputKey> keys; } dirs[] = {
      {"up", {InputKey_Up}},
      {"down", {InputKey_Down}},
      {"left", {InputKey_Left}},
      {"right", {InputKey_Right}},
      {"up-left", {InputKey_Up, InputKey_Left}},
      {"up-right", {InputKey_Up, InputKey_Right}},
      {"down-left", {InputKey_Down, InputKey_Left}},
      {"down-right", {InputKey_Down, InputKey_Right}},
  };
  // clang-format on
  for (const auto& d : dirs) {
    testkit::TagTemplates();
    testkit::ResetWorld();
    WriteLevel(0, room);
    ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
    testkit::Hold(d.keys);
    for (int step = 0; step < 1200; step++) {
      testkit::Steps(1);
      Entity* p = ThePlayer();
      ASSERT_NE(p, nullptr) << d.name;
      ASSERT_TRUE(p->pos[0] > 38 && p->pos[0] < 186 && p->pos[1] > 38 && p->pos[1] < 154)
          << "holding " << d.name << ", the player is at (" << p->pos[0] << ", " << p->pos[1]
          << ") after " << step + 1 << " steps";
    }
  }
}

}  // namespace
