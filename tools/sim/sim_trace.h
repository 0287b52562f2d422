// One JSON line per tick describing what the game's records hold after the tick:
// field names are the records' own, values the raw integers (fixed point stays fixed).
#pragma once

#include "flow/gameflow.h"
#include "render/display.h"
#include "sound/sound.h"

#include <cstdint>
#include <string>

struct TraceTick {
  int tick;                  // 1 for the first tick
  std::uint32_t held;        // input_held(0)
  std::uint32_t pressed;     // input_pressed(0)
  const GameFlow* flow;      // none writes nulls for the flow's fields
  const SoundRequest* sounds;  // the requests of this tick, in call order
  int sound_count;
  const Display* display;    // non-null adds "sprites": the visible slots in slot order
};

// Appends the tick's line, ending in '\n', to out.
void sim_trace_append(std::string* out, const TraceTick& tick);
