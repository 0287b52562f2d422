#include "sim_bot.h"

#include "fixed/fixed.h"
#include "input/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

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
constexpr std::int64_t QUIET_TICKS = 400;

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

// Moves the ball tick by tick until it is at the paddle's face (true, the ball left as
// it is there before the paddle turns it) or lost or out of time (false).
bool advance(const Stage& s, Grid* g, Ball* ball, int horizon, int* ticks) {
  const std::int32_t window_lo = (s.paddle_x - 14) * 1024;
  const std::int32_t window_hi = (s.paddle_x + 6) * 1024;
  for (int t = 1; t <= horizon; ++t) {
    ball->x += step_of(COS_TABLE[ball->angle], ball->speed);
    ball->y += step_of(SIN_TABLE[ball->angle], ball->speed);
    if (ball->x < 0) return false;
    if (ball->x > RIGHT_WALL) {
      ball->angle = mirror_lr(ball->angle);
      ball->x += step_of(COS_TABLE[ball->angle], ball->speed);
    }
    if (ball->y < ball->half_height * 1024) {
      ball->angle = mirror_ud(ball->angle);
      ball->y += step_of(SIN_TABLE[ball->angle], ball->speed);
    }
    if (ball->y > (256 - ball->half_height) * 1024) {
      ball->angle = mirror_ud(ball->angle);
      ball->y += step_of(SIN_TABLE[ball->angle], ball->speed);
    }
    if (ball->x > window_lo && ball->x <= window_hi) {
      *ticks = t;
      return true;
    }
    hit_blocks(s, g, ball);
  }
  return false;
}

// The game's paddle hit for a ball met `off` whole px above the paddle's centre, then
// the blocks of that same tick.
void paddle_hit(const Stage& s, Grid* g, Ball* ball, int off) {
  ball->angle = mirror_lr(ball->angle);
  while (ball->x < s.paddle_x * 1024) ball->x += step_of(COS_TABLE[ball->angle], ball->speed);
  int a = (ball->angle - 2 * off + 360) % 360;
  if (a > 179 && a <= 299) a = 300;
  if (a <= 179 && a > 60) a = 60;
  ball->angle = a;
  ball->speed = ball->speed + 100 > s.top_speed ? s.top_speed : ball->speed + 100;
  hit_blocks(s, g, ball);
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
  if (dist <= 1536) return 0;  // within half a step: still
  std::uint32_t mask = d < 0 ? BTN_UP : BTN_DOWN;
  if (dist >= 4608) mask |= BOT_FAST;  // 4.5 px or more: a fast step lands closer
  return mask;
}

std::uint32_t press(const SimBot& bot, std::uint32_t button) {
  return (bot.last_mask & button) != 0 ? 0 : button;  // release, so the next one is new
}

struct Arrival {
  int ball;
  int ticks;
  Ball at;  // the ball as it reaches the paddle
  Grid grid;  // blocks as that path leaves them
};

// Whether one paddle can take a ball at y1 after t1 ticks and another at y2 after t2,
// each anywhere within `reach` of the paddle's centre.
bool both_reachable(std::int32_t y1, int t1, std::int32_t y2, int t2, std::int32_t reach) {
  const std::int32_t gap = std::abs(y1 - y2) - reach;
  return gap <= FAST_STEP_PX * 1024 * std::abs(t1 - t2);
}

// Chooses where the paddle meets the ball due first: in reach now, leaving time for the
// next ball, not sending this one back at the same moment as another far away, and
// aimed at the standing blocks.
std::int32_t plan_hit(const Stage& s, const std::vector<Arrival>& due, std::int32_t jitter) {
  const Arrival& a = due[0];
  std::int32_t best_target = a.at.y;
  long best_cost = -1;
  const std::int32_t want =
      sim_bot_aim(s, BallArrival{a.ticks, a.at.y, a.at.angle}) - a.at.y + jitter;
  for (int off = -PADDLE_REACH_PX; off <= PADDLE_REACH_PX; off += 2) {
    const std::int32_t target = clamp_paddle(s, a.at.y + off * 1024);
    const int real_off = (target - a.at.y) / 1024;  // toward zero, as the game measures it
    if (std::abs(real_off) >= s.paddle_length / 2) continue;
    long cost = std::abs(target - a.at.y - want) / 256;
    const std::int32_t late = std::abs(target - s.paddle_y) - FAST_STEP_PX * 1024 * a.ticks;
    if (late > 0) cost += 100000 + late / 64;
    for (std::size_t i = 1; i < due.size(); ++i) {
      if (!both_reachable(target, a.ticks, due[i].at.y, due[i].ticks, PADDLE_REACH_PX * 1024)) {
        cost += 20000 / static_cast<long>(i);
      }
    }
    // Where this ball comes back next, against the others' first returns.
    Ball next = a.at;
    Grid g = a.grid;
    paddle_hit(s, &g, &next, real_off);
    int back = 0;
    if (advance(s, &g, &next, BOT_HORIZON, &back)) {
      for (std::size_t i = 1; i < due.size(); ++i) {
        if (!both_reachable(next.y, a.ticks + back, due[i].at.y, due[i].ticks,
                            2 * PADDLE_REACH_PX * 1024)) {
          cost += 5000;
        }
      }
    }
    if (best_cost < 0 || cost < best_cost) {
      best_cost = cost;
      best_target = target;
    }
  }
  return best_target;
}

