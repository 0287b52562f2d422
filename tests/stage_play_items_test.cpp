/*
 * Checks how score items are released, slowed, turned home and collected, and how the balls fly
 * home after a clear. item_spawn fills a free slot with two random draws; items_step then slows
 * the item while its countdown runs and afterwards steers it to the paddle, where it adds its
 * value to the score. balls_recall_step does the same kind of homing for balls and moves each one
 * from balls_in_play to balls_in_stock. The two differ in rounding: item steps are cut toward
 * zero, ball steps are floored.
 */
#include "stage/stage_play.h"
#include "stage_play_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::int32_t PX = FIXED_ONE;

// The parameters come in a different order from the fields of ScoreItem, where the countdown
// precedes the speed and the angle. Every item made here is worth 10.
ScoreItem make_item(std::int32_t x, std::int32_t y, std::int32_t angle, std::int32_t speed,
                    std::int32_t countdown) {
  return ScoreItem{1, x, y, countdown, speed, angle, 10};
}

}  // namespace

TEST(Items, SlowDownForSixteenTicksThenHomeAndSpeedUp) {
  struct Case {
    std::int32_t start_speed;
    std::vector<std::pair<int, std::int32_t>> speed_after_tick;
    std::int32_t final_speed;
  };
  // Each tick takes off 512 while the speed allows it: 6000 falls to 368 after 11 ticks and then
  // holds, since another 512 would go below zero. From tick 16 on, 512 is added instead. Fourteen
  // speed-ups take 368 to 7536 in tick 29, and the rest of the 34 ticks show that it stays there.
  const Case cases[] = {
      {6000, {{1, 5488}, {2, 4976}, {11, 368}, {12, 368}, {15, 368}, {16, 880}, {17, 1392}}, 7536},
      {7999, {{1, 7487}, {14, 831}, {15, 319}, {16, 831}, {17, 1343}}, 7487},
  };
  for (const Case& c : cases) {
    auto stage = make_play_stage();
    // Far right of the paddle, flying away from it.
    stage->items[0] = make_item(400 * PX, 128 * PX, 0, c.start_speed, 16);
    // The start values fill index 0, so index n holds the state after tick n.
    std::vector<std::int32_t> speeds{c.start_speed};
    std::vector<std::int32_t> angles{0};
    for (int tick = 1; tick <= 34; ++tick) {
      items_step(stage.get());
      speeds.push_back(stage->items[0].speed);
      angles.push_back(stage->items[0].angle);
    }
    ASSERT_EQ(stage->items[0].active, 1) << c.start_speed;
    for (const auto& [tick, speed] : c.speed_after_tick) {
      EXPECT_EQ(speeds[tick], speed) << c.start_speed << " tick " << tick;
    }
    // Once homing it never passes its last speed-up.
    EXPECT_EQ(*std::max_element(speeds.begin() + 16, speeds.end()), c.final_speed) << c.start_speed;
    EXPECT_EQ(speeds.back(), c.final_speed) << c.start_speed;
    // The turn toward the paddle (straight left: 180) starts in the 16th tick.
    EXPECT_EQ(angles[15], 0) << c.start_speed;
    // The countdown of 16 runs out in the 16th tick, and the first turn of 8 degrees happens in
    // that same tick.
    EXPECT_EQ(angles[16], 8) << c.start_speed;
    EXPECT_EQ(stage->items[0].countdown, 0) << c.start_speed;
  }
}

