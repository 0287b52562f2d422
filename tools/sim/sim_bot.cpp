#include "sim_bot.h"

#include "app/fixed.h"
#include "input/input.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// The layout puts block centres on a grid: x = 408 - 16 col, y = 16 + 32 row.
constexpr int GRID_COLS = 24;
constexpr int GRID_ROWS = 8;
constexpr int GRID_X0 = 408;
constexpr int GRID_Y0 = 16;
constexpr int CELL_W = 16;
constexpr int CELL_H = 32;
constexpr std::int32_t BOX_X = 14335;  // ball-block overlap, 1/1024 px
constexpr std::int32_t BOX_Y = 22527;
constexpr std::int32_t RIGHT_WALL = 477183;
constexpr int AIM_LIMIT_PX = 20;   // keep the hit well inside the 27 px the paddle allows
constexpr int PADDLE_REACH_PX = 22;  // offsets the paddle can take a ball with
constexpr int FAST_STEP_PX = 6;

struct Grid {
  std::array<std::array<std::int16_t, GRID_ROWS>, GRID_COLS> index;  // -1: no block
  std::array<std::uint8_t, MAX_BLOCKS> active;
  bool regular;  // every block sits on the grid; else every block is tested
};

void build_grid(const Stage& s, Grid* g) {
  for (auto& col : g->index) col.fill(-1);
  g->regular = true;
  const int count = s.block_count < 0 ? 0 : (s.block_count > MAX_BLOCKS ? MAX_BLOCKS : s.block_count);
  for (int i = 0; i < MAX_BLOCKS; ++i) g->active[i] = i < count && s.blocks[i].active != 0;
  for (int i = 0; i < count; ++i) {
    const Block& b = s.blocks[i];
    const int dx = GRID_X0 - b.x;
    const int dy = b.y - GRID_Y0;
    if (dx < 0 || dy < 0 || dx % CELL_W != 0 || dy % CELL_H != 0 || dx / CELL_W >= GRID_COLS ||
        dy / CELL_H >= GRID_ROWS || b.width != 16 || b.height != 32) {
      g->regular = false;
      continue;
    }
    g->index[dx / CELL_W][dy / CELL_H] = static_cast<std::int16_t>(i);
  }
}

std::int32_t step_of(std::int32_t table_value, std::int32_t speed) {
  return floor_fixed(table_value * speed);  // floor, as the balls move
}

std::int32_t mirror_lr(std::int32_t a) { return mod360(180 - a); }
std::int32_t mirror_ud(std::int32_t a) { return 360 - a; }

// The game's block bounce: which faces the path crossed decides the reflection.
void bounce_block(Ball* ball, const Block& block) {
  const std::int32_t a = ball->angle;
  const std::int64_t X = ball->x;
  const std::int64_t Y = ball->y;
  const std::int64_t fy = a <= 179 ? block.y - block.height / 2 - ball->half_height
                                   : block.y + block.height / 2 + ball->half_height;
  const std::int64_t fx = (a >= 91 && a <= 270) ? block.x + block.width / 2 + ball->half_width
                                                : block.x - block.width / 2 - ball->half_width;
  bool side = false;
  bool top = false;
  if (COS_TABLE[a] != 0) {
    const std::int64_t u = ((fx * 1024 - X) * 1024) / COS_TABLE[a];  // toward zero
    const std::int64_t cross = Y + floor_fixed(static_cast<std::int64_t>(SIN_TABLE[a]) * u);
    side = std::llabs(cross - std::int64_t{block.y} * 1024) <= 22528;
  }
  if (SIN_TABLE[a] != 0) {
    const std::int64_t u = ((fy * 1024 - Y) * 1024) / SIN_TABLE[a];  // toward zero
    const std::int64_t cross = X + floor_fixed(static_cast<std::int64_t>(COS_TABLE[a]) * u);
    top = std::llabs(cross - std::int64_t{block.x} * 1024) <= 14335;
  }
  if (top) {
    ball->angle = mirror_ud(a);
    ball->y = static_cast<std::int32_t>(Y) + step_of(SIN_TABLE[ball->angle], ball->speed);
  }
  if (side) {
    ball->angle = mirror_lr(ball->angle);
    ball->x += step_of(COS_TABLE[ball->angle], ball->speed);
  }
}

