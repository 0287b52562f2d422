// A stage ready for the play operations, and the sounds a step asked for.
#pragma once

#include "fixed/fixed.h"
#include "sound/sound.h"
#include "stage/stage.h"

#include <cstdint>
#include <memory>
#include <vector>

// Paddle at its run start, one stage's speeds, no blocks, balls or items. The sound
// log starts empty.
inline std::unique_ptr<Stage> make_play_stage() {
  auto stage = std::make_unique<Stage>();  // every field and entry 0
  stage->state = STAGE_STATE_PLAY;
  stage->balls_in_stock = 10;
  stage->launch_speed = 2048;
  stage->top_speed = 4096;
  stage->stage_number = 3;
  stage->paddle_length = 56;
  stage->paddle_x = 24;
  stage->paddle_y = 128 * FIXED_ONE;
  sound_log_clear();
  return stage;
}

// An active ball of the usual size; positions in 1/1024 px.
inline Ball make_ball(std::int32_t x, std::int32_t y, std::int32_t angle, std::int32_t speed) {
  return Ball{1, 6, 6, x, y, speed, angle, 0};
}

// A layout block (16 x 32 px, value 10) centred at (x, y) whole px.
inline Block make_block(std::int32_t x, std::int32_t y) { return Block{1, 32, 16, x, y, 1, 10}; }

inline void add_block(Stage& stage, std::int32_t x, std::int32_t y) {
  stage.blocks[stage.block_count] = make_block(x, y);
  stage.block_count += 1;
  stage.blocks_left += 1;
}

inline std::vector<int> sounds_of_kind(SoundRequestKind kind) {
  std::vector<int> numbers;
  for (int i = 0; i < sound_log_count(); ++i) {
    const SoundRequest r = sound_log_at(i);
    if (r.kind == kind) numbers.push_back(r.number);
  }
  return numbers;
}

inline std::vector<int> effects_requested() { return sounds_of_kind(SOUND_REQ_EFFECT); }
