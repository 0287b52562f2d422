/*
 * Draws in software on a canvas of float colours whose alpha is kept separate, not multiplied into
 * the colour. The filled shapes give an inside test to one shared sampler, which passes coverage
 * to blend_pixel; glows go through add_light instead. Masks are grown and blurred as separate
 * single-value grids, and finished canvases are turned for storage or written as PNG. The random
 * numbers and the noise depend only on their state or seed, so the same inputs and call order give
 * the same picture.
 */
#include "canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

float smoothstep(float e0, float e1, float x) {
  // The two edges must differ, as their distance is the divisor. Reversed edges give a falling
  // ramp: smoothstep(1, 0, 0.25) has t = 0.75 and returns about 0.84.
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

Rgba hex(std::uint32_t rgb, float a) {
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
}

// t is not clamped, so values outside 0 to 1 go beyond the two colours.
Rgba mix(Rgba from, Rgba to, float t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

Rgba scaled(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Rgba with_alpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

Canvas canvas_make(int w, int h, Rgba fill) {
  Canvas c;
  c.w = w;
  c.h = h;
  c.px.assign(static_cast<size_t>(w) * h, fill);
  return c;
}

Rgba canvas_get(const Canvas& c, int x, int y) {
  // The drawing functions rely on these bounds checks to clip at the canvas edge.
  if (x < 0 || y < 0 || x >= c.w || y >= c.h) return {};
  return c.px[static_cast<size_t>(y) * c.w + x];
}

void canvas_set(Canvas& c, int x, int y, Rgba v) {
  if (x < 0 || y < 0 || x >= c.w || y >= c.h) return;
  c.px[static_cast<size_t>(y) * c.w + x] = v;
}

void blend_pixel(Canvas& c, int x, int y, Rgba v, float coverage) {
  if (x < 0 || y < 0 || x >= c.w || y >= c.h) return;
  float sa = clamp01(v.a * coverage);
  if (sa <= 0) return;
  Rgba& d = c.px[static_cast<size_t>(y) * c.w + x];
  float oa = sa + d.a * (1 - sa);
  if (oa <= 0) {
    d = {};
    return;
  }
  // Each colour is weighted by its alpha, then divided by the new alpha to make it separate again.
  // Half-opaque white over opaque black gives 0.5 grey; over a transparent pixel it stays pure
  // white with alpha 0.5, so soft edges do not darken.
  d.r = (v.r * sa + d.r * d.a * (1 - sa)) / oa;
  d.g = (v.g * sa + d.g * d.a * (1 - sa)) / oa;
  d.b = (v.b * sa + d.b * d.a * (1 - sa)) / oa;
  d.a = oa;
}

void add_light(Canvas& c, int x, int y, Rgba v, float coverage) {
  if (x < 0 || y < 0 || x >= c.w || y >= c.h) return;
  // Unlike in blend_pixel, the strength has no upper clamp here; the results are clamped instead.
  float k = v.a * coverage;
  if (k <= 0) return;
  Rgba& d = c.px[static_cast<size_t>(y) * c.w + x];
  // Light on a transparent pixel makes it visible as that light.
  float na = clamp01(d.a + k * std::max({v.r, v.g, v.b}));
  // Black light on a transparent pixel ends here, before the division by na.
  if (na <= 0) return;
  // The light is added and the old colour is not covered: white at strength 0.25 on opaque 0.5
  // grey gives 0.75.
  d.r = clamp01((d.r * d.a + v.r * k) / na);
  d.g = clamp01((d.g * d.a + v.g * k) / na);
  d.b = clamp01((d.b * d.a + v.b * k) / na);
  d.a = na;
}

void fill_rect(Canvas& c, int x, int y, int w, int h, Rgba v) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) blend_pixel(c, i, j, v);
}

namespace {

// Coverage by 4x4 supersampling of an inside test over a bounding box.
template <class Inside>
void fill_shape(Canvas& c, float x0, float y0, float x1, float y1, Inside inside, Rgba v) {
  // The box is clipped to the canvas before sampling, so a shape far outside costs nothing. The
  // end pixels are included in the loops, and those the shape misses get no hits.
  int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
  int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
  int ix1 = std::min(c.w - 1, static_cast<int>(std::ceil(x1)));
  int iy1 = std::min(c.h - 1, static_cast<int>(std::ceil(y1)));
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      // Samples lie at 0.125, 0.375, 0.625 and 0.875 in each direction; 8 hits of 16 give coverage
      // 0.5. Coordinates are therefore continuous, with the centre of pixel 0 at 0.5.
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4)) ++hits;
      if (hits > 0) blend_pixel(c, x, y, v, hits / 16.0f);
    }
}

}  // namespace

