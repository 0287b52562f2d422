// The autoplay bot: a simple player that reads the game's records after each tick and
// chooses the pad-0 mask to hold during the next one, as a player watching the screen
// would. It starts runs, steers the paddle under the balls, launches, and leaves the
// clear and game-over screens.
#pragma once

#include "flow/gameflow.h"
#include "stage/stage.h"

#include <cstdint>

// Buttons the bot uses; each has one job so presses never collide.
constexpr std::uint32_t BOT_LAUNCH = 0x20;  // BTN_2 (x): launch only
constexpr std::uint32_t BOT_FAST = 0x40;    // BTN_3 (c): fast paddle only
constexpr std::uint32_t BOT_START = 0x80;   // BTN_4 (v): start and continue
// Launch while fewer balls than this are in play (unless --bot-balls says otherwise).
constexpr int BOT_BALLS_WANTED = 3;
// Ticks a ball's path is followed ahead when looking for its arrival at the paddle.
constexpr int BOT_HORIZON = 600;
// The paddle's meeting point is planned with care only for a ball due this soon.
constexpr int BOT_PLAN_TICKS = 60;

struct SimBot {
  std::uint32_t last_mask = 0;  // what the bot held during the previous tick
  std::int64_t tick = 0;        // calls so far
  std::uint64_t plan_key = 0;   // the predicted returns the current plan was made for
  std::int32_t plan_target = 0; // paddle y that plan chose, 1/1024 px
  std::int32_t blocks_left = -1;  // as last seen, to notice breaks
  std::int64_t quiet_ticks = 0;   // playing ticks since a block last broke
  int runs = 0;                   // runs started; each aims a little differently, so
                                  // a run that failed is not played the same way again
  std::int32_t miss_px = 0;       // 0: the bot's best play; N: every aim is off by up to
                                  // N px, drawn anew every BOT_MISS_TICKS, for weaker play
  int balls_wanted = BOT_BALLS_WANTED;  // launches while fewer balls than this are in play
};

// How long one disturbance of the aim holds (a player's wobble, not a per-tick jitter).
constexpr int BOT_MISS_TICKS = 40;

// Where and when a ball will first be at the paddle's face, following the game's own
// motion rules (walls and blocks, assuming the blocks it meets break as it goes).
struct BallArrival {
  int ticks;           // ticks from now until the tick that hits the paddle
  std::int32_t y;      // ball centre y at that tick, 1/1024 px
  std::int32_t angle;  // its direction then, before the paddle turns it
};

// Follows ball k of the stage for up to horizon ticks. Returns false when the ball is
// lost first or does not arrive within the horizon.
[[nodiscard]] bool sim_bot_predict(const Stage& stage, int k, int horizon, BallArrival* out);

// The paddle y (1/1024 px) the bot wants so that a ball arriving as predicted leaves
// toward the leftmost standing block.
std::int32_t sim_bot_aim(const Stage& stage, const BallArrival& arrival);

// The mask to hold during the next tick, given the records as the last tick left them.
std::uint32_t sim_bot_next_mask(SimBot* bot, const GameFlow* flow);