TEST(Items, SpawnFansOutAroundTheBallsAngle) {
  auto stage = make_play_stage();
  std::srand(3);
  std::vector<int> draws(2 * MAX_ITEMS);
  for (int& d : draws) d = std::rand();
  std::srand(3);
  // This fills every slot, and item i lands in slot i because the first free one is taken. The
  // position is given in whole pixels and stored in fixed point.
  for (int i = 0; i < MAX_ITEMS; ++i) item_spawn(stage.get(), 312, 48, 330, 10);
  for (int i = 0; i < MAX_ITEMS; ++i) {
    const ScoreItem& item = stage->items[i];
    ASSERT_EQ(item.active, 1) << i;
    EXPECT_EQ(item.x, 312 * PX) << i;
    EXPECT_EQ(item.y, 48 * PX) << i;
    EXPECT_EQ(item.countdown, 16) << i;
    EXPECT_EQ(item.value, 10) << i;
    // 660 is the ball's 330 plus another 330, which stands for minus 30. The result runs from 300
    // to 359.
    EXPECT_EQ(item.angle, (draws[2 * i] % 60 + 660) % 360) << i;
    EXPECT_GE(item.angle, 300) << i;
    EXPECT_LE(item.angle, 359) << i;
    EXPECT_EQ(item.speed, draws[2 * i + 1] % 2000 + 6000) << i;
  }
}

TEST(Items, FullTableDropsNewItemsWithoutDrawing) {
  auto stage = make_play_stage();
  for (ScoreItem& item : stage->items) item = make_item(300 * PX, 128 * PX, 0, 6000, 16);
  std::srand(9);
  const int first = std::rand();
  std::srand(9);
  item_spawn(stage.get(), 100, 100, 0, 50);
  // Getting the first number of the sequence shows that the dropped item drew nothing. A lost item
  // must not shift the random numbers that follow.
  EXPECT_EQ(std::rand(), first);
  for (const ScoreItem& item : stage->items) EXPECT_EQ(item.value, 10);

  // A block broken now still breaks; its items are simply not there.
  add_block(*stage, 200, 128);
  stage->balls[0] = make_ball(199 * PX, 128 * PX, 0, 1024);
  // With four balls counted in play the block asks for four items, and all four are dropped.
  stage->balls_in_play = 4;
  balls_step(stage.get());
  EXPECT_EQ(stage->blocks_left, 0);
  EXPECT_EQ(stage->blocks[0].active, 0);
  for (const ScoreItem& item : stage->items) EXPECT_EQ(item.x, 300 * PX);
}

TEST(Items, TurnEightDegreesTheShortWayRound) {
  struct Case { std::int32_t angle, target, out; };
  // The turn is a fixed 8 degrees and does not stop at the target: an item already at 180 goes to
  // 172, so it swings about its course. Results wrap, as 355 + 8 gives 3 and 5 - 8 gives 357. For
  // 200 toward 10 the way up is 170 degrees and the way down 190, so it turns up to 208. The angle
  // 360 is not folded into 0 first, hence 8 instead of 352.
  const Case cases[] = {
      {10, 350, 2},  {350, 10, 358}, {180, 180, 172}, {0, 0, 352},  {360, 0, 8},
      {0, 180, 8},   {180, 0, 172},  {90, 270, 98},   {5, 355, 357}, {100, 90, 92},
      {90, 100, 98}, {355, 5, 3},    {200, 10, 208},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(homing_turn(c.angle, c.target), c.out) << c.angle << " toward " << c.target;
  }
}

TEST(Items, CollectedOncePastThePaddleFaceWhateverTheHeight) {
  struct Case { const char* name; std::int32_t x_after, y; bool collected; };
  const Case cases[] = {
      {"level with the paddle", 24 * PX - 1, 128 * PX, true},
      {"far above the field", 24 * PX - 1, -300 * PX, true},
      {"far below the field", 24 * PX - 1, 900 * PX, true},
      {"on the face", 24 * PX, 128 * PX, false},
  };
  for (const Case& c : cases) {
    auto stage = make_play_stage();
    stage->score = 500;
    // The start is one full step to the right of the wanted spot. The step uses the speed from
    // before this tick's slow-down, 2000 and not 1488.
    stage->items[5] = make_item(c.x_after + 2000, c.y, 180, 2000, 4);
    items_step(stage.get());
    EXPECT_EQ(stage->items[5].x, c.x_after) << c.name;
    EXPECT_EQ(stage->items[5].active, c.collected ? 0 : 1) << c.name;
    EXPECT_EQ(stage->score, c.collected ? 510 : 500) << c.name;
    EXPECT_EQ(effects_requested(), c.collected ? std::vector<int>{1} : std::vector<int>{}) << c.name;
  }
}

