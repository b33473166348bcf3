// Logical keys through the key feed: the three-state machine and the arrow directions.
#include <gtest/gtest.h>

#include <string>

#include "platform/Input.h"

class InputFeed : public ::testing::Test {
 protected:
  int down[InputKey_Max] = {};
  void SetUp() override {
    Input_SetFeed(down);
    // Release everything left over from an earlier test.
    Input_Frame();
  }
  void TearDown() override { Input_SetFeed(nullptr); }
  void Step() { Input_Frame(); }
};

TEST_F(InputFeed, PressedOnceThenHeldThenReleased) {
  down[InputKey_Jump] = 1;
  Step();
  EXPECT_EQ(Input_GetKey(InputKey_Jump), InputKey_Pressed);
  Step();
  EXPECT_EQ(Input_GetKey(InputKey_Jump), InputKey_Holded);
  Step();
  EXPECT_EQ(Input_GetKey(InputKey_Jump), InputKey_Holded);
  down[InputKey_Jump] = 0;
  Step();
  EXPECT_EQ(Input_GetKey(InputKey_Jump), InputKey_Released);
  down[InputKey_Jump] = 7;  // any non-zero value is down
  Step();
  EXPECT_EQ(Input_GetKey(InputKey_Jump), InputKey_Pressed);
  EXPECT_EQ(Input_GetKey(InputKey_Action1), InputKey_Released);
}

TEST_F(InputFeed, AnyKeyOnlyInTheStepOfAPress) {
  Step();
  EXPECT_EQ(Input_AnyKey(), 0);
  down[InputKey_Action2] = 1;
  Step();
  EXPECT_EQ(Input_AnyKey(), 1);
  Step();
  EXPECT_EQ(Input_AnyKey(), 0);  // held keys do not count
  down[InputKey_Continue] = 1;
  Step();
  EXPECT_EQ(Input_AnyKey(), 1);
  // Restart, Escape, F12 and Backspace are commands of their own: they answer no "press any key".
  for (InputKey command :
       {InputKey_Restart, InputKey_Escape, InputKey_Screenshot, InputKey_Rewind}) {
    for (int& k : down) k = 0;
    Step();
    down[command] = 1;
    Step();
    EXPECT_EQ(Input_GetKey(command), InputKey_Pressed);
    EXPECT_EQ(Input_AnyKey(), 0) << command;
  }
}

// Recordings name keys by letter: the letters of the shipped recordings stay
// where they were, and every key's letter leads back to it, in either case.
TEST(InputLetters, EveryKeyHasItsOwnLetter) {
  std::string letters;
  for (int k = 0; k < InputKey_Max; k++) letters += Input_KeyLetter((InputKey)k);
  EXPECT_EQ(letters.substr(0, 9), "ZXUDLRJCT");
  for (int k = 0; k < InputKey_Max; k++) {
    char c = letters[k];
    EXPECT_EQ(Input_KeyOfLetter(c), k) << c;
    EXPECT_EQ(Input_KeyOfLetter((char)(c - 'A' + 'a')), k) << c;
  }
  EXPECT_EQ(Input_KeyLetter(InputKey_Max), 0);
  for (char c : {'.', ' ', '0', '\0'}) EXPECT_EQ(Input_KeyOfLetter(c), -1) << (int)c;
}

TEST_F(InputFeed, SetKeyDrivesTheSameMachine) {
  Input_SetKey(InputKey_Up, 1);
  EXPECT_EQ(Input_GetKey(InputKey_Up), InputKey_Pressed);
  Input_SetKey(InputKey_Up, 1);
  EXPECT_EQ(Input_GetKey(InputKey_Up), InputKey_Holded);
  Input_SetKey(InputKey_Up, 0);
  EXPECT_EQ(Input_GetKey(InputKey_Up), InputKey_Released);
}

TEST_F(InputFeed, ArrowDirections) {
  const float d = 0.70710677f;
  struct Case {
    bool up, downk, left, right;
    int result;
    float x, y;
    // clang-format off
  } cases[] = {
      {false, false, false, false, 0, 0, 0},
      {true, false, false, false, 1, 0, -1},
      {false, true, false, false, 1, 0, 1},
      {false, false, true, false, 1, -1, 0},
      {false, false, false, true, 1, 1, 0},
      {true, true, false, false, 0, 0, 0},  // opposite keys cancel
      {false, false, true, true, 0, 0, 0},
      {true, false, true, false, 1, -d, -d},
      {false, true, false, true, 1, d, d},
      {true, true, true, false, 1, -1, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    down[InputKey_Up] = c.up;
    down[InputKey_Down] = c.downk;
    down[InputKey_Left] = c.left;
    down[InputKey_Right] = c.right;
    Step();
    float dir[2] = {9, 9};
    SCOPED_TRACE(testing::Message() << c.up << c.downk << c.left << c.right);
    EXPECT_EQ(Input_GetDir(dir), c.result);
    EXPECT_FLOAT_EQ(dir[0], c.x);
    EXPECT_FLOAT_EQ(dir[1], c.y);
  }
}

// A step replayed reads the direction it was played with (a mouse's included),
// whatever the arrows say; none is (0, 0) and 0.
TEST_F(InputFeed, ReplayedDirectionStandsInForTheArrows) {
  down[InputKey_Left] = 1;
  Step();
  const float mouse[2] = {0.6f, 0.8f};
  const float none[2] = {0.0f, 0.0f};
  float dir[2];
  Input_SetFeedDir(mouse);
  EXPECT_EQ(Input_GetDir(dir), 1);
  EXPECT_EQ(dir[0], 0.6f);
  EXPECT_EQ(dir[1], 0.8f);
  Input_SetFeedDir(none);
  EXPECT_EQ(Input_GetDir(dir), 0);
  Input_SetFeedDir(nullptr);
  EXPECT_EQ(Input_GetDir(dir), 1);
  EXPECT_EQ(dir[0], -1.0f);
}

TEST_F(InputFeed, DirectionFollowsStatusNotJustFreshPresses) {
  down[InputKey_Right] = 1;
  Step();
  Step();  // now held
  float dir[2];
  EXPECT_EQ(Input_GetDir(dir), 1);
  EXPECT_FLOAT_EQ(dir[0], 1);
}
