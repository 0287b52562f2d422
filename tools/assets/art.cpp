/*
 * Builds a brick, a ball and a line of light by stacking canvas fills from back to front, so the
 * order of calls within each function decides what stays visible. The style functions draw
 * nothing: they only return filled TextStyle values for text drawn elsewhere.
 */
#include "art.h"

#include <cmath>

#include "palette.h"

void draw_brick(Canvas& c, float x, float y, float w, float h, Rgba base) {
  // The dark shape covers the full area first; the body then stops one pixel short on each side,
  // and what stays uncovered is the outline.
  fill_round_rect(c, x, y, w, h, 2.0f, scaled(base, 0.42f));
  // Body: light from above, the lower edge in shade.
  int y0 = static_cast<int>(y) + 1, y1 = static_cast<int>(y + h) - 1;
  for (int j = y0; j < y1; ++j) {
    // Runs from 0 on the top row to 1 on the last: with y = 0 and h = 16 the rows are 1 to 14 and
    // the divisor is 13. The floor of 1 avoids dividing by zero for a one-row body.
    float t = (j - y0) / std::max(1.0f, static_cast<float>(y1 - y0 - 1));
    Rgba row = mix(mix(base, WHITE, 0.35f), scaled(base, 0.78f), t);
    for (int i = static_cast<int>(x) + 1; i < static_cast<int>(x + w) - 1; ++i) blend_pixel(c, i, j, row);
  }
  fill_rect(c, static_cast<int>(x) + 2, y0, static_cast<int>(w) - 4, 1, with_alpha(WHITE, 0.55f));
  fill_rect(c, static_cast<int>(x) + 1, y1 - 1, static_cast<int>(w) - 2, 1, with_alpha(scaled(base, 0.5f), 0.9f));
  fill_rect(c, static_cast<int>(x) + 1, y0, 1, y1 - y0 - 1, with_alpha(WHITE, 0.25f));
  fill_rect(c, static_cast<int>(x + w) - 2, y0 + 1, 1, y1 - y0 - 1, with_alpha(scaled(base, 0.55f), 0.8f));
  // A small gloss spot near the upper left corner.
  if (w >= 12 && h >= 8) fill_round_rect(c, x + 3, y + 2.5f, w * 0.28f, 1.6f, 0.8f, with_alpha(WHITE, 0.6f));
}

void draw_orb(Canvas& c, float cx, float cy, float r, Rgba base) {
  fill_circle(c, cx, cy, r, scaled(base, 0.4f));
  // Shifting up and left leaves the dark rim thicker at the lower right.
  fill_circle(c, cx - 0.25f, cy - 0.25f, r - 0.9f, base);
  fill_circle(c, cx - r * 0.28f, cy - r * 0.28f, r * 0.5f, mix(base, WHITE, 0.55f));
  fill_circle(c, cx - r * 0.36f, cy - r * 0.38f, std::max(0.8f, r * 0.2f), WHITE);
}

void draw_fading_line(Canvas& c, int x, int y, int w, Rgba colour) {
  for (int i = 0; i < w; ++i) {
    // Squared sine at pixel centres: w = 4 gives about 0.15, 0.85, 0.85, 0.15.
    float t = std::sin(3.14159265f * (i + 0.5f) / w);
    blend_pixel(c, x + i, y, colour, t * t);
  }
}

TextStyle style_label() {
  TextStyle s;
  s.sx = 2;
  s.sy = 2;
  s.spacing = 2;
  s.top = hex(0xfff6b0);
  s.bottom = hex(0xffa81c);
  s.outline = INK;
  s.outline_r = 1;
  return s;
}

TextStyle style_digit() {
  TextStyle s;
  s.sx = 2;
  s.sy = 2;
  s.spacing = 2;
  s.top = WHITE;
  s.bottom = hex(0x86e6ff);
  s.outline = INK;
  s.outline_r = 1;
  return s;
}

TextStyle style_banner(Rgba top, Rgba bottom, Rgba glow) {
  TextStyle s;
  s.sx = 2;
  s.sy = 3;
  s.spacing = 3;
  s.top = top;
  s.bottom = bottom;
  s.outline = INK;
  s.outline_r = 1;
  s.glow = with_alpha(glow, 0.85f);
  s.glow_r = 2;
  return s;
}

TextStyle style_small(Rgba colour) {
  TextStyle s;
  s.sx = 1;
  s.sy = 1;
  s.spacing = 1;
  s.top = colour;
  s.bottom = colour;
  s.outline = INK;
  s.outline_r = 1;
  return s;
}
