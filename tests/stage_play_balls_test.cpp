/*
 * Checks one tick of ball movement against exact fixed-point numbers: the move, the loss on the
 * left, the walls, the paddle, the blocks and the items they release. Most tests put one ball on a
 * fresh stage through OneBall, run balls_step once, and read the ball, the counters and the
 * requested effects back. Where a collision depends on an exact spot, ball_arriving_at undoes the
 * move in advance. In the expected lists, effect 5 is a lost ball, 3 a wall, 2 the paddle and 4 a
 * block.
 */
#include "stage/stage_play.h"
#include "stage_play_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A pixel is 1024 units, so a ball with speed 1024 at angle 0 moves one pixel per tick. Angles are
// in degrees and y grows downward.
constexpr std::int32_t PX = FIXED_ONE;

// Runs one balls_step with a single ball and reports what became of it.
struct OneBall {
  std::unique_ptr<Stage> stage = make_play_stage();
  Ball& ball() { return stage->balls[0]; }
  // One ball in play and nine in stock keep the total at ten.
  void put(const Ball& b) {
    stage->balls[0] = b;
    stage->balls_in_play = 1;
    stage->balls_in_stock = 9;
  }
  void step() { balls_step(stage.get()); }
};

// Start position that lands exactly on (x, y) after one floored move.
Ball ball_arriving_at(std::int32_t x, std::int32_t y, std::int32_t angle, std::int32_t speed) {
  // The sum must use the same flooring as the move in balls_step, or the ball lands a unit off and
  // the edge cases test the wrong side. At angle 180 and speed 2048 the move is -2048, so the
  // start is x + 2048.
  return make_ball(x - floor_fixed(COS_TABLE[angle] * speed), y - floor_fixed(SIN_TABLE[angle] * speed),
                   angle, speed);
}

}  // namespace

TEST(Balls, MoveAndMeetTheWalls) {
  struct Case {
    const char* name;
    Ball start;
    std::int32_t x, y, angle, active, in_play;
    std::vector<int> effects;
  };
  // A wall turns the angle and then takes one step with it, along the blocked axis alone. The top
  // wall case goes 1024 up at 330, past the 6 px line, then 1022 down at 30, and ends 2 units
  // above its start; its x moves just once. The 2 units come from the tables, which hold 511 for
  // the sine of 30 but -512 for 330. The right wall is at 466 px, or 477184, and reaching it
  // counts as a hit.
  const Case cases[] = {
      {"free flight at 330", make_ball(200 * PX, 128 * PX, 330, 2048),
       200 * PX + 1772, 128 * PX - 1024, 330, 1, 1, {}},
      {"x becomes -1: lost", make_ball(1023, 128 * PX, 180, 1024), -1, 128 * PX, 180, 0, 0, {5}},
      {"lost ball still meets the top wall", make_ball(1000, 4096, 210, 2048),
       1000 - 1772, 4096 - 1022 + 1024, 150, 0, 0, {5, 3}},
      {"x becomes 477183: no wall", make_ball(477183 - 1024, 128 * PX, 0, 1024), 477183, 128 * PX, 0, 1, 1, {}},
      {"x becomes 477184: back one step", make_ball(477184 - 1024, 128 * PX, 0, 1024),
       477184 - 1024, 128 * PX, 180, 1, 1, {3}},
      {"right wall mirrors 30 to 150", make_ball(477000, 128 * PX, 30, 2048),
       477000 + 1772 - 1772, 128 * PX + 1022, 150, 1, 1, {3}},
      {"top wall", make_ball(200 * PX, 6 * PX + 500, 330, 2048),
       200 * PX + 1772, 6 * PX + 500 - 1024 + 1022, 30, 1, 1, {3}},
      {"bottom wall", make_ball(200 * PX, 250 * PX, 30, 2048),
       200 * PX + 1772, 250 * PX + 1022 - 1024, 330, 1, 1, {3}},
      {"exactly on the bottom line: no wall", make_ball(200 * PX, 250 * PX - 1022, 30, 2048),
       200 * PX + 1772, 250 * PX, 30, 1, 1, {}},
  };
  for (const Case& c : cases) {
    OneBall t;
    t.put(c.start);
    t.step();
    EXPECT_EQ(t.ball().x, c.x) << c.name;
    EXPECT_EQ(t.ball().y, c.y) << c.name;
    EXPECT_EQ(t.ball().angle, c.angle) << c.name;
    EXPECT_EQ(t.ball().active, c.active) << c.name;
    EXPECT_EQ(t.stage->balls_in_play, c.in_play) << c.name;
    EXPECT_EQ(effects_requested(), c.effects) << c.name;
  }
}

