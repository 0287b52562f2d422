/*
 * Checks how held buttons move the paddle and how a newly pressed button launches a ball. Each
 * test builds its stage with make_play_stage(), which also empties the sound log, and all but the
 * last pass button masks straight to paddle_step_buttons() and ball_launch_buttons(). The last one
 * goes through queued key events and input_poll() instead. Positions are in 1/1024 px, so 3072 is
 * 3 px.
 */
#include "input/input.h"
#include "stage/stage_play.h"
#include "stage_play_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

TEST(Paddle, MovesUpThenDownClampedToTheField) {
  struct Case {
    const char* name;
    std::int32_t start_y;
    std::uint32_t held;
    int ticks;
    std::int32_t end_y;
    std::int32_t motion;
  };
  // The field runs from 28672 (28 px) to 233472 (228 px); a tick moves 3072, or 6144 with a fast
  // button. Up is applied and clamped before down: from 28672 up changes nothing and down gives
  // 31744, and the next tick ends there again. At the bottom up gives 230400 and down returns to
  // 233472.
  const Case cases[] = {
      {"both at top: up clamps, down still moves", 28672, BTN_UP | BTN_DOWN, 1, 31744, 2},
      {"both at top: stays after that", 28672, BTN_UP | BTN_DOWN, 4, 31744, 2},
      {"both at bottom", 233472, BTN_UP | BTN_DOWN, 3, 233472, 2},
      {"fast alone moves nothing", 131072, BTN_3 | BTN_6, 1, 131072, 0},
      {"nothing held", 131072, 0, 1, 131072, 0},
      {"up", 131072, BTN_UP, 1, 128000, 1},
      {"up fast", 131072, BTN_UP | BTN_4, 1, 124928, 1},
      {"down", 131072, BTN_DOWN, 1, 134144, 2},
      {"down fast", 131072, BTN_DOWN | BTN_5, 1, 137216, 2},
      {"buttons 7 and 8 are not fast", 131072, BTN_UP | BTN_7 | BTN_8, 1, 128000, 1},
      {"button 2 is not fast", 131072, BTN_DOWN | BTN_2, 1, 134144, 2},
      {"up clamps at the top", 30000, BTN_UP, 1, 28672, 1},
      {"down clamps at the bottom", 232000, BTN_DOWN | BTN_3, 1, 233472, 2},
      {"left and right do not move it", 131072, BTN_LEFT | BTN_RIGHT, 1, 131072, 0},
  };
  for (const Case& c : cases) {
    auto stage = make_play_stage();
    stage->paddle_y = c.start_y;
    // Starts at 1 so that the cases expecting 0 show that an idle tick writes the field.
    stage->paddle_motion = 1;
    for (int t = 0; t < c.ticks; ++t) paddle_step_buttons(stage.get(), c.held);
    EXPECT_EQ(stage->paddle_y, c.end_y) << c.name;
    EXPECT_EQ(stage->paddle_motion, c.motion) << c.name;
  }
}

TEST(Launch, LooksFollowTheStockBeforeAndAfterTheLaunch) {
  auto stage = make_play_stage();
  struct Step { std::int32_t kind, stock, in_play; };
  // The kind steps down with the stock and wraps from 0 to 11.
  const Step steps[] = {{1, 9, 1}, {0, 8, 2}, {11, 7, 3}};
  for (int i = 0; i < 3; ++i) {
    ball_launch_buttons(stage.get(), BTN_1);
    EXPECT_EQ(stage->balls[i].active, 1) << i;
    EXPECT_EQ(stage->balls[i].kind, steps[i].kind) << i;
    EXPECT_EQ(stage->balls_in_stock, steps[i].stock) << i;
    EXPECT_EQ(stage->balls_in_play, steps[i].in_play) << i;
  }
  // A freed entry is taken again before the higher free ones.
  stage->balls[0].active = 0;
  // The count is kept apart from the active flags, so freeing a ball by hand means changing both.
  stage->balls_in_play = 2;
  ball_launch_buttons(stage.get(), BTN_2);
  EXPECT_EQ(stage->balls[0].active, 1);
  EXPECT_EQ(stage->balls[3].active, 0);
  EXPECT_EQ(stage->balls[0].kind, 10);  // stock 6 after it
}

