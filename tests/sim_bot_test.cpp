// The autoplay bot: its ball prediction against the game's own motion, and its presses.
#include "flow/gameflow.h"
#include "input/input.h"
#include "sim_bot.h"
#include "stage/stage_play.h"
#include "stage_play_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct PredictCase {
  const char* what;
  Ball ball;
  std::vector<std::pair<int, int>> blocks;  // centres, whole px
};

// Runs the game's balls_step with the paddle centred where the bot said the ball would
// be; returns the tick of the paddle hit, or 0 when the ball is lost or never comes.
int ticks_to_paddle_hit(Stage* stage, int limit) {
  for (int t = 1; t <= limit; ++t) {
    sound_log_clear();
    balls_step(stage);
    for (int e : effects_requested()) {
      if (e == SE_PADDLE) return t;
    }
    if (stage->balls_in_play == 0) return 0;
  }
  return 0;
}

TEST(SimBot, PredictsTheTickAndHeightTheGameBringsABallToThePaddle) {
  const PredictCase cases[] = {
      {"straight in", make_ball(300 * 1024, 100 * 1024, 160, 3000), {}},
      {"off the top wall", make_ball(200 * 1024, 30 * 1024, 200, 2048), {}},
      {"off the right and bottom walls", make_ball(100 * 1024, 128 * 1024, 20, 4000), {}},
      {"back from a column of blocks",
       make_ball(120 * 1024, 60 * 1024, 330, 4500),
       {{300, 16}, {300, 48}, {300, 80}, {300, 112}, {300, 144}, {300, 176}}},
      {"through a gap, then a block corner",
       make_ball(60 * 1024, 200 * 1024, 10, 5000),
       {{200, 144}, {200, 240}, {360, 208}, {344, 208}}},
  };
  for (const PredictCase& c : cases) {
    auto stage = make_play_stage();
    stage->top_speed = 7000;
    for (const auto& [x, y] : c.blocks) add_block(*stage, x, y);
    stage->balls[3] = c.ball;
    stage->balls_in_play = 1;
    BallArrival arrival{};
    ASSERT_TRUE(sim_bot_predict(*stage, 3, BOT_HORIZON, &arrival)) << c.what;
    const std::int32_t lo = stage->paddle_length / 2 * 1024;
    const std::int32_t hi = (256 - stage->paddle_length / 2) * 1024;
    stage->paddle_y = arrival.y < lo ? lo : (arrival.y > hi ? hi : arrival.y);
    EXPECT_EQ(ticks_to_paddle_hit(stage.get(), BOT_HORIZON), arrival.ticks) << c.what;
  }
}

TEST(SimBot, PressesAreReleasedInBetweenSoEachOneIsNew) {
  auto flow = std::make_unique<GameFlow>();
  auto stage = make_play_stage();
  flow->stage = stage.get();
  SimBot bot;
  struct Step {
    int flow_state;
    int stage_state;
    int balls_in_play;
    std::uint32_t pressed_bits;  // start or launch bits the bot holds this tick
  };
  // Title: start, let go, start. Playing with no ball: launch, let go, launch; with
  // three in play no launch. Clear and game over: start, let go.
  const Step steps[] = {
      {FLOW_TITLE, 0, 0, BOT_START},
      {FLOW_TITLE, 0, 0, 0},
      {FLOW_TITLE, 0, 0, BOT_START},
      {FLOW_STAGE_PLAY, STAGE_STATE_PLAY, 0, BOT_LAUNCH},
      {FLOW_STAGE_PLAY, STAGE_STATE_PLAY, 0, 0},
      {FLOW_STAGE_PLAY, STAGE_STATE_PLAY, 0, BOT_LAUNCH},
      {FLOW_STAGE_PLAY, STAGE_STATE_PLAY, 3, 0},
      {FLOW_STAGE_PLAY, STAGE_STATE_CLEAR, 0, BOT_START},
      {FLOW_STAGE_PLAY, STAGE_STATE_CLEAR, 0, 0},
      {FLOW_STAGE_PLAY, STAGE_STATE_GAME_OVER, 0, BOT_START},
      {FLOW_ENDING, STAGE_STATE_END, 0, 0},
  };
  int i = 0;
  for (const Step& s : steps) {
    flow->state = s.flow_state;
    stage->state = s.stage_state;
    stage->balls_in_play = s.balls_in_play;
    for (int k = 0; k < MAX_BALLS; ++k) {
      stage->balls[k] = k < s.balls_in_play ? make_ball((100 + 20 * k) * 1024, 128 * 1024, 0, 2048)
                                            : Ball{};
    }
    const std::uint32_t mask = sim_bot_next_mask(&bot, flow.get());
    EXPECT_EQ(mask & (BOT_START | BOT_LAUNCH), s.pressed_bits) << "step " << i;
    ++i;
  }
  EXPECT_EQ(sim_bot_next_mask(&bot, nullptr), 0u);
}

