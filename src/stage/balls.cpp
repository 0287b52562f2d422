// Ball motion: walls, paddle, blocks and the reflection off a block's faces.
#include "fixed/fixed.h"
#include "sound/sound.h"
#include "stage/stage_play.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::int32_t FIELD_HEIGHT = 256;      // px
constexpr std::int32_t RIGHT_WALL_X = 477183;   // 466 px plus 1023/1024
constexpr std::int32_t PADDLE_BACK_REACH = 14;  // px behind the paddle face
constexpr std::int32_t PADDLE_FRONT_REACH = 6;  // px in front of it
constexpr std::int32_t DEFLECT_PER_PX = 2;      // degrees per px off the paddle centre
constexpr std::int32_t STEEPEST_UP = 300;       // paddle never sends a ball steeper
constexpr std::int32_t STEEPEST_DOWN = 60;
constexpr std::int32_t PADDLE_SPEED_UP = 100;
constexpr std::int32_t BLOCK_BOX_X = 14335;      // under 14 px: 8 + 6
constexpr std::int32_t BLOCK_BOX_Y = 22527;      // under 22 px: 16 + 6
constexpr std::int64_t SIDE_CROSS_REACH = 22528;  // 22 px, inclusive
constexpr std::int64_t FACE_CROSS_REACH = 14335;  // under 14 px

// One tick's displacement, floored (arithmetic shift): a ball creeping left by a
// fraction of a pixel still moves a whole 1/1024 px left each tick.
std::int32_t step_x(std::int32_t angle, std::int32_t speed) {
  return static_cast<std::int32_t>(floor_fixed(std::int64_t{COS_TABLE[angle]} * speed));
}
std::int32_t step_y(std::int32_t angle, std::int32_t speed) {
  return static_cast<std::int32_t>(floor_fixed(std::int64_t{SIN_TABLE[angle]} * speed));
}

// 360 comes out as 180; the result is always 0..359.
std::int32_t mirror_left_right(std::int32_t angle) { return mod360(180 - angle); }
// 0 comes out as 360, which the tables accept as the same direction.
std::int32_t mirror_up_down(std::int32_t angle) { return 360 - angle; }

void bounce_off_walls(Ball& ball) {
  if (ball.x > RIGHT_WALL_X) {
    ball.angle = mirror_left_right(ball.angle);
    ball.x += step_x(ball.angle, ball.speed);
    effect_play(SE_WALL);
  }
  if (ball.y < ball.half_height * FIXED_ONE) {
    ball.angle = mirror_up_down(ball.angle);
    ball.y += step_y(ball.angle, ball.speed);
    effect_play(SE_WALL);
  }
  // Tested on the values the top wall may just have changed.
  if (ball.y > (FIELD_HEIGHT - ball.half_height) * FIXED_ONE) {
    ball.angle = mirror_up_down(ball.angle);
    ball.y += step_y(ball.angle, ball.speed);
    effect_play(SE_WALL);
  }
}

void bounce_off_paddle(const Stage& stage, Ball& ball) {
  const std::int32_t face = stage.paddle_x * FIXED_ONE;
  if (ball.x <= (stage.paddle_x - PADDLE_BACK_REACH) * FIXED_ONE) return;
  if (ball.x > (stage.paddle_x + PADDLE_FRONT_REACH) * FIXED_ONE) return;
  const std::int32_t off = trunc_fixed(stage.paddle_y - ball.y);  // whole px, toward zero
  const std::int32_t half = stage.paddle_length / 2;
  if (off <= -half || off >= half) return;

  ball.angle = mirror_left_right(ball.angle);
  if (ball.x < face) {
    // Pushed out in whole steps. After the mirror a ball behind the face normally
    // moves right; a step that does not (a stopped ball, a straight up-down angle)
    // would never get it out, so then it is left where it is.
    const std::int32_t step = step_x(ball.angle, ball.speed);
    if (step > 0) {
      while (ball.x < face) ball.x += step;
    }
  }
  // Above the centre (off > 0) turns the ball upwards.
  ball.angle = mod360(ball.angle - DEFLECT_PER_PX * off + 360);
  if (ball.angle > 179 && ball.angle < STEEPEST_UP) ball.angle = STEEPEST_UP;
  if (ball.angle <= 179 && ball.angle > STEEPEST_DOWN) ball.angle = STEEPEST_DOWN;
  ball.speed += PADDLE_SPEED_UP;
  if (ball.speed > stage.top_speed) ball.speed = stage.top_speed;
  effect_play(SE_PADDLE);
}

