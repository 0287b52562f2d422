#include "app/pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame_loop.h"

namespace {

TEST(Pacing, PauseFillsTheRestOfTheTick) {
  struct Case { std::int32_t logic, pause; };
  constexpr Case cases[] = {{0, 16}, {3, 13}, {15, 1}, {16, 0}, {17, 0}, {200, 0}, {-1, 0},
                            {INT32_MIN, 0}, {INT32_MAX, 0}};
  for (const Case& c : cases) EXPECT_EQ(pause_ms(c.logic), c.pause) << c.logic;
}

TEST(Pacing, SkipCountTruncatesBusyTimeByTicks) {
  struct Case { std::int32_t busy, skip; };
  constexpr Case cases[] = {{0, 0}, {8, 0}, {15, 0}, {16, 1}, {42, 2}, {201, 12}, {-15, 0}, {-16, -1}};
  for (const Case& c : cases) EXPECT_EQ(skip_count(c.busy), c.skip) << c.busy;
}

TEST(Pacing, ElapsedSurvivesTheMillisecondWrap) {
  struct Case { std::uint32_t start, now; std::int32_t elapsed; };
  constexpr Case cases[] = {
      {1000, 1042, 42}, {0xfffffff0u, 0x10u, 32}, {0xffffffffu, 0, 1}, {5, 3, -2}, {0, 0x80000000u, INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(elapsed_ms(c.start, c.now), c.elapsed) << c.start << " " << c.now;
}

// A scripted stand-in for SDL, input and the game flow: time advances only when a tick
// or a draw "takes" it or the loop sleeps, and every call is logged in order.
struct FakeGame {
  std::uint32_t clock = 0;
  std::vector<std::uint32_t> tick_ms;  // by tick number - 1; missing entries take 0 ms
  std::uint32_t draw_ms = 0;
  int tick_result = 1;
  int quit_at_poll = 0;  // the poll (counting from 1) that finds a quit event
  int polls = 0;
  int quit = 0;
  std::string log;

  FrameHooks hooks() {
    return {this,
            [](void* c) { return static_cast<FakeGame*>(c)->clock; },
            [](void* c, std::uint32_t ms) {
              auto* g = static_cast<FakeGame*>(c);
              g->clock += ms;
              g->log += "sleep" + std::to_string(ms) + " ";
            },
            [](void* c) {
              auto* g = static_cast<FakeGame*>(c);
              ++g->polls;
              g->quit = g->polls == g->quit_at_poll;
              g->log += "poll ";
            },
            [](void* c, std::int32_t tick) {
              auto* g = static_cast<FakeGame*>(c);
              const auto i = static_cast<size_t>(tick - 1);
              if (i < g->tick_ms.size()) g->clock += g->tick_ms[i];
              g->log += "tick" + std::to_string(tick) + " ";
              return g->tick_result;
            },
            [](void* c) { return static_cast<FakeGame*>(c)->quit; },
            [](void* c) {
              auto* g = static_cast<FakeGame*>(c);
              g->clock += g->draw_ms;
              g->log += "draw ";
            }};
  }
};

TEST(FrameLoop, PauseAndNextBatchFollowThePreviousFrame) {
  struct Case {
    std::uint32_t start, logic, draw;
    const char* first_frame;  // the first frame always runs one tick
    std::uint32_t frame_ms;
    int next_batch;
  };
  constexpr Case cases[] = {
      {0, 3, 5, "poll tick1 draw sleep13 ", 21, 1},
      {0, 0, 0, "poll tick1 draw sleep16 ", 16, 1},
      {0, 15, 0, "poll tick1 draw sleep1 ", 16, 1},
      {0, 16, 0, "poll tick1 draw ", 16, 2},
      {0, 2, 40, "poll tick1 draw sleep14 ", 56, 3},
      {0, 200, 1, "poll tick1 draw ", 201, 13},
      {0xfffffffau, 3, 5, "poll tick1 draw sleep13 ", 21, 1},  // the counter wraps mid-frame
      {0xfffffff0u, 2, 40, "poll tick1 draw sleep14 ", 56, 3},
  };
  for (const Case& c : cases) {
    FakeGame game;
    game.clock = c.start;
    game.tick_ms = {c.logic};
    game.draw_ms = c.draw;
    const FrameHooks hooks = game.hooks();
    FrameLoop loop = frame_loop_start(game.clock);
    ASSERT_NE(frame_loop_step(&loop, hooks), 0);
    EXPECT_EQ(game.log, c.first_frame) << c.logic << "/" << c.draw;
    EXPECT_EQ(game.clock - c.start, c.frame_ms) << c.logic << "/" << c.draw;
    game.polls = 0;
    ASSERT_NE(frame_loop_step(&loop, hooks), 0);
    EXPECT_EQ(game.polls, c.next_batch) << c.logic << "/" << c.draw;
    EXPECT_EQ(loop.tick_count, 1 + c.next_batch);
  }
}

TEST(FrameLoop, QuitInTheSecondTickOfThreeCutsTheBatch) {
  FakeGame game;
  game.tick_ms = {2};
  game.draw_ms = 40;  // busy 42 ms: the second frame's batch holds three ticks
  game.quit_at_poll = 3;
  const FrameHooks hooks = game.hooks();
  FrameLoop loop = frame_loop_start(game.clock);
  ASSERT_NE(frame_loop_step(&loop, hooks), 0);
  game.log.clear();
  game.draw_ms = 0;
  EXPECT_EQ(frame_loop_step(&loop, hooks), 0);
  // The second tick still runs, the third does not; the frame is drawn, and the pause is
  // a full tick because the frame start was reset when the batch was cut.
  EXPECT_EQ(game.log, "poll tick2 poll tick3 draw sleep16 ");
  EXPECT_EQ(loop.tick_count, 3);
}

TEST(FrameLoop, WithoutAGameFlowEveryFrameRunsOneTick) {
  FakeGame game;
  game.tick_result = 0;
  game.tick_ms = {100, 100};
  game.draw_ms = 40;  // would ask for two extra ticks, but a zero result cuts each batch
  const FrameHooks hooks = game.hooks();
  FrameLoop loop = frame_loop_start(game.clock);
  for (int frame = 0; frame < 3; ++frame) ASSERT_NE(frame_loop_step(&loop, hooks), 0);
  EXPECT_EQ(game.log, "poll tick1 draw sleep16 poll tick2 draw sleep16 poll tick3 draw sleep16 ");
  EXPECT_EQ(loop.skip_count, 2);
}

}  // namespace

TEST(FrameLoop, ResumingAfterAPauseRunsNoCatchUpTicks) {
  FakeGame game;
  const FrameHooks hooks = game.hooks();
  FrameLoop loop = frame_loop_start(game.clock);
  ASSERT_NE(frame_loop_step(&loop, hooks), 0);
  game.clock += 5000;  // five seconds paused: no tick, no step
  frame_loop_resume(&loop, game.clock);
  game.log.clear();
  ASSERT_NE(frame_loop_step(&loop, hooks), 0);
  ASSERT_NE(frame_loop_step(&loop, hooks), 0);
  EXPECT_EQ(game.log, "poll tick2 draw sleep16 poll tick3 draw sleep16 ");
}
