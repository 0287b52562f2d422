// The scaled and rotated drawing path, for sprites whose scale or angle differ from
// 1.0, 1.0 and 0.0. Renders into a temporary 32-bit buffer by inverse mapping in
// fixed point and blits it centred on the sprite's unscaled rectangle.
#pragma once

#include "render/display.h"

#include <cstdint>

// Called by the draw pass only. Reads the sprite's rectangle, scale and angle (not its
// alpha); draws nothing for a hidden sprite, a sprite without image or a scale that
// rounds to zero. A negative angle is taken modulo 360, a source rectangle reaching
// outside the image reads transparent there, and an image that is not 32-bit with an
// alpha channel is converted for the call.
void sprite_draw_rotozoom(Display* display, const Sprite* sprite);

// The fixed-point walk through the source for one transformed draw, in 1/1024 source
// pixel: where the buffer's top-left pixel falls relative to the source rectangle's
// top-left, and how far one buffer column and one buffer row move.
struct RotozoomPlan {
  std::int32_t side;  // the buffer is side x side pixels
  std::int64_t u_start;
  std::int64_t v_start;
  std::int64_t du_col;
  std::int64_t dv_col;
  std::int64_t du_row;
  std::int64_t dv_row;
};

// A buffer side SDL 1.2 cannot hold is refused: a surface keeps its pitch in 16 bits, so
// a row of 32-bit pixels holds at most 16383 of them (65532 bytes).
constexpr std::int32_t ROTOZOOM_MAX_SIDE = 16383;
static_assert(ROTOZOOM_MAX_SIDE * 4 <= 0xffff && (ROTOZOOM_MAX_SIDE + 1) * 4 > 0xffff);
// The square root of 2 in 1/1024: room for the turned picture in every orientation.
constexpr std::int32_t ROOT2_FIXED = 1448;

// Works out the walk for a w x h rectangle at the given scale and angle (degrees,
// counterclockwise on the screen; any sign). Returns false when there is nothing to
// draw: a scale below 1/1024 or not finite, an angle not finite, a side of 0 or a side
// above ROTOZOOM_MAX_SIDE. Pure; no SDL.
[[nodiscard]] bool rotozoom_plan(std::int32_t w, std::int32_t h, float scale_x, float scale_y,
                                 float angle, RotozoomPlan* plan);

// 32-bit pixels of a source image as they lie in memory; rows are pitch bytes apart.
struct PixelSource {
  const void* pixels;
  std::int32_t pitch;
  std::int32_t width;
  std::int32_t height;
};

// Fills a side x side buffer (rows buffer_pitch bytes apart) by the plan from the
// rectangle (src_x, src_y, w, h) of the source, copying raw 32-bit words. Buffer pixels
// that map outside the rectangle, or outside the image, become 0 (transparent). Every
// buffer pixel is written. Pure; no SDL.
void rotozoom_fill(const RotozoomPlan& plan, const PixelSource& source, std::int32_t src_x,
                   std::int32_t src_y, std::int32_t w, std::int32_t h, void* buffer,
                   std::int32_t buffer_pitch);
