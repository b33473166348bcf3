// Draw_Init when the video system cannot start. (SDL leaks inside D-Bus on the
// way, so this runs with the window tests, without leak detection.)
#include <gtest/gtest.h>

#include <stdlib.h>

#include "platform/Draw.h"

TEST(DrawInit, UnknownVideoDriverFailsWithTwoLines) {
  setenv("SDL_VIDEODRIVER", "no_such_video_driver", 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Draw_Init(640, 480, "Game", 60), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Draw_Init: Failure initializing SDL.\nDraw_Init: SDL Error: "), 0u) << out;
  int w = -1, h = -1;
  Draw_GetScreenSize(&w, &h);
  EXPECT_EQ(w, 0);  // nothing was set up
  EXPECT_EQ(h, 0);
}
