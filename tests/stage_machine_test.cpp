// The per-stage state machine: one state's row per call, changes effective next call.
#include "stage/stage.h"

#include "input/input.h"
#include "sound/sound.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace {

// A stage in its playing state with the given counters and no ball or item flying.
StagePtr playing_stage(std::int32_t blocks_left, std::int32_t stock, std::int32_t in_play) {
  // No stage_setup runs here, so no block file is read and the counters are set by hand. They need
  // not match the tables: balls_in_play may be 1 while no ball is active, since the state checks
  // tested below go by the counters.
  StagePtr stage(stage_create(nullptr));
  stage_new_game(stage.get());
  stage->paddle_length = 56;
  stage->state = STAGE_STATE_PLAY;
  // A start value of 40 tells the two outcomes apart: 41 means the tick counted, 0 means a state
  // change reset it.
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

  // The first call just moves to the playing state. It resets the counter to 0 instead of counting
  // the left-over 77 on to 78.
  EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_NONE);
  EXPECT_EQ(stage->state, STAGE_STATE_PLAY);
  EXPECT_EQ(stage->state_ticks, 0);
  EXPECT_EQ(stage->paddle_y, paddle_y);
  EXPECT_EQ(stage->balls_in_stock, 10);

  // This is the first call that runs the playing state's row, so the counter goes from 0 to 1.
  EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_NONE);
  EXPECT_EQ(stage->state, STAGE_STATE_PLAY);
  EXPECT_EQ(stage->state_ticks, 1);
}

// The clear check runs first and the game-over check may overrule it, so when blocks and balls
// reach zero together the stage is lost. A state change also resets the counter to 0, where
// staying in play takes it from 40 to 41.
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
    // The stale 9 must be overwritten with NONE, even on a tick that changes state.
    stage->result = 9;
    EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_NONE);
    EXPECT_EQ(stage->result, STAGE_RESULT_NONE);
    EXPECT_EQ(stage->state, c.state);
    EXPECT_EQ(stage->state_ticks, c.state_ticks);
  }
}

// The result is worked out afresh from the counters on each call, so a caller may keep ticking an
// ended stage and get the same answer. The counter stands still at 40. With blocks and balls both
// left, neither outcome applies and the result is NONE.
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
    // With every counter at zero, the playing row would change the state at once, so an unchanged
    // state shows that no row ran.
    StagePtr stage = playing_stage(0, 0, 0);
    stage->state = state;
    // The old 3 must not come back as the return value.
    stage->result = 3;
    EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_NONE);
    EXPECT_EQ(stage->state, state);
    EXPECT_EQ(stage->state_ticks, 40);
  }
}

namespace {

// The keyboard on the dummy video driver feeds pad 0; the sound log records every
// request even with no audio device open.
class StageWait : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl_.ok());
    input_open();
    // stop_requests counts the whole log, so each test has to start from an empty one.
    sound_log_clear();
  }
  // The fixture's members are destroyed after TearDown, so input is closed while sdl_ still
  // exists.
  void TearDown() override { input_close(); }

  // One tick of input: the given key events are queued and polled.
  static void poll(std::initializer_list<std::pair<Uint8, SDLKey>> events) {
    for (const auto& [type, key] : events) push_key(key, type == SDL_KEYDOWN);
    // An empty list still polls. A key that went down earlier then counts as held and no longer as
    // newly pressed.
    input_poll();
  }
  // A new press every tick: the other start key goes up as this one goes down.
  void new_press() {
    // One key alone would need a tick in between for its release. With two keys, x goes down on
    // the first call, then z goes down as x comes up, so every poll sees a fresh press.
    const SDLKey down = toggle_ ? SDLK_z : SDLK_x;
    const SDLKey up = toggle_ ? SDLK_x : SDLK_z;
    toggle_ = !toggle_;
    poll({{SDL_KEYUP, up}, {SDL_KEYDOWN, down}});
  }

  static int stop_requests() {
    int n = 0;
    for (int i = 0; i < sound_log_count(); ++i) n += sound_log_at(i).kind == SOUND_REQ_STOP;
    return n;
  }

  SdlSession sdl_;
  bool toggle_ = false;
};

}  // namespace

TEST_F(StageWait, GameOverIgnoresPressesForNinetyTicksThenFails) {
  StagePtr stage = playing_stage(5, 0, 0);
  poll({});
  // Blocks are left but no balls, so this tick enters the game-over state with its counter at 0.
  stage_tick(stage.get());
  ASSERT_EQ(stage->state, STAGE_STATE_GAME_OVER);
  for (int tick = 1; tick <= 90; ++tick) {
    new_press();
    EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_NONE);
    EXPECT_EQ(stage->state_ticks, tick);
    ASSERT_EQ(stage->state, STAGE_STATE_GAME_OVER) << "press accepted on tick " << tick;
  }
  // Tick 91 is the first on which a press counts.
  new_press();
  EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_NONE);
  EXPECT_EQ(stage->state, STAGE_STATE_END);
  // Entering the end state sends no stop request. The end state's own row sends one on each call,
  // hence 1 and then 2 below.
  EXPECT_EQ(stop_requests(), 0);
  poll({});
  EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_FAILED);
  EXPECT_EQ(stop_requests(), 1);
  EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_FAILED);
  EXPECT_EQ(stop_requests(), 2);
}