TEST(Launch, BallStartsInFrontOfThePaddleAndMovesInTheSameTick) {
  auto stage = make_play_stage();
  stage->paddle_y = 100000;
  ball_launch_buttons(stage.get(), BTN_RIGHT);
  const Ball& b = stage->balls[0];
  EXPECT_EQ(b.x, 30720);
  EXPECT_EQ(b.y, 100000);
  EXPECT_EQ(b.angle, 330);
  EXPECT_EQ(b.speed, 2048);
  EXPECT_EQ(b.half_width, 6);
  EXPECT_EQ(b.half_height, 6);
  balls_step(stage.get());
  // Angle 330 points right and up: 2048 * 886 / 1024 is 1772 along x, and half of 2048 comes off
  // y.
  EXPECT_EQ(b.x, 30720 + 1772);
  EXPECT_EQ(b.y, 100000 - 1024);
}

TEST(Launch, OnlyLaunchButtonsLaunch) {
  struct Case { std::uint32_t pressed; int launched; };
  const Case cases[] = {
      {BTN_RIGHT, 1}, {BTN_1, 1}, {BTN_2, 1}, {BTN_UP, 0}, {BTN_LEFT, 0},
      {BTN_3, 0},     {BTN_4, 0}, {0, 0},     {BTN_1 | BTN_2 | BTN_RIGHT, 1},
  };
  for (const Case& c : cases) {
    auto stage = make_play_stage();
    ball_launch_buttons(stage.get(), c.pressed);
    EXPECT_EQ(stage->balls_in_play, c.launched) << c.pressed;
    // Three launch buttons pressed together still give one ball, so entry 1 stays free.
    EXPECT_EQ(stage->balls[1].active, 0) << c.pressed;
  }
}

TEST(Launch, StageMusicStartsWithTheFirstLaunchOnly) {
  auto stage = make_play_stage();
  stage->balls_in_stock = 0;
  ball_launch_buttons(stage.get(), BTN_1);
  EXPECT_EQ(stage->balls_in_play, 0);
  EXPECT_EQ(stage->balls[0].active, 0);
  EXPECT_EQ(stage->music_started, 0);
  EXPECT_EQ(sound_log_count(), 0);

  stage->balls_in_stock = 2;
  ball_launch_buttons(stage.get(), BTN_1);
  EXPECT_EQ(stage->music_started, 1);
  // All balls lost, then one more launched: the music is not started again.
  stage->balls[0].active = 0;
  stage->balls_in_play = 0;
  ball_launch_buttons(stage.get(), BTN_1);
  EXPECT_EQ(stage->balls_in_play, 1);
  // The log covers every launch in this test, so a single loop request proves the later launch
  // asked for none.
  EXPECT_EQ(sounds_of_kind(SOUND_REQ_LOOP), std::vector<int>{3});
}
// The per-tick operations read pad 0 of the input module.
TEST(Launch, KeysDriveThePaddleAndANewPressLaunches) {
  SdlSession sdl;
  ASSERT_TRUE(sdl.ok());
  input_open();
  auto stage = make_play_stage();
  push_key(SDLK_UP, true);
  push_key(SDLK_z, true);
  // The queued keys reach paddle_step() and ball_launch() only through this poll, so each tick
  // polls first.
  input_poll();
  paddle_step(stage.get());
  ball_launch(stage.get());
  EXPECT_EQ(stage->paddle_y, 131072 - 3072);
  EXPECT_EQ(stage->paddle_motion, 1);
  EXPECT_EQ(stage->balls_in_play, 1);

  input_poll();  // Z still held: no new press
  paddle_step(stage.get());
  ball_launch(stage.get());
  EXPECT_EQ(stage->paddle_y, 131072 - 6144);
  EXPECT_EQ(stage->balls_in_play, 1);

  push_key(SDLK_UP, false);
  input_poll();
  paddle_step(stage.get());
  EXPECT_EQ(stage->paddle_motion, 0);
  input_close();
}
