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
  ViewTurn turn;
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
      {"landscape: above", VIEW_LANDSCAPE, 200, 50, 0, BTN_UP},
      {"landscape: below", VIEW_LANDSCAPE, 0, 150, 0, BTN_DOWN},
      {"landscape: 1 px off is within half a step", VIEW_LANDSCAPE, 470, 101, 0, 0},
      {"landscape: 2 px below is beyond it", VIEW_LANDSCAPE, 200, 102, 0, BTN_DOWN},
      {"landscape: 2 px above is beyond it", VIEW_LANDSCAPE, 200, 98, 0, BTN_UP},
      {"landscape fast: 2 px below is within half a fast step", VIEW_LANDSCAPE, 200, 102, BTN_3, 0},
      {"landscape fast: 4 px above is beyond it", VIEW_LANDSCAPE, 200, 96, BTN_4, BTN_UP},
      {"exactly half a step off stays", VIEW_LANDSCAPE, 0, 100, 0, 0, 1, 1, PADDLE_AT - half},
      {"just past half a step moves", VIEW_LANDSCAPE, 0, 100, 0, BTN_DOWN, 1, 1,
       PADDLE_AT - half - 1},
      {"far beyond the frame's bottom", VIEW_LANDSCAPE, 0, 65535, 0, BTN_DOWN},
      {"far beyond the frame's top", VIEW_LANDSCAPE, 0, -65535, 0, BTN_UP},
      // Upright: the frame is turned a quarter turn counterclockwise; left is up.
      {"upright: left of the paddle", VIEW_UPRIGHT, 50, 300, 0, BTN_UP},
      {"upright: right of the paddle", VIEW_UPRIGHT, 150, 10, 0, BTN_DOWN},
      {"upright: within half a step", VIEW_UPRIGHT, 101, 479, 0, 0},
      {"upright: its height does not steer", VIEW_UPRIGHT, 100, 0, 0, 0},
      // No steering at all.
      {"outside the window", VIEW_LANDSCAPE, 200, 50, 0, 0, 0},
      {"outside the window, upright", VIEW_UPRIGHT, 50, 300, 0, 0, 0},
      {"no paddle on the screen", VIEW_LANDSCAPE, 200, 50, 0, 0, 1, 0},
      {"Up held by a key: the keys steer", VIEW_LANDSCAPE, 200, 150, BTN_UP, 0},
      {"Down held by the stick", VIEW_UPRIGHT, 50, 300, BTN_DOWN, 0},
      {"a launch button does not stop it", VIEW_LANDSCAPE, 200, 50, BTN_1 | BTN_RIGHT, BTN_UP},
  };
  for (const SteerCase& c : cases) {
    PointerSteer in{};
    in.active = c.active;
    in.pointer_y = pointer_track_y(view_windowed(c.turn, 1), c.window_x, c.window_y);
    in.paddle = c.paddle;
    in.paddle_y = c.paddle_y;
    in.step = paddle_step_size(c.held);
    in.held = c.held;
    EXPECT_EQ(pointer_steer(in), c.expected) << c.what;
  }
}

// At other scales and with a border around the picture (fullscreen), a window pixel
// lands on the frame pixel it shows; beyond the picture the track runs on.
TEST(PointerSteer, TrackFollowsTheScaleAndTheBorder) {
  struct TrackCase {
    const char* what;
    View view;
    std::int32_t window_x, window_y, expected;
  };
  const View upright3_full = view_fullscreen(VIEW_UPRIGHT, 1648, 1440);     // 816 wide, 416 each side
  const View landscape2_full = view_fullscreen(VIEW_LANDSCAPE, 960, 744);  // 544 high, 100 above
  ASSERT_EQ(upright3_full.scale, 3);
  ASSERT_EQ(upright3_full.picture_x, 416);
  ASSERT_EQ(landscape2_full.picture_y, 100);
  const TrackCase cases[] = {
      {"landscape x3, first row", view_windowed(VIEW_LANDSCAPE, 3), 999, 2, 0},
      {"landscape x3, row 100", view_windowed(VIEW_LANDSCAPE, 3), 0, 302, 100},
      {"upright x2, column 100", view_windowed(VIEW_UPRIGHT, 2), 201, 5, 100},
      {"upright x3 fullscreen, left border", upright3_full, 415, 9, -1},
      {"upright x3 fullscreen, far left", upright3_full, 0, 9, -139},
      {"upright x3 fullscreen, first column", upright3_full, 416, 9, 0},
      {"upright x3 fullscreen, last column", upright3_full, 416 + 815, 9, 271},
      {"upright x3 fullscreen, right border", upright3_full, 416 + 816, 9, 272},
      {"landscape x2 fullscreen, above the picture", landscape2_full, 7, 0, -50},
      {"landscape x2 fullscreen, just above it", landscape2_full, 7, 99, -1},
  };
  for (const TrackCase& c : cases) {
    EXPECT_EQ(pointer_track_y(c.view, c.window_x, c.window_y), c.expected) << c.what;
    // Over the picture the track is the frame pixel the view shows there.
    const ViewPoint shown = view_window_to_frame(c.view, {c.window_x, c.window_y});
    if (shown.y >= 0) {
      EXPECT_EQ(shown.y, c.expected) << c.what;
    }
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