// At 3 px the ball is above the 6 px line, and at angle 0 its step back has no height, so it stays
// there and hits again each tick. The mirror is 360 minus the angle, which gives 360, then 0, then
// 360. The angle 360 therefore does occur and must be handled.
TEST(Balls, FlatBallAboveTheTopWallFlipsEveryTick) {
  OneBall t;
  t.put(make_ball(100 * PX, 3 * PX, 0, 1024));
  for (int tick = 1; tick <= 6; ++tick) {
    // The log keeps growing on the same stage, so it is cleared to leave just this tick's effect.
    sound_log_clear();
    t.step();
    EXPECT_EQ(t.ball().angle, tick % 2 == 1 ? 360 : 0) << tick;
    EXPECT_EQ(t.ball().y, 3 * PX) << tick;
    EXPECT_EQ(t.ball().x, (100 + tick) * PX) << tick;
    EXPECT_EQ(effects_requested(), std::vector<int>{3}) << tick;
  }
}

TEST(Balls, PaddleTurnsTheBallByWhereItHits) {
  // Paddle face at 24 px, centre at 128 px; off = how far above the centre.
  struct Case {
    const char* name;
    std::int32_t angle, x_after_move, off;
    bool hit;
    std::int32_t angle_out;
  };
  // The outgoing angle is 180 minus the incoming one, minus twice off, held to 60 or 300 in the
  // limited cases. For off 27 at 180 that is 0 - 54, or 306. For 120 with off -20 it is 60 + 40 =
  // 100, cut to 60. A hit needs off between -27 and 27 and an x above 10 px and up to 30 px after
  // the move.
  const Case cases[] = {
      {"centre at 150", 150, 25 * PX, 0, true, 30},
      {"centre at 210", 210, 25 * PX, 0, true, 330},
      {"off 27 at 180", 180, 25 * PX, 27, true, 306},
      {"off -27 at 180", 180, 25 * PX, -27, true, 54},
      {"120 off -20 limited to 60", 120, 25 * PX, -20, true, 60},
      {"240 off 20 limited to 300", 240, 25 * PX, 20, true, 300},
      {"off 28 misses", 180, 25 * PX, 28, false, 180},
      {"off -28 misses", 180, 25 * PX, -28, false, 180},
      {"front edge of the window", 180, 30 * PX, 0, true, 0},
      {"just past the front edge", 180, 30 * PX + 1, 0, false, 180},
      {"back edge of the window misses", 180, 10 * PX, 0, false, 180},
      {"just inside the back edge", 180, 10 * PX + 1, 0, true, 0},
  };
  for (const Case& c : cases) {
    OneBall t;
    t.put(ball_arriving_at(c.x_after_move, 128 * PX - c.off * PX, c.angle, 2048));
    t.step();
    EXPECT_EQ(t.ball().angle, c.angle_out) << c.name;
    // Each hit adds 100 to the speed; a miss leaves it alone.
    EXPECT_EQ(t.ball().speed, c.hit ? 2148 : 2048) << c.name;
    EXPECT_EQ(effects_requested(), c.hit ? std::vector<int>{2} : std::vector<int>{}) << c.name;
  }
}

TEST(Balls, OffIsTruncatedTowardZero) {
  // 27 px and 1023/1024 above the centre still counts as off 27; as far below is -27.
  struct Case { std::int32_t y; std::int32_t angle_out; };
  // Both balls are one unit short of 28 px from the centre. Rounding down would make the lower one
  // -28, which misses the paddle.
  const Case cases[] = {{128 * PX - 28 * PX + 1, 306}, {128 * PX + 28 * PX - 1, 54}};
  for (const Case& c : cases) {
    OneBall t;
    t.put(ball_arriving_at(25 * PX, c.y, 180, 2048));
    t.step();
    EXPECT_EQ(t.ball().angle, c.angle_out) << c.y;
  }
}

