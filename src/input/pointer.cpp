#include "input/pointer.h"

#include "input/input.h"

namespace {

constexpr std::int64_t PIXEL = 1024;  // 1/1024 px per frame pixel

}  // namespace

std::int32_t pointer_track_y(const View& view, std::int32_t window_x, std::int32_t window_y) {
  return view_window_to_frame_beyond(view, {window_x, window_y}).y;
}

std::uint32_t pointer_steer(const PointerSteer& in) {
  if (in.active == 0 || in.paddle == 0) return 0;
  if ((in.held & (BTN_UP | BTN_DOWN)) != 0) return 0;
  // Widened: a pointer far outside the frame must not overflow the difference.
  const std::int64_t offset = std::int64_t{in.pointer_y} * PIXEL - in.paddle_y;
  const std::int64_t half = in.step / 2;  // the steps are even: exact
  if (offset < -half) return BTN_UP;
  if (offset > half) return BTN_DOWN;
  return 0;
}