// Left for years on the clear or game-over screen, the counter never overflows and the
// screen behaves as it did after the first minutes.
TEST_F(StageWait, WaitingForeverKeepsTheCounterHighAndTheContinueWorking) {
  for (const std::int32_t state : {STAGE_STATE_CLEAR, STAGE_STATE_GAME_OVER}) {
    StagePtr stage = playing_stage(state == STAGE_STATE_CLEAR ? 0 : 5, 0, 0);
    stage->state = state;
    // Five more counts reach INT32_MAX, so the 100 ticks below would overflow a counter that had
    // no limit.
    stage->state_ticks = INT32_MAX - 5;
    // The second round begins with the first round's key still down. This poll turns it from
    // pressed into held, or it would end the wait on the first tick.
    poll({});
    for (int tick = 0; tick < 100; ++tick) {
      stage_tick(stage.get());
      ASSERT_GT(stage->state_ticks, INT32_MAX - 100) << "tick " << tick;
      ASSERT_EQ(stage->state, state);
    }
    new_press();
    stage_tick(stage.get());
    EXPECT_EQ(stage->state, STAGE_STATE_END) << state;
  }
}

TEST_F(StageWait, ButtonHeldAcrossTheWaitDoesNotCount) {
  StagePtr stage = playing_stage(5, 0, 0);
  stage->state = STAGE_STATE_GAME_OVER;
  stage->state_ticks = 0;
  // The key goes down once, before tick 1, and stays down. By tick 91 the wait is over, but
  // without a new press the screen stays.
  poll({{SDL_KEYDOWN, SDLK_v}});
  for (int tick = 1; tick <= 150; ++tick) {
    stage_tick(stage.get());
    poll({});
  }
  EXPECT_EQ(stage->state, STAGE_STATE_GAME_OVER);
  // A launch or move key is no continue button either.
  poll({{SDL_KEYDOWN, SDLK_RIGHT}});
  stage_tick(stage.get());
  EXPECT_EQ(stage->state, STAGE_STATE_GAME_OVER);
  poll({{SDL_KEYDOWN, SDLK_SPACE}});
  // This is tick 152, one after the refused right key, so that refusal came from the key and not
  // from the wait.
  stage_tick(stage.get());
  EXPECT_EQ(stage->state, STAGE_STATE_END);
}

TEST_F(StageWait, ClearWithNoBallOnTheFieldAcceptsAPressAtOnce) {
  StagePtr stage = playing_stage(0, 4, 0);
  poll({});
  stage_tick(stage.get());
  ASSERT_EQ(stage->state, STAGE_STATE_CLEAR);
  ASSERT_EQ(stage->state_ticks, 0);
  new_press();
  EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_NONE);
  // The clear screen has no wait of its own when the field is empty. Moving to the end state
  // leaves the counter at 1 instead of resetting it.
  EXPECT_EQ(stage->state_ticks, 1);
  EXPECT_EQ(stage->state, STAGE_STATE_END);
  poll({});
  EXPECT_EQ(stage_tick(stage.get()), STAGE_RESULT_CLEARED);
  EXPECT_EQ(stop_requests(), 1);
}

// Only buttons 1 to 4 continue: joystick buttons 5 to 8 are ignored on both screens.
TEST_F(StageWait, JoystickButtonsFiveToEightDoNotContinue) {
  for (const std::int32_t state : {STAGE_STATE_CLEAR, STAGE_STATE_GAME_OVER}) {
    StagePtr stage = playing_stage(state == STAGE_STATE_CLEAR ? 0 : 5, 0, 0);
    stage->state = state;
    stage->state_ticks = 100;  // past the game over's wait
    // The index counts from 0, so 4 to 7 are buttons 5 to 8.
    for (int button = 4; button < 8; ++button) {
      push_joy_button(0, button, true);
      input_poll();
      // This proves the press reached the input layer, so the unchanged state below is not due to
      // a lost event.
      ASSERT_EQ(input_pressed(0), BTN_1 << button);
      stage_tick(stage.get());
      EXPECT_EQ(stage->state, state) << "button " << button + 1;
      push_joy_button(0, button, false);
      input_poll();
    }
    push_joy_button(0, 3, true);
    input_poll();
    stage_tick(stage.get());
    EXPECT_EQ(stage->state, STAGE_STATE_END) << "button 4 continues";
    // The release stays queued until the next round's first poll. Without it button 4 would still
    // be down there and give no new press at the end.
    push_joy_button(0, 3, false);
  }
}

TEST_F(StageWait, ClearIgnoresPressesWhileABallIsOnTheField) {
  StagePtr stage = playing_stage(0, 4, 1);
  stage->state = STAGE_STATE_CLEAR;
  stage->state_ticks = 0;
  // The ball waits where the clear found it until the recall starts on tick 90.
  Ball& ball = stage->balls[0];
  ball = Ball{1, 6, 6, 300 * 1024, 100 * 1024, 2048, 330, 1};
  // Stopping at 80 stays short of the recall on tick 90, so the ball is on the field for every
  // press.
  for (int tick = 1; tick <= 80; ++tick) {
    new_press();
    stage_tick(stage.get());
    ASSERT_EQ(stage->state, STAGE_STATE_CLEAR) << "press accepted on tick " << tick;
  }
  EXPECT_EQ(stop_requests(), 0);
}
