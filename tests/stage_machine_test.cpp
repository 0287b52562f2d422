// The per-stage state machine: one state's row per call, changes effective next call.
#include "stage/stage.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct StageDeleter {
  void operator()(Stage* s) const { stage_destroy(s); }
};
using StagePtr = std::unique_ptr<Stage, StageDeleter>;

// A stage in its playing state with the given counters and no ball or item flying.
StagePtr playing_stage(std::int32_t blocks_left, std::int32_t stock, std::int32_t in_play) {
  StagePtr stage(stage_create(nullptr));
  stage_new_game(stage.get());
  stage->paddle_length = 56;
  stage->state = STAGE_STATE_PLAY;
  stage->state_ticks = 40;
  stage->blocks_left = blocks_left;
  stage->balls_in_stock = stock;
  stage->balls_in_play = in_play;
  return stage;
}

}  // namespace

TEST(StageMachine, StartStateLastsOneTickAndRunsNothing) {
  TempWorkDir dir;
  write_file("data/b.dat", "1\n");
  StagePtr stage(stage_create(nullptr));
  stage_new_game(stage.get());
  stage_setup(stage.get(), "data/b.dat", "", 2048, 4096, 1);
  stage->state_ticks = 77;  // left over from the previous stage
  const std::int32_t paddle_y = stage->paddle_y;

  EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_NONE);
  EXPECT_EQ(stage->state, STAGE_STATE_PLAY);
  EXPECT_EQ(stage->state_ticks, 0);
  EXPECT_EQ(stage->paddle_y, paddle_y);
  EXPECT_EQ(stage->balls_in_stock, 10);

  EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_NONE);
  EXPECT_EQ(stage->state, STAGE_STATE_PLAY);
  EXPECT_EQ(stage->state_ticks, 1);
}

TEST(StageMachine, PlayingTickEndsWithClearThenGameOverCheck) {
  struct Case {
    const char* name;
    std::int32_t blocks_left, stock, in_play;
    std::int32_t state, state_ticks;
  };
  constexpr Case cases[] = {
      {"blocks and balls left", 5, 3, 0, STAGE_STATE_PLAY, 41},
      {"a ball still in play", 5, 0, 1, STAGE_STATE_PLAY, 41},
      {"last block gone", 0, 3, 1, STAGE_STATE_CLEAR, 0},
      {"last ball gone", 5, 0, 0, STAGE_STATE_GAME_OVER, 0},
      {"both at once: game over wins", 0, 0, 0, STAGE_STATE_GAME_OVER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StagePtr stage = playing_stage(c.blocks_left, c.stock, c.in_play);
    stage->result = 9;
    EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_NONE);
    EXPECT_EQ(stage->result, STAGE_RESULT_NONE);
    EXPECT_EQ(stage->state, c.state);
    EXPECT_EQ(stage->state_ticks, c.state_ticks);
  }
}

TEST(StageMachine, EndStateReportsOnEveryCallWithFailureWinning) {
  struct Case {
    const char* name;
    std::int32_t blocks_left, stock, in_play, result;
  };
  constexpr Case cases[] = {
      {"cleared", 0, 4, 0, STAGE_RESULT_CLEARED},
      {"failed", 7, 0, 0, STAGE_RESULT_FAILED},
      {"no block and no ball: failed", 0, 0, 0, STAGE_RESULT_FAILED},
      {"neither", 7, 4, 0, STAGE_RESULT_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StagePtr stage = playing_stage(c.blocks_left, c.stock, c.in_play);
    stage->state = STAGE_STATE_END;
    for (int call = 0; call < 3; ++call) {
      EXPECT_EQ(stage_tick(stage.get()), c.result);
      EXPECT_EQ(stage->result, c.result);
      EXPECT_EQ(stage->state, STAGE_STATE_END);
      EXPECT_EQ(stage->state_ticks, 40);
    }
  }
}

TEST(StageMachine, UnknownStateDoesNothing) {
  for (std::int32_t state : {5, -1, 100}) {
    StagePtr stage = playing_stage(0, 0, 0);
    stage->state = state;
    stage->result = 3;
    EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_NONE);
    EXPECT_EQ(stage->state, state);
    EXPECT_EQ(stage->state_ticks, 40);
  }
}