TEST(SimBot, SteersFastTowardAFarBallAndSlowsWhenClose) {
  auto flow = std::make_unique<GameFlow>();
  auto stage = make_play_stage();
  flow->state = FLOW_STAGE_PLAY;
  flow->stage = stage.get();
  stage->balls_in_stock = 0;  // nothing to launch
  stage->balls[0] = make_ball(200 * 1024, 220 * 1024, 180, 2048);  // straight in, low
  stage->balls_in_play = 1;
  SimBot bot;
  bot.runs = 1;  // the first run aims straight at its target
  EXPECT_EQ(sim_bot_next_mask(&bot, flow.get()), BTN_DOWN | BOT_FAST);
  stage->balls[0].y = 40 * 1024;  // high above
  EXPECT_EQ(sim_bot_next_mask(&bot, flow.get()), BTN_UP | BOT_FAST);
  BallArrival arrival{};
  ASSERT_TRUE(sim_bot_predict(*stage, 0, BOT_HORIZON, &arrival));
  stage->paddle_y = sim_bot_aim(*stage, arrival) + 3072;  // one normal step below its aim
  EXPECT_EQ(sim_bot_next_mask(&bot, flow.get()), BTN_UP);
}

// The weaker bots that measure what ordinary players reach: a disturbed aim and fewer
// balls in play.
TEST(SimBot, WeakerPlayDisturbsTheAimAndLaunchesFewerBalls) {
  auto flow = std::make_unique<GameFlow>();
  auto stage = make_play_stage();
  flow->state = FLOW_STAGE_PLAY;
  flow->stage = stage.get();
  stage->balls_in_stock = 0;
  stage->balls[0] = make_ball(300 * 1024, 128 * 1024, 180, 2048);
  stage->balls_in_play = 1;
  BallArrival arrival{};
  ASSERT_TRUE(sim_bot_predict(*stage, 0, BOT_HORIZON, &arrival));
  stage->paddle_y = sim_bot_aim(*stage, arrival);  // already where the best aim wants it
  for (const std::int32_t miss : {0, 20}) {
    SimBot bot;
    bot.runs = 1;  // the first run aims straight at its target
    bot.miss_px = miss;
    int moves = 0;
    for (int period = 0; period < 20; ++period) {
      bot.tick = static_cast<std::int64_t>(period) * BOT_MISS_TICKS;
      if ((sim_bot_next_mask(&bot, flow.get()) & (BTN_UP | BTN_DOWN)) != 0) ++moves;
    }
    if (miss == 0) {
      EXPECT_EQ(moves, 0) << "the undisturbed bot stays at its aim";
    } else {
      EXPECT_GT(moves, 10) << "a disturbed aim of up to 20 px mostly lies more than half a step away";
    }
  }
  stage->balls_in_stock = 5;
  for (const int wanted : {1, 2}) {
    SimBot bot;
    bot.balls_wanted = wanted;
    const bool launches = (sim_bot_next_mask(&bot, flow.get()) & BOT_LAUNCH) != 0;
    EXPECT_EQ(launches, wanted > 1) << wanted << " wanted, one in play";
  }
}

}  // namespace
