// What a play is, apart from how its recording is spelled: a digest of everything the
// game logic keeps at one tick (the flow, the stage with its blocks, balls and items, and
// where the generator stands), but not the buttons held nor the run's own tape. Two
// recordings that reach the same state at the tick of their last score change played the
// same play there, however their lines differ.
#pragma once

#include <cstdint>
#include <string>

struct GameFlow;

// FNV-1a 64 of the state's fields, each written as a little-endian 32- or 64-bit integer
// in a fixed order (never a record's raw bytes, whose padding differs between builds), as
// 16 lowercase hex digits. header_draws: the draws the recording's header named, so the
// generator's position is part of the state. Accepts none (the digest of no state).
std::string play_digest(const GameFlow* flow, std::int64_t header_draws);