bool overlaps(const Ball& ball, const Block& b) {
  return std::abs(ball.x - b.x * 1024) <= BOX_X && std::abs(ball.y - b.y * 1024) <= BOX_Y;
}

// Breaks the blocks the ball overlaps, in block order, as the game does.
void hit_blocks(const Stage& s, Grid* g, Ball* ball) {
  if (!g->regular) {
    for (int i = 0; i < s.block_count && i < MAX_BLOCKS; ++i) {
      if (g->active[i] && overlaps(*ball, s.blocks[i])) {
        bounce_block(ball, s.blocks[i]);
        g->active[i] = 0;
      }
    }
    return;
  }
  // Only the two nearest columns and rows can overlap; visit them in block order
  // (columns from the right, cells from the top), moving on with the bounced ball.
  const int px = ball->x >> 10;
  const int py = ball->y >> 10;
  const int col_hi = (GRID_X0 - px + CELL_W) / CELL_W;
  for (int col = col_hi - 2; col <= col_hi + 1; ++col) {
    if (col < 0 || col >= GRID_COLS) continue;
    const int row_mid = (py - GRID_Y0) / CELL_H;
    for (int row = row_mid - 1; row <= row_mid + 2; ++row) {
      if (row < 0 || row >= GRID_ROWS) continue;
      const int i = g->index[col][row];
      if (i >= 0 && g->active[i] && overlaps(*ball, s.blocks[i])) {
        bounce_block(ball, s.blocks[i]);
        g->active[i] = 0;
      }
    }
  }
}

bool predict_with(const Stage& s, Grid* g, int k, int horizon, BallArrival* out) {
  Ball ball = s.balls[k];
  const std::int32_t window_lo = (s.paddle_x - 14) * 1024;
  const std::int32_t window_hi = (s.paddle_x + 6) * 1024;
  for (int t = 1; t <= horizon; ++t) {
    ball.x += step_of(COS_TABLE[ball.angle], ball.speed);
    ball.y += step_of(SIN_TABLE[ball.angle], ball.speed);
    if (ball.x < 0) return false;
    if (ball.x > RIGHT_WALL) {
      ball.angle = mirror_lr(ball.angle);
      ball.x += step_of(COS_TABLE[ball.angle], ball.speed);
    }
    if (ball.y < ball.half_height * 1024) {
      ball.angle = mirror_ud(ball.angle);
      ball.y += step_of(SIN_TABLE[ball.angle], ball.speed);
    }
    if (ball.y > (256 - ball.half_height) * 1024) {
      ball.angle = mirror_ud(ball.angle);
      ball.y += step_of(SIN_TABLE[ball.angle], ball.speed);
    }
    if (ball.x > window_lo && ball.x <= window_hi) {
      out->ticks = t;
      out->y = ball.y;
      out->angle = ball.angle;
      return true;
    }
    hit_blocks(s, g, &ball);
  }
  return false;
}

// Degrees as -180..179.
int signed_degrees(int a) {
  const int m = mod360(a);
  return m >= 180 ? m - 360 : m;
}

std::int32_t clamp_paddle(const Stage& s, std::int32_t y) {
  const std::int32_t lo = s.paddle_length / 2 * 1024;
  const std::int32_t hi = (256 - s.paddle_length / 2) * 1024;
  return y < lo ? lo : (y > hi ? hi : y);
}

// Moves the paddle toward target: fast when a normal step would not get there this tick.
std::uint32_t steer_toward(const Stage& s, std::int32_t target) {
  const std::int32_t d = clamp_paddle(s, target) - s.paddle_y;
  const std::int32_t dist = d < 0 ? -d : d;
  if (dist < 2048) return 0;  // within 2 px: still
  std::uint32_t mask = d < 0 ? BTN_UP : BTN_DOWN;
  if (dist >= 4608) mask |= BOT_FAST;  // 4.5 px or more: a fast step lands closer
  return mask;
}

std::uint32_t press(const SimBot& bot, std::uint32_t button) {
  return (bot.last_mask & button) != 0 ? 0 : button;  // release, so the next one is new
}

