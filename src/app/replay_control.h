// What the player does to a replay while it plays, apart from SDL: the speed (x1, x2, x4,
// x8 by running more ticks per frame, never by skipping any), one tick at a time while
// paused, and the run again from its first tick. The pause itself is the session's.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::int32_t REPLAY_SPEED_MAX = 8;

struct ReplayControl {
  std::int32_t speed;    // ticks per frame: 1, 2, 4 or 8
  std::int32_t step;     // ticks to run while paused, one per full stop pressed
  std::int32_t restart;  // 1: the run starts again from its first tick
};

// x1, nothing asked for.
ReplayControl replay_control_start();
// Adds one batch's INPUT_REQ_* bits: a speed key sets its speed (of two in one batch the
// faster), the full stop asks for one tick only while paused, Home for a restart. Other
// bits change nothing.
ReplayControl replay_control_apply(ReplayControl control, std::uint32_t requests, int paused);
// "REPLAY x4" for speed 4: the marker a replay shows, in out (size bytes, cut to fit).
void replay_marker_text(std::int32_t speed, char* out, std::size_t size);
