#include "fixed/fixed.h"
#include "fixed/wait_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(AngleTables, MatchTheListedEntries) {
  struct Case { int d, sin, cos; };
  constexpr Case cases[] = {
      {0, 0, 1024},      {30, 511, 886},     {60, 886, 512},     {90, 1024, 0},
      {120, 886, -511},  {150, 512, -886},   {180, 0, -1024},    {210, -511, -886},
      {240, -886, -512}, {270, -1024, 0},    {300, -886, 511},   {330, -512, 886},
      {360, 0, 1024},    {1, 17, 1023},      {10, 177, 1008},    {45, 724, 724},
      {89, 1023, 17},    {135, 724, -724},   {181, -17, -1023},  {359, -17, 1023},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SIN_TABLE[c.d], c.sin) << "sin " << c.d;
    EXPECT_EQ(COS_TABLE[c.d], c.cos) << "cos " << c.d;
  }
}

TEST(FixedPoint, FloorAndTruncationDifferOnlyBelowZero) {
  EXPECT_EQ(floor_fixed(-1), -1);
  EXPECT_EQ(trunc_fixed(-1), 0);
  EXPECT_EQ(floor_fixed(-1025), -2);
  EXPECT_EQ(trunc_fixed(-1025), -1);
  EXPECT_EQ(floor_fixed(2048), 2);
  EXPECT_EQ(trunc_fixed(2048), 2);
  // A ball at direction 0 and speed 2048 moves two pixels right and none down.
  EXPECT_EQ(floor_fixed(COS_TABLE[0] * 2048), 2048);
  EXPECT_EQ(floor_fixed(SIN_TABLE[0] * 2048), 0);
}

TEST(FixedPoint, Mod360AlwaysLandsInRange) {
  EXPECT_EQ(mod360(-30), 330);
  EXPECT_EQ(mod360(360), 0);
  EXPECT_EQ(mod360(-360), 0);
  EXPECT_EQ(mod360(725), 5);
}

TEST(Heading, PointsTowardTheTarget) {
  struct Case { int dx, dy, heading; };
  constexpr Case cases[] = {
      {1024, 0, 180},     // right of the point: head left
      {0, 1024, 270},     // below: head up
      {0, -1024, 90},     // above: head down (atan2 gives pi)
      {-1024, 0, 0},      // left: head right
      {1024, 1024, 225},  // below-right at 45 degrees
  };
  for (const Case& c : cases) {
    EXPECT_EQ(heading_toward(5000 + c.dx, 7000 + c.dy, 5000, 7000), c.heading)
        << c.dx << "," << c.dy;
  }
}

TEST(Heading, RadiansBecomeWholeDegreesTowardZero) {
  struct Case { float theta; int degrees; };
  constexpr Case cases[] = {
      {3.14159265f, 180}, {-3.14159265f, -180}, {1.57079633f, 90}, {0.0f, 0},
      {1.0f, 57},         {-1.0f, -57},  // floor would give -58
      {0.0174f, 0},       {-0.0174f, 0},  // just under one degree either way
  };
  for (const Case& c : cases) EXPECT_EQ(radians_to_degrees(c.theta), c.degrees) << c.theta;
}

TEST(WaitCounter, CountsAsBeforeAndStepsBackByItsPeriodInsteadOfOverflowing) {
  constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
  struct Case { std::int32_t ticks, period, next; };
  constexpr Case cases[] = {
      {0, 60, 1},         {59, 60, 60},       {1000000, 20, 1000001},
      // 2147483640 is the largest multiple of 60 (and of 20) an int32 holds.
      {MAX - 8, 60, MAX - 7}, {MAX - 7, 60, MAX - 66}, {MAX - 7, 20, MAX - 26},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wait_counter_next(c.ticks, c.period), c.next) << c.ticks << " period " << c.period;
  }
  // Past the limit the counter stays high and keeps its phase, tick after tick.
  for (std::int32_t period : {20, 60}) {
    std::int32_t ticks = MAX - 3 * period;
    std::int64_t unbounded = ticks;
    for (int i = 0; i < 10 * period; ++i) {
      ticks = wait_counter_next(ticks, period);
      unbounded += 1;
      ASSERT_EQ(ticks % period, unbounded % period) << "period " << period << " step " << i;
      ASSERT_GT(ticks, MAX - 4 * period);
    }
  }
}
