// The mouse steers the paddle: a pure rule from where the pointer is and where the paddle
// is to the BTN_UP or BTN_DOWN that pad 0 holds this tick. The rule never moves the
// paddle faster than the keys do; it only holds the keys' own direction bits.
#pragma once

#include "fixed/view_geometry.h"

#include <cstdint>

// Where a window pixel lies along the paddle's track: the frame's y in whole pixels, by
// the view's own mapping (view_window_to_frame_beyond). A pointer beyond the picture (a
// fullscreen border, the window's edge) gives a value outside 0..271, which still steers
// toward that end of the track.
std::int32_t pointer_track_y(const View& view, std::int32_t window_x, std::int32_t window_y);

struct PointerSteer {
  int active;               // the pointer moved over the window (PointerState::active)
  std::int32_t pointer_y;   // pointer_track_y of the pointer, frame px
  int paddle;               // 1 while a paddle is on the field
  std::int32_t paddle_y;    // the paddle's centre on the frame, 1/1024 px
  std::int32_t step;        // the paddle's step this tick, 1/1024 px (normal or fast)
  std::uint32_t held;       // what keys, sticks and mouse buttons hold on pad 0
};

// BTN_UP when the pointer is more than half a step above the paddle's centre, BTN_DOWN
// when more than half a step below, else 0. Also 0 when the pointer is not active, when
// there is no paddle, or when a key or stick already holds BTN_UP or BTN_DOWN: the
// player's hand on the keys wins over a pointer left over the window.
std::uint32_t pointer_steer(const PointerSteer& in);
