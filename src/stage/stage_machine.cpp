// The per-stage state machine: start, play, clear or game over, end. Each call performs
// one state's row; a change of state takes effect on the next call.
#include "stage/stage.h"

#include "fixed/wait_counter.h"

#include "input/input.h"
#include "sound/sound.h"
#include "stage/stage_draw.h"
#include "stage/stage_play.h"

namespace {

// Game over ignores the continue buttons for this many ticks, so a player still
// hammering the launch buttons does not skip the screen.
constexpr std::int32_t GAME_OVER_WAIT = 90;

bool no_ball_left(const Stage* stage) {
  return stage->balls_in_stock == 0 && stage->balls_in_play == 0;
}

bool continue_pressed() { return (input_pressed(0) & BTN_START_MASK) != 0; }

}  // namespace

std::int32_t stage_tick(Stage* stage) {
  stage->result = STAGE_RESULT_NONE;
  switch (stage->state) {
    case STAGE_STATE_START:
      stage->state_ticks = 0;
      stage->state = STAGE_STATE_PLAY;
      break;

    case STAGE_STATE_PLAY:
      stage->state_ticks = wait_counter_next(stage->state_ticks, PADDLE_FRAME_PERIOD);
      paddle_step(stage);
      ball_launch(stage);
      balls_step(stage);
      items_step(stage);
      stage_draw_play(stage);
      // Both checks run; losing the last ball on the tick that breaks the last block
      // is a game over.
      if (stage->blocks_left == 0) {
        stage->state_ticks = 0;
        stage->state = STAGE_STATE_CLEAR;
      }
      if (no_ball_left(stage)) {
        stage->state_ticks = 0;
        stage->state = STAGE_STATE_GAME_OVER;
      }
      break;

    case STAGE_STATE_CLEAR:
      stage->state_ticks = wait_counter_next(stage->state_ticks, PADDLE_FRAME_PERIOD);
      paddle_step(stage);
      balls_recall_step(stage);
      items_step(stage);
      stage_draw_clear(stage);
      // The stage ends only with every ball home, so the stock carries all of them.
      if (stage->balls_in_play == 0 && continue_pressed()) stage->state = STAGE_STATE_END;
      break;

    case STAGE_STATE_GAME_OVER:
      stage->state_ticks = wait_counter_next(stage->state_ticks, PADDLE_FRAME_PERIOD);
      paddle_step(stage);
      items_step(stage);
      stage_draw_game_over(stage);
      if (stage->state_ticks > GAME_OVER_WAIT && continue_pressed()) {
        stage->state = STAGE_STATE_END;
      }
      break;

    case STAGE_STATE_END:
      music_stop();
      if (stage->blocks_left == 0) stage->result = STAGE_RESULT_CLEARED;
      if (no_ball_left(stage)) stage->result = STAGE_RESULT_FAILED;
      break;

    default:
      break;
  }
  return stage->result;
}
