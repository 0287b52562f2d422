// Where a page shows the upright picture, turned into the whole-pixel picture the touch
// rules work in (input/touch.h, input/edit_touch.h). The page may show the picture at any
// scale (a fraction where whole pixels would leave much of the window empty, or above
// VIEW_MAX_SCALE on a dense screen); its pointers are handed over in device pixels and
// moved here onto a picture of a whole scale the view allows, so a finger lands on the
// frame pixel it is over whatever the page's scale. Pure: no SDL, no browser.
#pragma once

#include "fixed/view_geometry.h"

#include <cstdint>

constexpr std::int32_t PAGE_SCALE_ONE = 1024;  // the page's scales come in 1/1024

struct PageTrack {
  std::int32_t left, top;   // the shown picture's top-left corner, device pixels
  std::int32_t shown;       // device pixels per frame pixel, 1/1024 (at least one)
  View track;               // the whole-scale picture, its corner at left, top
  std::int32_t tap_slop;    // TAP_SLOP_CSS in the track's pixels
};

// The page's layout: the picture shown at shown/1024 device pixels per frame pixel with
// its corner at left, top, and device_per_css/1024 device pixels per page pixel. The
// track's scale is the shown one rounded up to a whole number, at most VIEW_MAX_SCALE.
PageTrack page_track(std::int32_t shown, std::int32_t left, std::int32_t top, std::int32_t device_per_css);

// A device pixel of the page to the track's pixel over the same point of the frame
// (floor, so every point of a shown frame pixel lands in that frame pixel's square).
ViewPoint page_track_point(const PageTrack& page, std::int32_t x, std::int32_t y);
