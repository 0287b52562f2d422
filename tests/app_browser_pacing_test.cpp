#include "app/browser_pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Frames arrive at the given time stamps; each runs the ticks its elapsed time calls for.
std::vector<std::int32_t> ticks_for_frames(std::uint32_t start, const std::vector<std::uint32_t>& frames) {
  BrowserClock clock = browser_clock_start(start);
  std::vector<std::int32_t> ticks;
  for (std::uint32_t now : frames) ticks.push_back(browser_ticks_due(&clock, now));
  return ticks;
}

TEST(BrowserPacing, TicksFollowElapsedTimeAtAnyRefreshRate) {
  struct Case {
    const char* what;
    std::uint32_t start;
    std::vector<std::uint32_t> frames;
    std::vector<std::int32_t> ticks;
  };
  const Case cases[] = {
      // 60 Hz: 16.7 ms frames; the remainders add up to a second tick every 24th frame.
      {"60 Hz", 0, {17, 33, 50, 67, 83, 100, 117, 133, 150, 167, 183, 200, 217, 233, 250, 267, 283, 300, 317, 333, 350, 367, 383, 400},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
      // 144 Hz: about one frame in three runs no tick, so the game keeps its speed.
      {"144 Hz", 0, {7, 14, 21, 28, 35, 42, 49}, {0, 0, 1, 0, 1, 0, 1}},
      {"30 Hz", 0, {33, 67, 100}, {2, 2, 2}},
      {"a whole tick exactly", 1000, {1016, 1032}, {1, 1}},
      {"stall capped at four ticks, the rest dropped", 0, {16, 500, 516, 520}, {1, 4, 1, 0}},
      {"four ticks exactly are not cut", 0, {64, 79, 80}, {4, 0, 1}},
      {"four ticks keep their remainder", 0, {70, 80}, {4, 1}},
      {"clock stepping back counts as no time", 100, {90, 106}, {0, 1}},
      {"millisecond counter wrapping", 0xfffffff8u, {0x8u, 0x18u}, {1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(ticks_for_frames(c.start, c.frames), c.ticks) << c.what;
}

TEST(BrowserPacing, LongRunKeepsSixtyTwoAndAHalfTicksASecond) {
  // Ten seconds at 60 Hz, frames stamped as a browser would (truncated milliseconds).
  BrowserClock clock = browser_clock_start(0);
  std::int32_t total = 0;
  for (int frame = 1; frame <= 600; ++frame) {
    total += browser_ticks_due(&clock, static_cast<std::uint32_t>(frame * 1000 / 60));
  }
  EXPECT_EQ(total, 625);
}

// Woken by a timer browser_next_tick_ms after each frame, at whatever time the timer
// actually fires (never early, often a little late), every wake-up runs exactly one tick
// unless a whole tick's time was lost: one wake-up per tick, none wasted.
TEST(BrowserPacing, TimerWakesOncePerTick) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> late;  // how late each wake-up fires, ms
    std::vector<std::int32_t> ticks;
  };
  const Case cases[] = {
      {"on time", {0, 0, 0, 0}, {1, 1, 1, 1}},
      {"late by less than a tick, over and over", {5, 9, 15, 1, 0}, {1, 1, 1, 1, 1}},
      {"a wake-up a whole tick late runs the tick it missed", {0, 16, 0}, {1, 2, 1}},
  };
  for (const Case& c : cases) {
    BrowserClock clock = browser_clock_start(1000);
    std::uint32_t now = 1000;
    std::vector<std::int32_t> ticks;
    for (std::uint32_t late : c.late) {
      const std::int32_t wait = browser_next_tick_ms(clock);
      EXPECT_GE(wait, 1) << c.what;
      EXPECT_LE(wait, FRAME_MS) << c.what;
      now += static_cast<std::uint32_t>(wait) + late;
      ticks.push_back(browser_ticks_due(&clock, now));
    }
    EXPECT_EQ(ticks, c.ticks) << c.what;
  }
}

TEST(BrowserPacing, ResumingAfterAPauseOwesNothing) {
  BrowserClock clock = browser_clock_start(0);
  EXPECT_EQ(browser_ticks_due(&clock, 24), 1);  // 8 ms owed when the page is hidden
  clock = browser_clock_start(60000);           // shown again a minute later
  EXPECT_EQ(browser_ticks_due(&clock, 60010), 0);
  EXPECT_EQ(browser_ticks_due(&clock, 60016), 1);
}

TEST(BrowserPacing, AStillPictureIsDrivenByATimerUntilItMovesAgain) {
  struct Case {
    const char* what;
    std::vector<int> drew;       // per frame that ran ticks
    std::vector<int> timer;      // what browser_idle_step returns after each
  };
  const Case cases[] = {
      {"a moving picture stays on the refresh", {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}},
      {"three still frames are not yet idle", {0, 0, 0, 1}, {0, 0, 0, 0}},
      {"the fourth still frame hands over to the timer", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1}},
      {"a blink is drawn from the timer, which stays in charge",
       {0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1, 1, 1, 1}},
      {"motion goes back to the refresh on its second frame, then idles again",
       {0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
      {"blinks twice a second never leave the timer",
       {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"a still frame between two drawn ones starts the count again",
       {0, 0, 0, 0, 1, 0, 1, 0, 1, 1}, {0, 0, 0, 1, 1, 1, 1, 1, 1, 0}},
      {"a moving picture on the refresh stays there through one still frame",
       {1, 1, 0, 1, 1}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    BrowserIdle idle{};
    std::vector<int> timer;
    for (int drew : c.drew) timer.push_back(browser_idle_step(&idle, drew));
    EXPECT_EQ(timer, c.timer) << c.what;
  }
}

}  // namespace