std::uint32_t play_mask(const SimBot& bot, const Stage& s) {
  Grid grid;
  build_grid(s, &grid);
  // The two balls due soonest at the paddle.
  BallArrival first{};
  BallArrival second{};
  bool have_first = false;
  bool have_second = false;
  for (int k = 0; k < MAX_BALLS; ++k) {
    if (s.balls[k].active == 0) continue;
    Grid g = grid;
    BallArrival a{};
    if (!predict_with(s, &g, k, BOT_HORIZON, &a)) continue;
    if (!have_first || a.ticks < first.ticks) {
      second = first;
      have_second = have_first;
      first = a;
      have_first = true;
    } else if (!have_second || a.ticks < second.ticks) {
      second = a;
      have_second = true;
    }
  }
  std::uint32_t mask = 0;
  if (have_first) {
    std::int32_t target = sim_bot_aim(s, first);
    if (have_second) {
      // If aiming the first ball leaves no time to reach the second, take the first
      // with the paddle end nearest the second instead.
      const std::int32_t reach = PADDLE_REACH_PX * 1024;
      const std::int32_t gap = std::abs(second.y - target) - reach;
      const int ticks_needed = gap <= 0 ? 0 : gap / (FAST_STEP_PX * 1024) + 1;
      if (ticks_needed > second.ticks - first.ticks) {
        const std::int32_t lo = first.y - reach;
        const std::int32_t hi = first.y + reach;
        target = second.y < lo ? lo : (second.y > hi ? hi : second.y);
      }
    }
    mask |= steer_toward(s, target);
  }
  if (s.balls_in_play < BOT_BALLS_WANTED && s.balls_in_stock > 0) mask |= press(bot, BOT_LAUNCH);
  return mask;
}

}  // namespace

bool sim_bot_predict(const Stage& stage, int k, int horizon, BallArrival* out) {
  if (k < 0 || k >= MAX_BALLS || stage.balls[k].active == 0) return false;
  Grid grid;
  build_grid(stage, &grid);
  return predict_with(stage, &grid, k, horizon, out);
}

std::int32_t sim_bot_aim(const Stage& s, const BallArrival& arrival) {
  // The leftmost standing block, the nearest in y among equals: the ball can reach it.
  int best = -1;
  for (int i = 0; i < s.block_count && i < MAX_BLOCKS; ++i) {
    const Block& b = s.blocks[i];
    if (b.active == 0) continue;
    if (best < 0 || b.x < s.blocks[best].x ||
        (b.x == s.blocks[best].x &&
         std::abs(b.y * 1024 - arrival.y) < std::abs(s.blocks[best].y * 1024 - arrival.y))) {
      best = i;
    }
  }
  int off = 0;  // px the ball meets the paddle above its centre
  if (best >= 0) {
    const float dx = static_cast<float>(s.blocks[best].x - (s.paddle_x + 6));
    const float dy = static_cast<float>(s.blocks[best].y) - static_cast<float>(arrival.y) / 1024.0f;
    int want = static_cast<int>(std::lround(std::atan2(dy, dx) * 57.29578f));
    want = want < -55 ? -55 : (want > 55 ? 55 : want);
    // Leaving angle = mirrored angle - 2 off, so off = (mirrored - wanted) / 2.
    off = (signed_degrees(mirror_lr(arrival.angle)) - want) / 2;
    off = off < -AIM_LIMIT_PX ? -AIM_LIMIT_PX : (off > AIM_LIMIT_PX ? AIM_LIMIT_PX : off);
  }
  return arrival.y + off * 1024;
}

std::uint32_t sim_bot_next_mask(SimBot* bot, const GameFlow* flow) {
  std::uint32_t mask = 0;
  if (flow != nullptr) {
    if (flow->state == FLOW_TITLE) {
      mask = press(*bot, BOT_START);
    } else if (flow->state == FLOW_STAGE_PLAY && flow->stage != nullptr) {
      const Stage& s = *flow->stage;
      if (s.state == STAGE_STATE_PLAY) {
        mask = play_mask(*bot, s);
      } else if (s.state == STAGE_STATE_CLEAR || s.state == STAGE_STATE_GAME_OVER) {
        mask = press(*bot, BOT_START);
      }
    }
  }
  bot->last_mask = mask;
  return mask;
}
