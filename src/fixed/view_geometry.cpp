/*
 * Computes how the frame sits in a window and converts points and direction bits between the two.
 * The view builders take their sizes from view_picture_size, and the resulting View carries the
 * turn, scale and picture offset that the point conversions read. view_frame_to_window and
 * view_window_to_frame_beyond are inverses up to the scale, so a change to one needs the matching
 * change in the other.
 */
#include "fixed/view_geometry.h"

#include "fixed/buttons.h"

#include <algorithm>

namespace {

int clamp_scale(int scale) { return std::clamp(scale, VIEW_MIN_SCALE, VIEW_MAX_SCALE); }

// Floor division for a positive divisor (C++'s / truncates toward zero).
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  // For -1 by 3 the quotient is 0 and the remainder -1, giving -1; for -3 by 3 the remainder is 0
  // and -1 stands.
  return a % b < 0 ? q - 1 : q;
}

}  // namespace

View view_default() { return view_windowed(VIEW_LANDSCAPE, 1); }

ViewPoint view_picture_size(ViewTurn turn, int scale) {
  const int s = clamp_scale(scale);
  if (turn == VIEW_UPRIGHT) return {FRAME_HEIGHT * s, FRAME_WIDTH * s};
  return {FRAME_WIDTH * s, FRAME_HEIGHT * s};
}

int view_fit_scale(ViewTurn turn, int width, int height) {
  // Tries the largest first: a landscape picture on 1920 by 1080 fails at scale 4 (1088 high) and
  // fits at 3 (1440 by 816).
  for (int s = VIEW_MAX_SCALE; s > VIEW_MIN_SCALE; --s) {
    const ViewPoint size = view_picture_size(turn, s);
    if (size.x <= width && size.y <= height) return s;
  }
  return VIEW_MIN_SCALE;
}

View view_windowed(ViewTurn turn, int scale) {
  const ViewPoint size = view_picture_size(turn, scale);
  // view_picture_size clamps the scale too, so the stored scale and the window size agree for an
  // out-of-range request.
  return View{turn, clamp_scale(scale), 0, size.x, size.y, 0, 0};
}

View view_fullscreen(ViewTurn turn, int desktop_w, int desktop_h) {
  const int scale = view_fit_scale(turn, desktop_w, desktop_h);
  const ViewPoint size = view_picture_size(turn, scale);
  if (desktop_w < size.x || desktop_h < size.y) {
    return View{turn, scale, 1, size.x, size.y, 0, 0};
  }
  // floor: both differences are 0 or more, so the shift rounds down.
  return View{turn, scale, 1, desktop_w, desktop_h, (desktop_w - size.x) >> 1, (desktop_h - size.y) >> 1};
}

bool view_is_identity(const View& view) {
  return view.turn == VIEW_LANDSCAPE && view.scale == 1 && view.fullscreen == 0;
}

ViewPoint view_frame_to_window(const View& view, ViewPoint frame) {
  const int s = view.scale;
  if (view.turn == VIEW_UPRIGHT) {
    // Frame x runs up the window, so it is mirrored: at scale 2 with no offset, x 0 lands on row
    // 958 and x 479 on row 0.
    return {view.picture_x + frame.y * s, view.picture_y + (FRAME_WIDTH - 1 - frame.x) * s};
  }
  return {view.picture_x + frame.x * s, view.picture_y + frame.y * s};
}

ViewPoint view_window_to_frame_beyond(const View& view, ViewPoint window) {
  const std::int64_t s = view.scale > 0 ? view.scale : 1;
  // Widened: a window point far off the picture must not overflow the difference.
  const std::int64_t u = floor_div(std::int64_t{window.x} - view.picture_x, s);
  const std::int64_t v = floor_div(std::int64_t{window.y} - view.picture_y, s);
  // Narrowed back: SDL reports window points in 16 bits, so u and v lie far inside int32.
  if (view.turn == VIEW_UPRIGHT) {
    return {static_cast<std::int32_t>(FRAME_WIDTH - 1 - v), static_cast<std::int32_t>(u)};
  }
  return {static_cast<std::int32_t>(u), static_cast<std::int32_t>(v)};
}

ViewPoint view_window_to_frame(const View& view, ViewPoint window) {
  const ViewPoint size = view_picture_size(view.turn, view.scale);
  const int px = window.x - view.picture_x;
  const int py = window.y - view.picture_y;
  // The far edges are exclusive: a picture 480 wide at offset 0 accepts 479 and refuses 480.
  if (px < 0 || py < 0 || px >= size.x || py >= size.y) return {-1, -1};
  return view_window_to_frame_beyond(view, window);
}

std::uint32_t view_map_button(ViewTurn turn, std::uint32_t bits) {
  if (turn != VIEW_UPRIGHT) return bits;
  // The old directions are cleared first and each test reads bits, not out, so a mapped direction
  // is not mapped twice: left and up together become up and right.
  std::uint32_t out = bits & ~BTN_DIRECTIONS;
  if ((bits & BTN_LEFT) != 0) out |= BTN_UP;
  if ((bits & BTN_RIGHT) != 0) out |= BTN_DOWN;
  if ((bits & BTN_UP) != 0) out |= BTN_RIGHT;
  if ((bits & BTN_DOWN) != 0) out |= BTN_LEFT;
  return out;
}

View view_placed(ViewTurn turn, int scale, int picture_x, int picture_y) {
  View view = view_windowed(turn, scale);
  view.picture_x = picture_x;
  view.picture_y = picture_y;
  return view;
}
