// The mouse's steering rule: pointer and paddle positions to BTN_UP, BTN_DOWN or nothing.
#include "input/input.h"
#include "input/pointer.h"
#include "stage/stage_draw.h"
#include "stage/stage_play.h"
#include "stage_play_support.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t PADDLE_AT = 100 * FIXED_ONE;  // frame y of the paddle's centre

struct SteerCase {
  const char* what;
  PointerView view;
  std::int32_t window_x, window_y;
  std::uint32_t held;        // keys and buttons
  std::uint32_t expected;
  int active = 1;
  int paddle = 1;
  std::int32_t paddle_y = PADDLE_AT;
};

TEST(PointerSteer, PointerToButtonsPerView) {
  const std::int32_t half = 1536;  // half the normal step
  const SteerCase cases[] = {
      // Landscape: the pointer's height steers; its x does not matter.
      {"landscape: above", POINTER_LANDSCAPE, 200, 50, 0, BTN_UP},
      {"landscape: below", POINTER_LANDSCAPE, 0, 150, 0, BTN_DOWN},
      {"landscape: 1 px off is within half a step", POINTER_LANDSCAPE, 470, 101, 0, 0},
      {"landscape: 2 px below is beyond it", POINTER_LANDSCAPE, 200, 102, 0, BTN_DOWN},
      {"landscape: 2 px above is beyond it", POINTER_LANDSCAPE, 200, 98, 0, BTN_UP},
      {"landscape fast: 2 px below is within half a fast step", POINTER_LANDSCAPE, 200, 102, BTN_3, 0},
      {"landscape fast: 4 px above is beyond it", POINTER_LANDSCAPE, 200, 96, BTN_4, BTN_UP},
      {"exactly half a step off stays", POINTER_LANDSCAPE, 0, 100, 0, 0, 1, 1, PADDLE_AT - half},
      {"just past half a step moves", POINTER_LANDSCAPE, 0, 100, 0, BTN_DOWN, 1, 1,
       PADDLE_AT - half - 1},
      {"far beyond the frame's bottom", POINTER_LANDSCAPE, 0, 65535, 0, BTN_DOWN},
      {"far beyond the frame's top", POINTER_LANDSCAPE, 0, -65535, 0, BTN_UP},
      // Upright: the frame is turned a quarter turn counterclockwise; left is up.
      {"upright: left of the paddle", POINTER_UPRIGHT, 50, 300, 0, BTN_UP},
      {"upright: right of the paddle", POINTER_UPRIGHT, 150, 10, 0, BTN_DOWN},
      {"upright: within half a step", POINTER_UPRIGHT, 101, 479, 0, 0},
      {"upright: its height does not steer", POINTER_UPRIGHT, 100, 0, 0, 0},
      // No steering at all.
      {"outside the window", POINTER_LANDSCAPE, 200, 50, 0, 0, 0},
      {"outside the window, upright", POINTER_UPRIGHT, 50, 300, 0, 0, 0},
      {"no paddle on the screen", POINTER_LANDSCAPE, 200, 50, 0, 0, 1, 0},
      {"Up held by a key: the keys steer", POINTER_LANDSCAPE, 200, 150, BTN_UP, 0},
      {"Down held by the stick", POINTER_UPRIGHT, 50, 300, BTN_DOWN, 0},
      {"a launch button does not stop it", POINTER_LANDSCAPE, 200, 50, BTN_1 | BTN_RIGHT, BTN_UP},
  };
  for (const SteerCase& c : cases) {
    PointerSteer in{};
    in.active = c.active;
    in.pointer_y = pointer_track_y(c.view, c.window_x, c.window_y);
    in.paddle = c.paddle;
    in.paddle_y = c.paddle_y;
    in.step = paddle_step_size(c.held);
    in.held = c.held;
    EXPECT_EQ(pointer_steer(in), c.expected) << c.what;
  }
}

// Steered by the rule, the real paddle reaches the pointer at the keys' speed, stops
// there and stays; it never moves more than a step per tick.
TEST(PointerSteer, PaddleSettlesOnThePointerAtKeySpeed) {
  struct Chase {
    std::int32_t from_px;  // field y; the frame's y is 8 px more
    std::int32_t pointer, expected_ticks;
    std::uint32_t held;
  };
  const Chase chases[] = {
      {200, 60, 49, 0},       // 148 px up at 3 px a tick: 49 steps end 1 px short
      {60, 201, 44, 0},       // 133 px down: 44 steps end 1 px short
      {60, 201, 22, BTN_3},   // the same at 6 px a tick
      {128, 300, 17, BTN_4},  // beyond the bottom: 100 px to the bound, the last step cut
  };
  for (const Chase& c : chases) {
    auto stage = make_play_stage();
    stage->paddle_y = c.from_px * FIXED_ONE;
    int moving_ticks = 0;
    for (int tick = 0; tick < 200; ++tick) {
      PointerSteer in{1, c.pointer, 1, stage_paddle_screen_y(stage.get()), paddle_step_size(c.held),
                      c.held};
      const std::uint32_t bits = pointer_steer(in);
      const std::int32_t before = stage->paddle_y;
      paddle_step_buttons(stage.get(), c.held | bits);
      EXPECT_LE(std::abs(stage->paddle_y - before), paddle_step_size(c.held));
      if (stage->paddle_y != before) ++moving_ticks;
    }
    EXPECT_EQ(moving_ticks, c.expected_ticks) << "from " << c.from_px << " to " << c.pointer;
    const std::int32_t bottom = (256 - 28) * FIXED_ONE;
    const std::int64_t target = std::min<std::int64_t>(std::int64_t{c.pointer} * FIXED_ONE,
                                                       bottom + 8 * FIXED_ONE);
    EXPECT_LE(std::abs(stage_paddle_screen_y(stage.get()) - target), paddle_step_size(c.held) / 2);
  }
}

}  // namespace