TEST(Balls, PaddleSpeedUpStopsAtTopSpeed) {
  struct Case { std::int32_t speed, top, out; };
  // The hit adds 100 and the sum is cut at top_speed: 4050 would give 4150 and becomes 4096, while
  // 3995 gives 4095 and stays.
  const Case cases[] = {{4050, 4096, 4096}, {3996, 4096, 4096}, {3995, 4096, 4095}};
  for (const Case& c : cases) {
    OneBall t;
    t.stage->top_speed = c.top;
    t.put(ball_arriving_at(25 * PX, 128 * PX, 180, c.speed));
    t.step();
    EXPECT_EQ(t.ball().speed, c.out) << c.speed;
  }
}

TEST(Balls, BallBehindThePaddleFaceIsPushedOutInWholeSteps) {
  OneBall t;
  t.put(ball_arriving_at(23 * PX, 128 * PX, 180, 2048));
  t.step();
  EXPECT_EQ(t.ball().angle, 0);
  // One step is enough to pass the face at 24 px. It uses the speed from before the hit, 2048, and
  // not the raised 2148.
  EXPECT_EQ(t.ball().x, 23 * PX + 2048);

  OneBall slow;  // 0.5 px per step: three steps to get out
  slow.put(ball_arriving_at(23 * PX - 100, 128 * PX, 180, 512));
  slow.step();
  // The ball is 1124 units short of the face. Two steps give 1024, so it takes a third.
  EXPECT_EQ(slow.ball().x, 23 * PX - 100 + 3 * 512);
}

// At speed 0 no step changes x, so a push-out that waited just for the face would loop forever. It
// has to give up, and the ball may stay behind the face.
TEST(Balls, PushOutEndsEvenWhenTheBallCannotMoveRight) {
  struct Case { const char* name; std::int32_t angle, speed; };
  const Case cases[] = {{"stopped", 180, 0}, {"straight down", 90, 2048}, {"straight up", 270, 2048}};
  for (const Case& c : cases) {
    OneBall t;
    t.put(make_ball(20 * PX, 128 * PX, c.angle, c.speed));
    t.step();  // must return
    EXPECT_LT(t.ball().x, 24 * PX) << c.name;
    EXPECT_EQ(effects_requested(), std::vector<int>{2}) << c.name;
  }
}

TEST(Balls, BlockBoxEdges) {
  struct Case { std::int32_t dx, dy; bool breaks; };
  // The box reaches 14 px (14336) to each side and 22 px (22528) up and down from the block's
  // centre. The limits themselves are outside.
  const Case cases[] = {
      {14335, 22527, true},  {-14335, -22527, true}, {14336, 0, false},
      {0, 22528, false},     {-14336, 0, false},     {0, -22528, false},
  };
  for (const Case& c : cases) {
    OneBall t;
    add_block(*t.stage, 200, 128);
    t.put(ball_arriving_at(200 * PX + c.dx, 128 * PX + c.dy, 90, 1024));
    t.step();
    EXPECT_EQ(t.stage->blocks[0].active, c.breaks ? 0 : 1) << c.dx << "," << c.dy;
    EXPECT_EQ(t.stage->blocks_left, c.breaks ? 0 : 1) << c.dx << "," << c.dy;
    EXPECT_EQ(effects_requested(), c.breaks ? std::vector<int>{4} : std::vector<int>{}) << c.dx << "," << c.dy;
  }
}

TEST(Balls, EveryBallInPlayReleasesAnItemWithTheAngleBeforeTheBounce) {
  auto stage = make_play_stage();
  add_block(*stage, 200, 128);
  // At 187 px the ball is 13 px left of the centre, just inside the box. The other two balls are
  // far away and matter through balls_in_play, which sets the number of items.
  stage->balls[0] = ball_arriving_at(187 * PX, 128 * PX, 30, 3000);  // will leave at 150
  stage->balls[4] = make_ball(300 * PX, 60 * PX, 0, 1024);
  stage->balls[7] = make_ball(300 * PX, 200 * PX, 0, 1024);
  stage->balls_in_play = 3;
  std::srand(77);
  int draws[6];
  // Each item takes two draws, first for the angle and then for the speed. Reseeding with the same
  // number makes balls_step use this same sequence.
  for (int& d : draws) d = std::rand();
  std::srand(77);
  balls_step(stage.get());
  EXPECT_EQ(stage->balls[0].angle, 150);
  for (int i = 0; i < 3; ++i) {
    const ScoreItem& item = stage->items[i];
    EXPECT_EQ(item.active, 1) << i;
    EXPECT_EQ(item.x, 200 * PX) << i;
    EXPECT_EQ(item.y, 128 * PX) << i;
    EXPECT_EQ(item.value, 10) << i;
    // The draw spreads the angle from 30 degrees below the ball's 30 to 29 above it: a remainder
    // of 0 gives 0 and 59 gives 59. Adding 330 instead of subtracting 30 keeps the sum from going
    // negative.
    EXPECT_EQ(item.angle, (draws[2 * i] % 60 + 30 + 330) % 360) << i;
    EXPECT_EQ(item.speed, draws[2 * i + 1] % 2000 + 6000) << i;
  }
  EXPECT_EQ(stage->items[3].active, 0);
}

