// Tick counters of screens that wait for the player (the title, a cleared stage, a game
// over) grow for as long as the game is left alone; after some 400 days an int32 would
// overflow.
#pragma once

#include <cstdint>
#include <limits>

// The counter after one more tick, for a counter whose readers look at it only through
// thresholds far below 2^31 and its phase modulo period. Every value below the largest
// multiple of period an int32 holds comes exactly as before; from there the counter
// steps back by period, so it never overflows and every reader sees what it would have.
constexpr std::int32_t wait_counter_next(std::int32_t ticks, std::int32_t period) {
  constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
  const std::int32_t limit = MAX - MAX % period;
  return ticks >= limit ? ticks - period + 1 : ticks + 1;
}