void fill_circle(Canvas& c, float cx, float cy, float r, Rgba v) {
  fill_shape(
      c, cx - r, cy - r, cx + r, cy + r,
      [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, v);
}

void fill_round_rect(Canvas& c, float x, float y, float w, float h, float r, Rgba v) {
  fill_shape(
      c, x, y, x + w, y + h,
      [&](float px, float py) {
        if (px < x || py < y || px > x + w || py > y + h) return false;
        // Distance beyond the inner rectangle that is inset by r, zero between its sides. With x =
        // 0, w = 10 and r = 2, px = 5 gives 0 and px = 9.5 gives 1.5. Only near a corner are both
        // qx and qy above zero, which rounds it. r should not exceed half the shorter side.
        float qx = std::max({x + r - px, 0.0f, px - (x + w - r)});
        float qy = std::max({y + r - py, 0.0f, py - (y + h - r)});
        return qx * qx + qy * qy <= r * r;
      },
      v);
}

void fill_polygon(Canvas& c, const std::vector<float>& xy, Rgba v) {
  // Starting from an inverted box means an empty list leaves nothing to scan, so the n - 1 below
  // is never evaluated for it.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  size_t n = xy.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    x0 = std::min(x0, xy[2 * i]);
    x1 = std::max(x1, xy[2 * i]);
    y0 = std::min(y0, xy[2 * i + 1]);
    y1 = std::max(y1, xy[2 * i + 1]);
  }
  fill_shape(
      c, x0, y0, x1, y1,
      [&](float px, float py) {
        bool in = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
          float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
          // Even-odd rule: each edge crossed to the right of the point flips the state, so areas
          // enclosed twice become holes. The strict comparison on both ends counts a shared vertex
          // once and skips horizontal edges, which would divide by zero.
          if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
      },
      v);
}

void draw_line(Canvas& c, float x0, float y0, float x1, float y1, float width, Rgba v) {
  float hw = width / 2;
  float dx = x1 - x0, dy = y1 - y0;
  float len2 = dx * dx + dy * dy;
  fill_shape(
      c, std::min(x0, x1) - hw, std::min(y0, y1) - hw, std::max(x0, x1) + hw, std::max(y0, y1) + hw,
      [&](float px, float py) {
        // The nearest point is held within the segment, which gives round ends; a line of zero
        // length becomes a dot of radius hw.
        float t = len2 > 0 ? clamp01(((px - x0) * dx + (py - y0) * dy) / len2) : 0;
        float ex = x0 + t * dx - px, ey = y0 + t * dy - py;
        return ex * ex + ey * ey <= hw * hw;
      },
      v);
}

void glow_dot(Canvas& c, float cx, float cy, float r, Rgba v) {
  int ix0 = static_cast<int>(std::floor(cx - r)), ix1 = static_cast<int>(std::ceil(cx + r));
  int iy0 = static_cast<int>(std::floor(cy - r)), iy1 = static_cast<int>(std::ceil(cy + r));
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      float d = std::sqrt(dx * dx + dy * dy) / r;
      if (d >= 1) continue;
      // The light falls off with the square: halfway to the edge it is 0.25 of the full strength.
      float k = (1 - d) * (1 - d);
      add_light(c, x, y, v, k);
    }
}

Mask mask_make(int w, int h) {
  Mask m;
  m.w = w;
  m.h = h;
  m.v.assign(static_cast<size_t>(w) * h, 0.0f);
  return m;
}

float mask_get(const Mask& m, int x, int y) {
  if (x < 0 || y < 0 || x >= m.w || y >= m.h) return 0;
  return m.v[static_cast<size_t>(y) * m.w + x];
}

// Takes the strongest value within a disc. The extra r in the limit fills the disc out: r = 1
// includes the diagonal neighbours, while r = 2 includes (2, 1) but not (2, 2). The size stays the
// same, so the mask needs an empty margin of r for the growth to fit.
Mask mask_dilate(const Mask& m, int r) {
  Mask out = mask_make(m.w, m.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float best = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
          if (dx * dx + dy * dy <= r * r + r) best = std::max(best, mask_get(m, x + dx, y + dy));
      out.v[static_cast<size_t>(y) * m.w + x] = best;
    }
  return out;
}

