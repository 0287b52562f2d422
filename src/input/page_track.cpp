#include "input/page_track.h"

#include "input/touch.h"

#include <algorithm>

namespace {

// floor(a / b) for b > 0, in 64 bits: points left of or above the picture are negative.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;  // truncating
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

PageTrack page_track(std::int32_t shown, std::int32_t left, std::int32_t top, std::int32_t device_per_css) {
  const std::int32_t s = std::max(shown, PAGE_SCALE_ONE);
  // ceiling: a shown scale of 2.5 maps onto scale 3, never a coarser grid than shown
  const std::int32_t scale = std::min<std::int32_t>(VIEW_MAX_SCALE, (s + PAGE_SCALE_ONE - 1) / PAGE_SCALE_ONE);
  // TAP_SLOP_CSS page pixels in device pixels, then in track pixels; to nearest
  const std::int64_t slop_num = static_cast<std::int64_t>(TAP_SLOP_CSS) * std::max(device_per_css, 1) * scale *
                                PAGE_SCALE_ONE;
  const std::int64_t slop_den = static_cast<std::int64_t>(PAGE_SCALE_ONE) * s;
  const auto slop = static_cast<std::int32_t>((slop_num + slop_den / 2) / slop_den);
  return PageTrack{left, top, s, view_placed(VIEW_UPRIGHT, scale, left, top), slop};
}

ViewPoint page_track_point(const PageTrack& page, std::int32_t x, std::int32_t y) {
  const std::int64_t k = static_cast<std::int64_t>(page.track.scale) * PAGE_SCALE_ONE;
  return ViewPoint{page.left + static_cast<std::int32_t>(floor_div((static_cast<std::int64_t>(x) - page.left) * k, page.shown)),
                   page.top + static_cast<std::int32_t>(floor_div((static_cast<std::int64_t>(y) - page.top) * k, page.shown))};
}