TEST(Balls, BlockBounceFollowsTheCrossedFaces) {
  // Block centred at (200, 128) px; the ball stands at (X, Y) relative to the centre.
  struct Case {
    const char* name;
    std::int32_t dx, dy, angle, speed;
    std::int32_t angle_out, x_change, y_change;
  };
  // A side face turns the angle to 180 minus itself, a top or bottom face to 360 minus itself, and
  // both together reverse it: 228 becomes 48. The ball then takes one step at the new angle, along
  // the mirrored axes alone, with its speed unchanged. The bottom case moves 1772 in y and leaves
  // x as it was.
  const Case cases[] = {
      {"side face only", -13 * PX, 0, 30, 3000, 150, -2596, 0},
      {"both faces at their limits", -6639, -744, 228, 3000, 48, 2006, 2226},
      {"top face only", 0, -20 * PX, 90, 2048, 270, 0, -2048},
      {"bottom face only", 2 * PX, 20 * PX, 300, 2048, 60, 0, 1772},
      {"360 reads as 0", -13 * PX, 0, 360, 2048, 180, -2048, 0},
  };
  for (const Case& c : cases) {
    Ball ball = make_ball(200 * PX + c.dx, 128 * PX + c.dy, c.angle, c.speed);
    const Block block = make_block(200, 128);
    ball_bounce_block(&ball, &block);
    EXPECT_EQ(ball.angle, c.angle_out) << c.name;
    EXPECT_EQ(ball.x - (200 * PX + c.dx), c.x_change) << c.name;
    EXPECT_EQ(ball.y - (128 * PX + c.dy), c.y_change) << c.name;
    EXPECT_EQ(ball.speed, c.speed) << c.name;
  }
}

TEST(Balls, OneBallBreaksSeveralBlocksInOneTick) {
  // Between two stacked blocks, moving right: the first bounce sends it left, still
  // inside the second block's box, which sends it right again.
  OneBall t;
  // The ball arrives at (190, 144), 10 px beside and 16 px from the centre of each of the first
  // two blocks, so it is in both boxes. The third block is out of reach.
  add_block(*t.stage, 200, 128);
  add_block(*t.stage, 200, 160);
  add_block(*t.stage, 300, 160);
  t.put(ball_arriving_at(190 * PX, 144 * PX, 0, 1024));
  t.step();
  EXPECT_EQ(t.stage->blocks[0].active, 0);
  EXPECT_EQ(t.stage->blocks[1].active, 0);
  EXPECT_EQ(t.stage->blocks[2].active, 1);
  EXPECT_EQ(t.stage->blocks_left, 1);
  EXPECT_EQ(t.ball().angle, 0);
  // The first bounce takes it 1 px left to 189 and the second 1 px right again. The second block
  // is checked against the position and angle the first one left.
  EXPECT_EQ(t.ball().x, 190 * PX);
  EXPECT_EQ(effects_requested(), (std::vector<int>{4, 4}));
  EXPECT_EQ(t.stage->items[1].active, 1);
  EXPECT_EQ(t.stage->items[2].active, 0);
}

TEST(Balls, BallStepsRoundTowardMinusInfinity) {
  // 1023 x 1000 / 1024 = 999.02: a ball moving left loses 1000, a score item 999
  // (see the item tests).
  OneBall t;
  t.put(make_ball(200 * PX, 128 * PX, 181, 1000));
  t.step();
  EXPECT_EQ(t.ball().x, 200 * PX - 1000);
  // 17 x 1000 / 1024 = 16.6, which rounds down to a full 17 on the way up.
  EXPECT_EQ(t.ball().y, 128 * PX - 17);
}