// Three rounds of a horizontal and then a vertical box average come close to a Gaussian blur and
// spread a value up to 3 * r pixels along each axis.
Mask mask_blur(const Mask& m, int r) {
  Mask a = m;
  for (int pass = 0; pass < 3; ++pass) {
    Mask b = mask_make(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x) {
        float s = 0;
        for (int d = -r; d <= r; ++d) s += mask_get(a, x + d, y);
        // The divisor stays the same at the border, where outside samples count as 0: in a mask
        // full of ones, r = 2 gives 3 / 5 at the first column after this pass.
        b.v[static_cast<size_t>(y) * m.w + x] = s / (2 * r + 1);
      }
    Mask c2 = mask_make(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x) {
        float s = 0;
        for (int d = -r; d <= r; ++d) s += mask_get(b, x, y + d);
        c2.v[static_cast<size_t>(y) * m.w + x] = s / (2 * r + 1);
      }
    a = c2;
  }
  return a;
}

// Turns the picture a quarter clockwise, so it takes viewer.h by viewer.w pixels at (fx, fy). For
// a 3x2 viewer, (0, 0) lands at (1, 0) and (2, 1) at (0, 2). Pixels are replaced, not blended,
// transparent ones included.
void put_rotated(Canvas& stored, int fx, int fy, const Canvas& viewer) {
  for (int vy = 0; vy < viewer.h; ++vy)
    for (int vx = 0; vx < viewer.w; ++vx)
      canvas_set(stored, fx + (viewer.h - 1 - vy), fy + vx, canvas_get(viewer, vx, vy));
}

Canvas rotated_for_storage(const Canvas& viewer) {
  Canvas out = canvas_make(viewer.h, viewer.w);
  put_rotated(out, 0, 0, viewer);
  return out;
}

namespace {

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); }

}  // namespace

bool png_write(const std::string& path, const Canvas& c, bool with_alpha) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A libpng error in the calls below jumps back to this setjmp with a nonzero value, so this one
  // branch cleans up after both failed creation and failed writing.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, c.w, c.h, 8, with_alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  int channels = with_alpha ? 4 : 3;
  std::vector<std::uint8_t> row(static_cast<size_t>(c.w) * channels);
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      Rgba p = c.px[static_cast<size_t>(y) * c.w + x];
      std::uint8_t* o = &row[static_cast<size_t>(x) * channels];
      if (with_alpha) {
        // The test below uses the rounded byte, so an alpha of 0.001 also counts as fully
        // transparent.
        std::uint8_t a = to_byte(p.a);
        // Fully transparent pixels carry black so unused areas compress well.
        if (a == 0) p = {};
        o[0] = to_byte(p.r);
        o[1] = to_byte(p.g);
        o[2] = to_byte(p.b);
        o[3] = a;
      } else {
        // Opaque pictures are composed over black.
        o[0] = to_byte(p.r * p.a);
        o[1] = to_byte(p.g * p.a);
        o[2] = to_byte(p.b * p.a);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may reach the disk only on closing, so a failure here has to count as a failed
  // write.
  return std::fclose(f) == 0;
}

// A SplitMix64 step that returns the upper half of the mixed 64-bit value. Each call advances the
// state, so an added or removed call shifts all later values.
std::uint32_t Rng::next() {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

// Keeps 24 bits, which a float holds exactly, so the result stays below 1.
float Rng::uniform() { return (next() >> 8) / 16777216.0f; }
float Rng::range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
// n must be above zero; below(6) returns 0 to 5.
int Rng::below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

namespace {

// Hashes a grid point to a fixed value from 0 to 1, both included. The unsigned arithmetic wraps
// by definition, so negative coordinates work too.
float lattice(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xffffff) / 16777215.0f;
}

}  // namespace

float value_noise(float x, float y, std::uint32_t seed) {
  // Floor, not truncation, keeps cells even across zero: x = -0.25 lies in cell -1 with fraction
  // 0.75.
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  // These weights are flat at both ends of a cell, so no creases show along the grid.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = lattice(xi, yi, seed), b = lattice(xi + 1, yi, seed);
  float c = lattice(xi, yi + 1, seed), d = lattice(xi + 1, yi + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float fbm(float x, float y, std::uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * value_noise(x, y, seed + 101u * i);
    norm += amp;
    // With a factor of exactly 2, whole-number points would fall on grid points in each octave.
    x *= 2.03f;
    y *= 2.03f;
    amp *= 0.5f;
  }
  // Dividing by the summed weights keeps the result within 0 to 1: three octaves add up to 0.875.
  // At least one octave is needed.
  return sum / norm;
}
