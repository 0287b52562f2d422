/*
 * Condenses the state of a game flow into 16 hex digits, so two plays can be compared by a short
 * text. play_state_keep copies the fields that count into a PlayState, and play_state_digest
 * hashes that copy; play_digest does both in one go. The hash depends on order, so moving, adding
 * or dropping a field changes the digests.
 */
#include "flow/play_digest.h"

#include <cstdio>

namespace {

// 64-bit FNV-1a: each byte is XORed in before the multiply, which wraps modulo 2^64.
struct Fnv {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void byte(std::uint8_t b) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  void i64(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    for (int k = 0; k < 8; ++k) byte(static_cast<std::uint8_t>(u >> (8 * k)));
  }
  // Shifts take the lowest byte first on any host: 258 goes in as 2, 1, 0, 0.
  void i32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) byte(static_cast<std::uint8_t>(u >> (8 * k)));
  }
};

void add_stage(Fnv* f, const Stage& s) {
  for (const std::int32_t v : {s.state, s.state_ticks, s.result, s.score, s.balls_in_stock, s.balls_in_play,
                               s.launch_speed, s.top_speed, s.stage_number, s.blocks_left, s.block_count,
                               s.music_started, s.paddle_length, s.paddle_x, s.paddle_y, s.paddle_motion}) {
    f->i32(v);
  }
  for (const Block& b : s.blocks) {
    for (const std::int32_t v : {b.active, b.height, b.width, b.x, b.y, b.kind, b.value}) f->i32(v);
  }
  for (const Ball& b : s.balls) {
    for (const std::int32_t v : {b.active, b.half_width, b.half_height, b.x, b.y, b.speed, b.angle, b.kind}) f->i32(v);
  }
  for (const ScoreItem& it : s.items) {
    for (const std::int32_t v : {it.active, it.x, it.y, it.countdown, it.speed, it.angle, it.value}) f->i32(v);
  }
  f->i64(s.draws);
}

}  // namespace

// Without a flow or a stage, the fields that depend on it keep their old values in out; has_flow
// and has_stage tell the digest to skip them. The tape and hiscore_saving are not copied, so they
// cannot alter a digest.
void play_state_keep(const GameFlow* flow, PlayState* out) {
  out->has_flow = flow != nullptr;
  if (flow == nullptr) return;
  out->counter = flow->counter;
  out->state = flow->state;
  out->stage_number = flow->stage_number;
  out->score = flow->score;
  out->set_index = flow->set_index;
  out->set_entered = flow->set_entered;
  out->hiscores = flow->hiscores;
  out->draws = flow->draws;
  out->has_stage = flow->stage != nullptr;
  if (out->has_stage) out->stage = *flow->stage;
}

std::string play_state_digest(const PlayState& s, std::int64_t header_draws) {
  Fnv f;
  f.i64(header_draws);
  if (s.has_flow) {
    for (const int v : {s.counter, s.state, s.stage_number, s.score, s.set_index, s.set_entered}) {
      f.i32(static_cast<std::int32_t>(v));
    }
    for (const int v : s.hiscores) f.i32(static_cast<std::int32_t>(v));
    f.i64(s.draws);
    f.byte(s.has_stage ? 1 : 0);
    if (s.has_stage) add_stage(&f, s.stage);
  }
  // 16 digits, zero-padded, and the terminating null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(f.h));
  return text;
}

std::string play_digest(const GameFlow* flow, std::int64_t header_draws) {
  PlayState s{};
  play_state_keep(flow, &s);
  return play_state_digest(s, header_draws);
}
