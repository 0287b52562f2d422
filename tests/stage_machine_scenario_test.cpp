// Whole stages played tick by tick through the keyboard: from set-up to a clear and to
// a game over, with the counters checked against what happened on the way.
#include "input/input.h"
#include "sound/sound.h"
#include "stage/stage.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A player on the keyboard: keeps keys down or up across ticks and sends only the
// changes, as a real keyboard does.
struct Player {
  bool up = false, down = false, fire = false;

  void set(SDLKey key, bool& held, bool want) {
    if (held != want) push_key(key, want);
    held = want;
  }
  // Up, down and the Z key for this tick, then the poll.
  void tick(bool want_up, bool want_down, bool want_fire) {
    set(SDLK_UP, up, want_up);
    set(SDLK_DOWN, down, want_down);
    set(SDLK_z, fire, want_fire);
    input_poll();
  }
};

int effects(int number) {
  int n = 0;
  for (int i = 0; i < sound_log_count(); ++i) {
    const SoundRequest r = sound_log_at(i);
    n += r.kind == SOUND_REQ_EFFECT && r.number == number;
  }
  return n;
}

int active_balls(const Stage& s) {
  int n = 0;
  for (const Ball& b : s.balls) n += b.active == 1;
  return n;
}

int active_blocks(const Stage& s) {
  int n = 0;
  for (int k = 0; k < s.block_count; ++k) n += s.blocks[k].active == 1;
  return n;
}

class StageRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl_.ok());
    display_ = display_create(480, 272, 32);
    ASSERT_NE(display_, nullptr);
    input_open();
    sound_log_clear();
    std::srand(1);
    stage_.reset(stage_create(display_));
    stage_new_game(stage_.get());
  }
  void TearDown() override {
    stage_.reset();
    input_close();
    display_destroy(display_);
  }

  // One tick, with the invariants that hold after every tick of a stage.
  std::int32_t tick() {
    const std::int32_t stock_before = stage_->balls_in_stock;
    const bool clearing = stage_->state == STAGE_STATE_CLEAR;
    const std::int32_t result = stage_tick(stage_.get());
    const Stage& s = *stage_;
    if (clearing) recalled_ += s.balls_in_stock - stock_before;
    EXPECT_EQ(s.balls_in_play, active_balls(s));
    EXPECT_EQ(s.blocks_left, active_blocks(s));
    EXPECT_LE(s.balls_in_stock + s.balls_in_play, 10);
    EXPECT_GE(s.paddle_y, 28672);
    EXPECT_LE(s.paddle_y, 233472);
    // Points come only from collected items; recalled balls play the same effect.
    EXPECT_EQ(s.score, base_score_ + 10 * (effects(SE_ITEM) - recalled_));
    return result;
  }

  // Steers toward the ball nearest the paddle; launches whenever the field is empty and
  // now and then puts up to three balls in play.
  void play_tick(int t) {
    const Stage& s = *stage_;
    const Ball* target = nullptr;
    for (const Ball& b : s.balls) {
      if (b.active == 1 && (target == nullptr || b.x < target->x)) target = &b;
    }
    bool up = false, down = false;
    if (target != nullptr) {
      up = target->y < s.paddle_y - 4 * 1024;
      down = target->y > s.paddle_y + 4 * 1024;
    }
    const bool want_ball = s.balls_in_play == 0 || (s.balls_in_play < 3 && t % 400 == 0);
    const bool fire = want_ball && !player_.fire;
    player_.tick(up, down, fire);
  }

  TempWorkDir dir_;
  SdlSession sdl_;
  Display* display_ = nullptr;
  StagePtr stage_;
  Player player_;
  int recalled_ = 0;
  std::int32_t base_score_ = 0;
};

}  // namespace

