// Paddle movement and ball launch.
#include "fixed/fixed.h"
#include "input/input.h"
#include "sound/sound.h"
#include "stage/stage_play.h"

namespace {

constexpr std::int32_t PADDLE_STEP = 3072;       // 3 px per tick
constexpr std::int32_t PADDLE_STEP_FAST = 6144;  // 6 px per tick
constexpr std::int32_t FIELD_HEIGHT = 256;       // px
constexpr std::int32_t PADDLE_MOTION_NONE = 0;
constexpr std::int32_t PADDLE_MOTION_UP = 1;
constexpr std::int32_t PADDLE_MOTION_DOWN = 2;

constexpr std::int32_t BALL_HALF_SIZE = 6;    // px
constexpr std::int32_t LAUNCH_AHEAD = 6;      // px in front of the paddle face
constexpr std::int32_t LAUNCH_ANGLE = 330;    // 30 degrees above the horizontal
constexpr std::int32_t LOOK_COUNT = 3;        // normal looks 0..2
constexpr std::int32_t LARGE_LOOK_BASE = 10;  // large looks 10..12
constexpr std::int32_t CROWD = 2;             // more balls than this in play look large

}  // namespace

std::int32_t paddle_step_size(std::uint32_t held) {
  return (held & BTN_FAST_MASK) != 0 ? PADDLE_STEP_FAST : PADDLE_STEP;
}

void paddle_step_buttons(Stage* stage, std::uint32_t held) {
  stage->paddle_motion = PADDLE_MOTION_NONE;
  const std::int32_t step = paddle_step_size(held);
  const std::int32_t half = stage->paddle_length / 2;  // whole px, toward zero
  // Up is applied and clamped before down, so holding both at the top bound still
  // moves the paddle down by one step.
  if ((held & BTN_UP) != 0) {
    stage->paddle_y -= step;
    stage->paddle_motion = PADDLE_MOTION_UP;
    if (stage->paddle_y < half * FIXED_ONE) stage->paddle_y = half * FIXED_ONE;
  }
  if ((held & BTN_DOWN) != 0) {
    stage->paddle_y += step;
    stage->paddle_motion = PADDLE_MOTION_DOWN;
    const std::int32_t bottom = (FIELD_HEIGHT - half) * FIXED_ONE;
    if (stage->paddle_y > bottom) stage->paddle_y = bottom;
  }
}

void paddle_step(Stage* stage) { paddle_step_buttons(stage, input_held(0)); }

void ball_launch_buttons(Stage* stage, std::uint32_t pressed) {
  if (stage->balls_in_stock == 0) return;
  if ((pressed & BTN_LAUNCH_MASK) == 0) return;
  Ball* ball = nullptr;
  for (Ball& b : stage->balls) {
    if (b.active == 0) {
      ball = &b;
      break;
    }
  }
  if (ball == nullptr) return;

  ball->half_height = BALL_HALF_SIZE;
  ball->active = 1;
  ball->half_width = BALL_HALF_SIZE;
  ball->x = (stage->paddle_x + LAUNCH_AHEAD) * FIXED_ONE;
  ball->y = stage->paddle_y;
  ball->angle = LAUNCH_ANGLE;
  ball->speed = stage->launch_speed;
  ball->kind = stage->balls_in_stock % LOOK_COUNT;  // stock before this launch
  stage->balls_in_play += 1;
  stage->balls_in_stock -= 1;
  if (stage->balls_in_play > CROWD) {
    ball->kind = stage->balls_in_stock % LOOK_COUNT + LARGE_LOOK_BASE;  // stock after
  }
  if (stage->music_started == 0) {
    music_play_loop(stage->stage_number);
    stage->music_started = 1;
  }
}

void ball_launch(Stage* stage) { ball_launch_buttons(stage, input_pressed(0)); }