// The disturbance of the aim for weaker play: -miss_px..miss_px px, the same for
// BOT_MISS_TICKS ticks, from a fixed hash of the tick so every run repeats exactly.
std::int32_t aim_error(const SimBot& bot) {
  if (bot.miss_px <= 0) return 0;
  std::uint64_t h = static_cast<std::uint64_t>(bot.tick / BOT_MISS_TICKS) + 0x9e3779b97f4a7c15ull;
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
  h ^= h >> 31;
  const std::int64_t span = 2 * static_cast<std::int64_t>(bot.miss_px) + 1;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(h % static_cast<std::uint64_t>(span)) -
                                   bot.miss_px) * 1024;
}

std::uint32_t play_mask(SimBot* bot, const Stage& s) {
  // A ball can settle into a loop that misses every standing block; when nothing has
  // broken for a while, shift the aim by a changing amount to get out of it.
  bot->quiet_ticks = s.blocks_left == bot->blocks_left ? bot->quiet_ticks + 1 : 0;
  bot->blocks_left = s.blocks_left;
  const std::int64_t quiet_periods = bot->quiet_ticks / QUIET_TICKS;
  const std::int32_t run_bias = (bot->runs * 3 % 7 - 3) * 1024;
  const std::int32_t jitter =
      run_bias +
      (quiet_periods == 0 ? 0 : static_cast<std::int32_t>((quiet_periods * 7) % 31 - 15) * 1024);
  Grid grid;
  build_grid(s, &grid);
  std::vector<Arrival> due;
  for (int k = 0; k < MAX_BALLS; ++k) {
    if (s.balls[k].active == 0) continue;
    Arrival a{k, 0, s.balls[k], grid};
    if (advance(s, &a.grid, &a.at, BOT_HORIZON, &a.ticks)) due.push_back(a);
  }
  std::sort(due.begin(), due.end(),
            [](const Arrival& x, const Arrival& y) { return x.ticks < y.ticks; });
  std::uint32_t mask = 0;
  if (!due.empty()) {
    std::int32_t target = 0;
    if (due[0].ticks > BOT_PLAN_TICKS) {
      target = sim_bot_aim(s, BallArrival{due[0].ticks, due[0].at.y, due[0].at.angle}) + jitter;
    } else {
      // Plans hold while the predicted returns stay the same, so most ticks reuse one.
      std::uint64_t key = 1469598103934665603ull ^ static_cast<std::uint64_t>(jitter);
      for (const Arrival& a : due) {
        for (std::int64_t v : {std::int64_t{a.ball}, bot->tick + a.ticks, std::int64_t{a.at.y},
                               std::int64_t{a.at.angle}}) {
          key = (key ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
        }
      }
      if (key != bot->plan_key) {
        bot->plan_key = key;
        bot->plan_target = plan_hit(s, due, jitter);
      }
      target = bot->plan_target;
    }
    mask |= steer_toward(s, target + aim_error(*bot));
  }
  if (s.balls_in_play < bot->balls_wanted && s.balls_in_stock > 0) mask |= press(*bot, BOT_LAUNCH);
  return mask;
}

}  // namespace

bool sim_bot_predict(const Stage& stage, int k, int horizon, BallArrival* out) {
  if (k < 0 || k >= MAX_BALLS || stage.balls[k].active == 0) return false;
  Grid grid;
  build_grid(stage, &grid);
  Ball ball = stage.balls[k];
  int ticks = 0;
  if (!advance(stage, &grid, &ball, horizon, &ticks)) return false;
  *out = BallArrival{ticks, ball.y, ball.angle};
  return true;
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
      if (mask != 0) ++bot->runs;
    } else if (flow->state == FLOW_STAGE_PLAY && flow->stage != nullptr) {
      const Stage& s = *flow->stage;
      if (s.state == STAGE_STATE_PLAY) {
        mask = play_mask(bot, s);
      } else if (s.state == STAGE_STATE_CLEAR || s.state == STAGE_STATE_GAME_OVER) {
        mask = press(*bot, BOT_START);
      }
    }
  }
  bot->last_mask = mask;
  ++bot->tick;
  return mask;
}