TEST_F(StageRun, StageIsClearedAndTheBallsComeHomeToTheStock) {
  write_file("data/block_01.dat", "12344321\n\n\n00011000\n");
  stage_setup(stage_.get(), "data/block_01.dat", "", 2048, 4096, 1);
  base_score_ = 500;
  stage_set_score(stage_.get(), base_score_);
  ASSERT_EQ(stage_->block_count, 10);

  player_.tick(false, false, false);
  ASSERT_EQ(tick(), STAGE_RESULT_NONE);
  int ticks = 0;
  while (stage_->state == STAGE_STATE_PLAY && ticks < 20000) {
    play_tick(ticks);
    ASSERT_EQ(tick(), STAGE_RESULT_NONE);
    ++ticks;
  }
  ASSERT_EQ(stage_->state, STAGE_STATE_CLEAR) << "after " << ticks << " ticks";
  EXPECT_EQ(stage_->blocks_left, 0);
  EXPECT_EQ(effects(SE_BLOCK), 10);
  const int lost = effects(SE_LOST);
  const std::int32_t on_field = stage_->balls_in_play;
  ASSERT_GT(on_field, 0);
  EXPECT_EQ(stage_->balls_in_stock + on_field + lost, 10);
  // The music started with the first launch and only then.
  int loops = 0;
  for (int i = 0; i < sound_log_count(); ++i) loops += sound_log_at(i).kind == SOUND_REQ_LOOP;
  EXPECT_EQ(loops, 1);

  // A press every other tick: none counts while a ball is away (the recall starts on
  // clear tick 90); the first one with every ball home ends the stage.
  bool fire = false;
  int clear_ticks = 0;
  while (stage_->state == STAGE_STATE_CLEAR && clear_ticks < 2000) {
    fire = !fire;
    player_.tick(false, false, fire);
    ASSERT_EQ(tick(), STAGE_RESULT_NONE);
    ++clear_ticks;
    if (stage_->state_ticks < 90) {
      ASSERT_EQ(stage_->balls_in_play, on_field);
    }
    if (stage_->balls_in_play > 0) {
      ASSERT_EQ(stage_->state, STAGE_STATE_CLEAR);
    }
  }
  ASSERT_EQ(stage_->state, STAGE_STATE_END);
  EXPECT_TRUE(fire);
  EXPECT_GT(clear_ticks, 90);
  EXPECT_EQ(recalled_, on_field);
  EXPECT_EQ(stage_->balls_in_stock, 10 - lost);
  EXPECT_EQ(effects(SE_LOST), lost);

  player_.tick(false, false, false);
  EXPECT_EQ(tick(), STAGE_RESULT_CLEARED);
  EXPECT_EQ(sound_log_at(sound_log_count() - 1).kind, SOUND_REQ_STOP);

  // The next stage starts with the balls and paddle this one left.
  const std::int32_t paddle_y = stage_->paddle_y;
  const std::int32_t score = stage_score(stage_.get());
  stage_setup(stage_.get(), "data/block_01.dat", "", 2560, 4608, 2);
  EXPECT_EQ(stage_->balls_in_stock, 10 - lost);
  EXPECT_EQ(stage_->paddle_y, paddle_y);
  EXPECT_EQ(stage_score(stage_.get()), score);
  EXPECT_EQ(stage_->blocks_left, 10);
  EXPECT_EQ(tick(), STAGE_RESULT_NONE);
  EXPECT_EQ(stage_->state, STAGE_STATE_PLAY);
}

TEST_F(StageRun, LastBallLostEndsInGameOverAndAFailedStage) {
  write_file("data/block_02.dat", "11111111\n11111111\n");
  stage_setup(stage_.get(), "data/block_02.dat", "", 3072, 4096, 2);
  stage_->balls_in_stock = 2;
  base_score_ = 1230;
  stage_set_score(stage_.get(), base_score_);

  // The player launches whenever the field is empty and keeps the paddle at the top.
  int ticks = 0;
  player_.tick(false, false, false);
  ASSERT_EQ(tick(), STAGE_RESULT_NONE);
  while (stage_->state == STAGE_STATE_PLAY && ticks < 20000) {
    player_.tick(true, false, stage_->balls_in_play == 0 && !player_.fire);
    ASSERT_EQ(tick(), STAGE_RESULT_NONE);
    ++ticks;
  }
  ASSERT_EQ(stage_->state, STAGE_STATE_GAME_OVER) << "after " << ticks << " ticks";
  EXPECT_EQ(stage_->state_ticks, 0);
  EXPECT_EQ(effects(SE_LOST), 2);
  EXPECT_EQ(stage_->balls_in_stock, 0);
  EXPECT_GT(stage_->blocks_left, 0);

  // Presses on game-over ticks 1..90 are ignored; items still fly home and score.
  bool fire = false;
  for (int t = 1; t <= 90; ++t) {
    fire = !fire;
    player_.tick(false, true, fire);
    ASSERT_EQ(tick(), STAGE_RESULT_NONE);
    ASSERT_EQ(stage_->state, STAGE_STATE_GAME_OVER) << "game-over tick " << t;
  }
  ASSERT_FALSE(fire);  // released on tick 90, so tick 91 brings a new press
  player_.tick(false, false, true);
  ASSERT_EQ(tick(), STAGE_RESULT_NONE);
  EXPECT_EQ(stage_->state_ticks, 91);
  EXPECT_EQ(stage_->state, STAGE_STATE_END);
  player_.tick(false, false, false);
  EXPECT_EQ(tick(), STAGE_RESULT_FAILED);
  EXPECT_EQ(sound_log_at(sound_log_count() - 1).kind, SOUND_REQ_STOP);
  EXPECT_EQ(stage_score(stage_.get()), base_score_ + 10 * effects(SE_ITEM));
}
