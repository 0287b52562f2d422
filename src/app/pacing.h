// The frame loop's timing arithmetic, kept apart from SDL so it can be checked directly.
// Time stamps are SDL_GetTicks values: unsigned 32-bit milliseconds that wrap after
// about 49 days.
#pragma once

#include <cstdint>

constexpr std::int32_t FRAME_MS = 16;  // one logic tick

// Milliseconds from start to now, taken modulo 2^32 and read as signed, so a wrap of the
// millisecond counter between the two stamps does not disturb the difference.
constexpr std::int32_t elapsed_ms(std::uint32_t start, std::uint32_t now) {
  return static_cast<std::int32_t>(now - start);  // modular since C++20
}

// How long to sleep after a batch whose logic took logic_ms: the rest of the tick,
// 1..16 ms, or 0 (no pause) once the logic took a whole tick or more. The drawing time
// is deliberately not subtracted.
constexpr std::int32_t pause_ms(std::int32_t logic_ms) {
  // Widened so that an absurd negative difference cannot overflow.
  const std::int64_t wait = std::int64_t{FRAME_MS} - logic_ms;
  return wait >= 1 && wait <= FRAME_MS ? static_cast<std::int32_t>(wait) : 0;
}

// Extra ticks the next batch runs after a frame that kept the loop busy for busy_ms
// (logic and drawing): busy / 16, truncating toward zero. Negative means no tick.
constexpr std::int32_t skip_count(std::int32_t busy_ms) { return busy_ms / FRAME_MS; }