void break_blocks(Stage& stage, Ball& ball) {
  for (std::int32_t n = 0; n < stage.block_count; ++n) {
    Block& block = stage.blocks[n];
    if (block.active == 0) continue;
    if (std::abs(ball.x - block.x * FIXED_ONE) > BLOCK_BOX_X) continue;
    if (std::abs(ball.y - block.y * FIXED_ONE) > BLOCK_BOX_Y) continue;
    effect_play(SE_BLOCK);
    // Every ball on the field multiplies the block's items; they fan out around the
    // direction the ball had when it struck.
    const std::int32_t angle_at_hit = ball.angle;
    const std::int32_t releases = stage.balls_in_play;
    for (std::int32_t i = 0; i < releases; ++i) {
      item_spawn(&stage, block.x, block.y, angle_at_hit, block.value);
    }
    ball_bounce_block(&ball, &block);
    block.active = 0;
    stage.blocks_left -= 1;
  }
}

}  // namespace

void balls_step(Stage* stage) {
  for (Ball& ball : stage->balls) {
    if (ball.active == 0) continue;
    ball.x += step_x(ball.angle, ball.speed);
    ball.y += step_y(ball.angle, ball.speed);
    if (ball.x < 0) {
      effect_play(SE_LOST);
      ball.active = 0;
      stage->balls_in_play -= 1;
    }
    // A lost ball finishes its turn: it may still meet the top or bottom wall, while
    // the paddle and the blocks lie too far right to reach it.
    bounce_off_walls(ball);
    bounce_off_paddle(*stage, ball);
    break_blocks(*stage, ball);
  }
}

void ball_bounce_block(Ball* ball, const Block* block) {
  const std::int32_t a = ball->angle;
  const std::int64_t x0 = ball->x;
  const std::int64_t y0 = ball->y;
  const std::int64_t cos_a = COS_TABLE[a];
  const std::int64_t sin_a = SIN_TABLE[a];
  // The faces the path can cross, as positions the ball's centre reaches (whole px).
  const std::int64_t face_y = a <= 179 ? block->y - block->height / 2 - ball->half_height
                                       : block->y + block->height / 2 + ball->half_height;
  const std::int64_t face_x = (a >= 91 && a <= 270) ? block->x + block->width / 2 + ball->half_width
                                                    : block->x - block->width / 2 - ball->half_width;

  // Both tests follow the path back from where the ball stands now. Products are
  // 64-bit: near the horizontal the path length u times the cosine passes 2^31.
  bool side = false;
  if (cos_a != 0) {
    const std::int64_t u = (face_x * FIXED_ONE - x0) * FIXED_ONE / cos_a;  // toward zero
    const std::int64_t cross_y = y0 + floor_fixed(sin_a * u);              // floor
    side = std::llabs(cross_y - std::int64_t{block->y} * FIXED_ONE) <= SIDE_CROSS_REACH;
  }
  bool top_bottom = false;
  if (sin_a != 0) {
    const std::int64_t u = (face_y * FIXED_ONE - y0) * FIXED_ONE / sin_a;  // toward zero
    const std::int64_t cross_x = x0 + floor_fixed(cos_a * u);              // floor
    top_bottom = std::llabs(cross_x - std::int64_t{block->x} * FIXED_ONE) <= FACE_CROSS_REACH;
  }

  if (top_bottom) {
    ball->angle = mirror_up_down(a);
    ball->y = static_cast<std::int32_t>(y0) + step_y(ball->angle, ball->speed);
  }
  if (side) {
    ball->angle = mirror_left_right(ball->angle);
    ball->x += step_x(ball->angle, ball->speed);
  }
}
