// Score items and the recall of the balls after a clear: both fly home to the paddle.
#include "fixed/fixed.h"
#include "platform/random.h"
#include "sound/sound.h"
#include "stage/stage_play.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::int32_t ITEM_SLOW_TICKS = 16;
constexpr std::int32_t ITEM_SPEED_BASE = 6000;
constexpr std::int32_t ITEM_SPEED_SPREAD = 2000;
constexpr std::int32_t ITEM_ANGLE_SPREAD = 60;
constexpr std::int32_t ITEM_ANGLE_START = 330;  // spread starts 30 degrees before the ball
constexpr std::int32_t ITEM_SLOW_DOWN = 512;    // only while faster than this
constexpr std::int32_t ITEM_SPEED_UP = 512;
constexpr std::int32_t RECALL_SPEED_UP = 256;
constexpr std::int32_t HOMING_SPEED_LIMIT = 7167;  // speed-ups only up to here
constexpr std::int32_t HOMING_TURN = 8;            // degrees per tick
constexpr std::int32_t RECALL_DELAY = 89;          // ticks of clear before balls fly home

void turn_toward_paddle(const Stage& stage, std::int32_t x, std::int32_t y, std::int32_t& angle) {
  const std::int32_t target = heading_toward(x, y, stage.paddle_x * FIXED_ONE, stage.paddle_y);
  angle = homing_turn(angle, target);
}

}  // namespace

std::int32_t homing_turn(std::int32_t angle, std::int32_t target) {
  const std::int32_t e = angle - target;
  // Past half a turn apart the short way round goes through 0.
  const bool clockwise = std::abs(e) <= 180 ? e < 0 : e > 0;
  return clockwise ? mod360(angle + 360 + HOMING_TURN) : mod360(angle + 360 - HOMING_TURN);
}

void item_spawn(Stage* stage, std::int32_t x, std::int32_t y, std::int32_t angle, std::int32_t value) {
  for (ScoreItem& item : stage->items) {
    if (item.active != 0) continue;
    item.active = 1;
    item.x = x * FIXED_ONE;
    item.y = y * FIXED_ONE;
    // Two draws in this order, so a seeded run replays the same items.
    const int angle_draw = random_draw();
    item.angle = mod360(angle_draw % ITEM_ANGLE_SPREAD + angle + ITEM_ANGLE_START);
    item.value = value;
    const int speed_draw = random_draw();
    stage->draws += 2;  // a run kept alone replays only after as many draws
    item.speed = speed_draw % ITEM_SPEED_SPREAD + ITEM_SPEED_BASE;
    item.countdown = ITEM_SLOW_TICKS;
    return;
  }
  // A full table drops the item and its points.
}

void items_step(Stage* stage) {
  const std::int32_t face = stage->paddle_x * FIXED_ONE;
  for (ScoreItem& item : stage->items) {
    if (item.active == 0) continue;
    // Toward zero, unlike the balls' floored steps.
    item.x += static_cast<std::int32_t>(trunc_fixed(std::int64_t{COS_TABLE[item.angle]} * item.speed));
    item.y += static_cast<std::int32_t>(trunc_fixed(std::int64_t{SIN_TABLE[item.angle]} * item.speed));
    if (item.countdown > 0) {
      if (item.speed > ITEM_SLOW_DOWN) item.speed -= ITEM_SLOW_DOWN;
      item.countdown -= 1;
    }
    // Homing starts in the very tick the countdown runs out.
    if (item.countdown == 0) {
      if (item.speed <= HOMING_SPEED_LIMIT) item.speed += ITEM_SPEED_UP;
      turn_toward_paddle(*stage, item.x, item.y, item.angle);
    }
    // Anywhere left of the face counts, however far above or below the paddle.
    if (item.x < face) {
      item.active = 0;
      stage->score += item.value;
      effect_play(SE_ITEM);
    }
  }
}

void balls_recall_step(Stage* stage) {
  if (stage->state_ticks <= RECALL_DELAY) return;
  const std::int32_t face = stage->paddle_x * FIXED_ONE;
  for (Ball& ball : stage->balls) {
    if (ball.active == 0) continue;
    // Floored like every ball step, at the speed from before this tick's speed-up.
    ball.y += static_cast<std::int32_t>(floor_fixed(std::int64_t{SIN_TABLE[ball.angle]} * ball.speed));
    ball.x += static_cast<std::int32_t>(floor_fixed(std::int64_t{COS_TABLE[ball.angle]} * ball.speed));
    if (ball.speed <= HOMING_SPEED_LIMIT) ball.speed += RECALL_SPEED_UP;
    turn_toward_paddle(*stage, ball.x, ball.y, ball.angle);
    if (ball.x < face) {
      ball.active = 0;
      stage->balls_in_play -= 1;
      stage->balls_in_stock += 1;
      effect_play(SE_ITEM);
    }
  }
}
