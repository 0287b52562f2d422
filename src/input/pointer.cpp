#include "input/pointer.h"

#include "input/input.h"

namespace {

constexpr std::int64_t PIXEL = 1024;  // 1/1024 px per frame pixel

}  // namespace

std::int32_t pointer_track_y(const PointerTrack& track, std::int32_t window_x, std::int32_t window_y) {
  // Turned a quarter turn counterclockwise, the frame's top edge lies along the window's
  // left edge, so frame y grows with window x.
  const std::int64_t along = track.view == POINTER_UPRIGHT ? std::int64_t{window_x} - track.origin_x
                                                            : std::int64_t{window_y} - track.origin_y;
  const std::int64_t scale = track.scale > 0 ? track.scale : 1;
  // floor division, so a pointer just before the picture is frame pixel -1, not 0
  const std::int64_t q = along / scale;
  return static_cast<std::int32_t>(along % scale < 0 ? q - 1 : q);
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
