/*
 * Turns one TraceTick into one line of JSON by appending text to the caller's string, keeping
 * nothing between calls. sim_trace_append writes the outer object and passes the stage, sounds and
 * sprites to their own writers, which build on put, key and row. Fields come out in a fixed order,
 * and an absent flow or stage is written as null so its key stays in the line; "sprites" is left
 * out when there is no display.
 */
#include "sim_trace.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The longest value, -9223372036854775808, takes 20 characters, so the buffer cannot run out.
// to_chars writes no terminator, hence the append up to r.ptr.
void put(std::string* out, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out->append(buf, r.ptr);
}

// Text goes in raw, without quotes or escaping, so callers supply any quotes themselves.
void put(std::string* out, const char* text) { out->append(text); }

// Opens a field: `, "name": ` (or without the comma for the first field).
void key(std::string* out, const char* name, bool first = false) {
  if (!first) out->append(", ");
  out->push_back('"');
  out->append(name);
  out->append("\": ");
}

void field(std::string* out, const char* name, long long v) {
  key(out, name);
  put(out, v);
}

// Writes [a, b, ...] from a list of integers.
template <std::size_t N>
void row(std::string* out, const std::array<long long, N>& values) {
  out->push_back('[');
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out->append(", ");
    put(out, values[i]);
  }
  out->push_back(']');
}

void put_angle(std::string* out, float angle) {
  // JSON has no spelling for NaN or infinity.
  if (!std::isfinite(angle)) {
    out->append("null");
    return;
  }
  char buf[32];
  // Nine significant digits are enough to read the same float back: 0.1f is written as
  // 0.100000001.
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(angle));
  out->append(buf);
}

void put_stage(std::string* out, const Stage& s) {
  out->push_back('{');
  key(out, "state", true);
  put(out, s.state);
  field(out, "state_ticks", s.state_ticks);
  field(out, "result", s.result);
  field(out, "score", s.score);
  field(out, "balls_in_stock", s.balls_in_stock);
  field(out, "balls_in_play", s.balls_in_play);
  field(out, "blocks_left", s.blocks_left);
  field(out, "block_count", s.block_count);
  field(out, "paddle_y", s.paddle_y);
  field(out, "paddle_motion", s.paddle_motion);
  field(out, "music_started", s.music_started);
  field(out, "launch_speed", s.launch_speed);
  field(out, "top_speed", s.top_speed);
  field(out, "stage_number", s.stage_number);

  key(out, "balls");
  out->push_back('[');
  bool first = true;
  for (int i = 0; i < MAX_BALLS; ++i) {
    const Ball& b = s.balls[i];
    if (b.active == 0) continue;
    // The comma depends on what has been written, not on i, as inactive slots are skipped. The
    // leading index keeps the slot known: balls in slots 0 and 2 give [[0, ...], [2, ...]].
    if (!first) out->append(", ");
    first = false;
    row<6>(out, {i, b.x, b.y, b.speed, b.angle, b.kind});
  }
  out->push_back(']');

  key(out, "items");
  out->push_back('[');
  first = true;
  for (int i = 0; i < MAX_ITEMS; ++i) {
    const ScoreItem& it = s.items[i];
    if (it.active == 0) continue;
    if (!first) out->append(", ");
    first = false;
    row<7>(out, {i, it.x, it.y, it.countdown, it.speed, it.angle, it.value});
  }
  out->push_back(']');

  // A count outside the table would be a fault of the stage; show what the table holds.
  const int count = s.block_count < 0 ? 0 : (s.block_count > MAX_BLOCKS ? MAX_BLOCKS : s.block_count);
  // One character per block in table order. block_count above stays unclamped, so a count of -1
  // shows there beside an empty string here.
  key(out, "blocks");
  out->push_back('"');
  for (int i = 0; i < count; ++i) out->push_back(s.blocks[i].active != 0 ? '1' : '0');
  out->push_back('"');
  out->push_back('}');
}

void put_sound(std::string* out, const SoundRequest& r) {
  switch (r.kind) {
    case SOUND_REQ_EFFECT: put(out, "\"effect "); break;
    case SOUND_REQ_LOOP: put(out, "\"loop "); break;
    case SOUND_REQ_ONCE: put(out, "\"once "); break;
    // Has no number, so it closes its own quote and returns; the other kinds share the ending
    // below, as in "effect 3".
    case SOUND_REQ_STOP: put(out, "\"stop\""); return;
  }
  put(out, r.number);
  out->push_back('"');
}

void put_sprites(std::string* out, const Display& display) {
  out->push_back('[');
  bool first = true;
  for (int i = 0; i < MAX_SPRITES; ++i) {
    const Sprite* sp = display.sprites[i];
    // Exactly 1 counts as visible; any other value is skipped, not just 0.
    if (sp == nullptr || sp->visible != 1) continue;
    if (!first) out->append(", ");
    first = false;
    out->push_back('[');
    const std::array<long long, 8> ints = {i,     sp->image_slot, sp->x,     sp->y,
                                           sp->w, sp->h,          sp->src_x, sp->src_y};
    for (long long v : ints) {
      put(out, v);
      // The angle always follows, so even the last integer needs its comma.
      out->append(", ");
    }
    put_angle(out, sp->angle);
    out->push_back(']');
  }
  out->push_back(']');
}

}  // namespace

void sim_trace_append(std::string* out, const TraceTick& t) {
  out->push_back('{');
  key(out, "t", true);
  put(out, t.tick);
  field(out, "held", t.held);
  field(out, "pressed", t.pressed);
  const GameFlow* f = t.flow;
  if (f != nullptr) {
    field(out, "flow", f->state);
    field(out, "counter", f->counter);
    field(out, "stage_number", f->stage_number);
    field(out, "score", f->score);
    key(out, "hiscores");
    // The scores are listed by hand: were HISCORE_COUNT raised, this would still compile and write
    // zeros for the extra places.
    row<HISCORE_COUNT>(out, {f->hiscores[0], f->hiscores[1], f->hiscores[2], f->hiscores[3],
                             f->hiscores[4]});
  } else {
    // Repeats the names and order of the branch above; a field added there belongs here too.
    for (const char* name : {"flow", "counter", "stage_number", "score", "hiscores"}) {
      key(out, name);
      put(out, "null");
    }
  }
  key(out, "stage");
  if (f != nullptr && f->stage != nullptr) {
    put_stage(out, *f->stage);
  } else {
    put(out, "null");
  }
  key(out, "sounds");
  out->push_back('[');
  for (int i = 0; i < t.sound_count; ++i) {
    if (i > 0) out->append(", ");
    put_sound(out, t.sounds[i]);
  }
  out->push_back(']');
  if (t.display != nullptr) {
    key(out, "sprites");
    put_sprites(out, *t.display);
  }
  out->append("}\n");
}