TEST(Items, ItemStepsRoundTowardZero) {
  // 1023 x 1000 / 1024 = 999.02 and 17 x 1000 / 1024 = 16.6: toward zero, where a
  // ball's floored step would be 1000 and 17.
  auto stage = make_play_stage();
  stage->items[0] = make_item(200 * PX, -50 * PX, 181, 1000, 16);
  items_step(stage.get());
  EXPECT_EQ(stage->items[0].x, 200 * PX - 999);
  EXPECT_EQ(stage->items[0].y, -50 * PX - 16);
}

TEST(Recall, BallsWaitNinetyTicksThenFlyHomeFaster) {
  struct Case {
    const char* name;
    std::int32_t state_ticks, angle, speed;
    std::int32_t dx, dy, speed_out;
  };
  // The ball moves at its old speed first and gains 256 afterwards: on tick 90 it goes 4096 and
  // leaves with 4352. The gain is given up to a speed of 7167, so 7423 can be reached although
  // 7168 gets no more.
  const Case cases[] = {
      {"tick 89 of the clear: still", 89, 0, 4096, 0, 0, 4096},
      {"tick 90: old speed, then faster", 90, 0, 4096, 4096, 0, 4352},
      {"tick 91 at the raised speed", 91, 8, 4352, 4309, 603, 4608},
      {"floored steps", 95, 181, 1000, -1000, -17, 1256},
      {"last speed-up", 95, 0, 7167, 7167, 0, 7423},
      {"no speed-up above 7167", 95, 0, 7168, 7168, 0, 7168},
  };
  for (const Case& c : cases) {
    auto stage = make_play_stage();
    stage->state = STAGE_STATE_CLEAR;
    stage->state_ticks = c.state_ticks;
    stage->balls[2] = make_ball(300 * PX, 128 * PX, c.angle, c.speed);
    stage->balls_in_play = 1;
    balls_recall_step(stage.get());
    const Ball& b = stage->balls[2];
    EXPECT_EQ(b.x - 300 * PX, c.dx) << c.name;
    EXPECT_EQ(b.y - 128 * PX, c.dy) << c.name;
    EXPECT_EQ(b.speed, c.speed_out) << c.name;
    EXPECT_EQ(b.active, 1) << c.name;
  }
}

TEST(Recall, EveryBallHomeGoesBackToTheStock) {
  auto stage = make_play_stage();
  stage->state = STAGE_STATE_CLEAR;
  stage->state_ticks = 90;
  // One step of 4096 takes this ball and the next past the face at 24 px in the same call. Their
  // heights, 20 and 240 px, do not matter.
  stage->balls[0] = make_ball(24 * PX + 100, 20 * PX, 180, 4096);
  stage->balls[3] = make_ball(24 * PX + 100, 240 * PX, 180, 4096);
  stage->balls[5] = make_ball(400 * PX, 40 * PX, 45, 2048);
  stage->balls_in_play = 3;
  stage->balls_in_stock = 2;
  balls_recall_step(stage.get());
  EXPECT_EQ(stage->balls[0].active, 0);
  EXPECT_EQ(stage->balls[3].active, 0);
  EXPECT_EQ(stage->balls[5].active, 1);
  EXPECT_EQ(stage->balls_in_play, 1);
  // The two balls home move from one counter to the other, so the sum stays at five.
  EXPECT_EQ(stage->balls_in_stock, 4);
  EXPECT_EQ(effects_requested(), (std::vector<int>{1, 1}));

  // The last one turns round and comes home too.
  for (int tick = 0; tick < 1000 && stage->balls[5].active == 1; ++tick) {
    // stage_tick is not running here, so the test advances the counter itself. The bound of 1000
    // turns a ball that fails to come home into a failed check instead of an endless loop.
    stage->state_ticks += 1;
    balls_recall_step(stage.get());
  }
  EXPECT_EQ(stage->balls[5].active, 0);
  EXPECT_EQ(stage->balls_in_play, 0);
  EXPECT_EQ(stage->balls_in_stock, 5);
  EXPECT_EQ(effects_requested(), (std::vector<int>{1, 1, 1}));
}
