// What a play is, apart from how its recording is spelled: a digest of everything the
// game logic keeps at one tick (the flow, the stage with its blocks, balls and items, and
// where the generator stands), but not the buttons held nor the run's own tape. Two
// recordings that reach the same state at the tick of their last score change played the
// same play there, however their lines differ.
#pragma once

#include "flow/gameflow.h"
#include "stage/stage.h"

#include <array>
#include <cstdint>
#include <string>

// FNV-1a 64 of the state's fields, each written as a little-endian 32- or 64-bit integer
// in a fixed order (never a record's raw bytes, whose padding differs between builds), as
// 16 lowercase hex digits. header_draws: the draws the recording's header named, so the
// generator's position is part of the state. Accepts none (the digest of no state).
std::string play_digest(const GameFlow* flow, std::int64_t header_draws);

// The fields play_digest reads, copied out of a flow: a replay keeps the state each score
// change leaves and digests only the last one, since digesting a state byte by byte costs
// tens of times what copying it does.
struct PlayState {
  bool has_flow;  // false: no state (play_digest of none)
  int counter, state, stage_number, score, set_index, set_entered;
  std::array<int, HISCORE_COUNT> hiscores;
  std::int64_t draws;
  bool has_stage;
  Stage stage;  // a copy; its display pointer is never followed
};

// Copies what play_digest reads from flow (none: no state) into out.
void play_state_keep(const GameFlow* flow, PlayState* out);
// The same digest play_digest gives for the flow the state was kept from.
std::string play_state_digest(const PlayState& state, std::int64_t header_draws);
