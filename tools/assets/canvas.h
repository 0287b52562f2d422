// Drawing surface of the content generator: straight-alpha float colour, simple
// anti-aliased shapes, coverage masks for text effects, and the quarter turn that
// takes a picture drawn for the viewer into the orientation the game stores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// 0xRRGGBB with an alpha of a.
Rgba hex(std::uint32_t rgb, float a = 1.0f);
Rgba mix(Rgba from, Rgba to, float t);
Rgba scaled(Rgba c, float k);  // colour times k, alpha kept
Rgba with_alpha(Rgba c, float a);

struct Canvas {
  int w = 0;
  int h = 0;
  std::vector<Rgba> px;
};

Canvas canvas_make(int w, int h, Rgba fill = {});
Rgba canvas_get(const Canvas& c, int x, int y);  // transparent outside
void canvas_set(Canvas& c, int x, int y, Rgba v);
// Paints v over the pixel with the given coverage (source-over, straight alpha).
void blend_pixel(Canvas& c, int x, int y, Rgba v, float coverage = 1.0f);
// Adds light: colour times alpha times coverage onto the pixel, alpha grows too.
void add_light(Canvas& c, int x, int y, Rgba v, float coverage = 1.0f);

void fill_rect(Canvas& c, int x, int y, int w, int h, Rgba v);
// Anti-aliased shapes in pixel coordinates (pixel i covers i..i+1).
void fill_circle(Canvas& c, float cx, float cy, float r, Rgba v);
void fill_round_rect(Canvas& c, float x, float y, float w, float h, float r, Rgba v);
void fill_polygon(Canvas& c, const std::vector<float>& xy, Rgba v);
void draw_line(Canvas& c, float x0, float y0, float x1, float y1, float width, Rgba v);
// Soft round glow of light added around a point.
void glow_dot(Canvas& c, float cx, float cy, float r, Rgba v);

// Coverage of shapes, 0..1 per pixel.
struct Mask {
  int w = 0;
  int h = 0;
  std::vector<float> v;
};
Mask mask_make(int w, int h);
float mask_get(const Mask& m, int x, int y);
Mask mask_dilate(const Mask& m, int r);  // max over a disc of radius r
Mask mask_blur(const Mask& m, int r);    // three box passes

// Copies a picture drawn for the viewer into the stored image with its top-left
// at (fx, fy): the stored rectangle is viewer.h wide and viewer.w high, and the
// viewer's top faces the stored image's right edge.
void put_rotated(Canvas& stored, int fx, int fy, const Canvas& viewer);
// Turns a whole viewer picture into the stored orientation.
Canvas rotated_for_storage(const Canvas& viewer);

// Writes 8-bit RGBA (with_alpha) or RGB PNG. Returns false on failure.
bool png_write(const std::string& path, const Canvas& c, bool with_alpha);

// Small deterministic generator (splitmix64).
struct Rng {
  std::uint64_t state;
  std::uint32_t next();
  float uniform();                 // 0..1
  float range(float lo, float hi);
  int below(int n);                // 0..n-1
};

// Smooth value noise in 0..1 with a fixed seed; fbm sums octaves.
float value_noise(float x, float y, std::uint32_t seed);
float fbm(float x, float y, std::uint32_t seed, int octaves);

float clamp01(float v);
float smoothstep(float e0, float e1, float x);
