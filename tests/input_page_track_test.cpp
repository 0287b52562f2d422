// A page's layout to the whole-pixel picture the touch rules work in: a finger lands on
// the frame pixel it is over at any scale the page shows (fractions, above the view's
// cap), and the tap distance stays 10 page pixels.
#include "input/page_track.h"
#include "input/touch.h"

#include <gtest/gtest.h>

namespace {

struct LayoutCase {
  const char* what;
  std::int32_t shown;           // device px per frame px, 1/1024
  std::int32_t device_per_css;  // 1/1024
  std::int32_t track_scale;
  std::int32_t tap_slop;        // track px
};

constexpr LayoutCase LAYOUTS[] = {
    {"a phone at whole scale 4, 3 device px a page px", 4 * 1024, 3 * 1024, 4, 30},
    {"a desktop page at scale 2", 2 * 1024, 1024, 2, 10},
    {"800 x 1000 at 5 device px a page px shows scale 10, mapped at the cap", 10 * 1024, 5 * 1024, 8, 40},
    {"a fitted 1.9 maps on scale 2", 1946, 1024, 2, 11},
    {"a fitted 2.5 on a 1.5 ratio screen", 2560, 1536, 3, 18},
    {"below 1 counts as 1", 512, 1024, 1, 10},
};

TEST(PageTrack, ScaleCapAndTapDistance) {
  for (const LayoutCase& c : LAYOUTS) {
    const PageTrack page = page_track(c.shown, 37, 101, c.device_per_css);
    EXPECT_EQ(page.track.scale, c.track_scale) << c.what;
    EXPECT_EQ(page.track.turn, VIEW_UPRIGHT) << c.what;
    EXPECT_EQ(page.tap_slop, c.tap_slop) << c.what;
  }
}

// Every device pixel of a shown frame pixel's square (the page shows frame pixel (fx,
// fy) upright over x left + fy*shown .. and y top + (479 - fx)*shown ..) lands on that
// frame pixel, across the whole track and the frame's width.
TEST(PageTrack, EveryShownPixelLandsOnItsFramePixel) {
  const std::int32_t scales[] = {1024, 1946, 2560, 4 * 1024, 9933, 10 * 1024, 14 * 1024};
  for (const std::int32_t shown : scales) {
    const PageTrack page = page_track(shown, 51, 300, 1024);
    int wrong = 0;
    for (std::int32_t fy = 0; fy < FRAME_HEIGHT; ++fy) {
      for (std::int32_t fx = 0; fx < FRAME_WIDTH; fx += 7) {
        // the device pixels whose centres lie inside the square, first and last
        const std::int64_t x0 = 51 + (static_cast<std::int64_t>(fy) * shown + 1023) / 1024;
        const std::int64_t x1 = 51 + (static_cast<std::int64_t>(fy + 1) * shown - 1) / 1024;
        const std::int64_t y0 = 300 + (static_cast<std::int64_t>(FRAME_WIDTH - 1 - fx) * shown + 1023) / 1024;
        const std::int64_t y1 = 300 + (static_cast<std::int64_t>(FRAME_WIDTH - fx) * shown - 1) / 1024;
        for (const std::int64_t x : {x0, x1}) {
          for (const std::int64_t y : {y0, y1}) {
            const ViewPoint at = page_track_point(page, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            if (view_window_to_frame(page.track, at) != ViewPoint{fx, fy}) ++wrong;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "shown scale " << shown << "/1024";
  }
}

TEST(PageTrack, PointsBeyondThePictureStayOnTheirSide) {
  const PageTrack page = page_track(10 * 1024, 100, 200, 1024);
  // one device pixel left of and above the picture: just outside, never onto its edge
  const ViewPoint before = page_track_point(page, 99, 199);
  EXPECT_LT(before.x, 100);
  EXPECT_LT(before.y, 200);
  EXPECT_EQ(page_track_point(page, 100, 200), (ViewPoint{100, 200}));
  // 30 frame pixels below the picture stay 30 frame pixels below it on the track
  const ViewPoint below = page_track_point(page, 100, 200 + (FRAME_WIDTH + 30) * 10);
  EXPECT_EQ(below.y, 200 + (FRAME_WIDTH + 30) * 8);
}

}  // namespace
