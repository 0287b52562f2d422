// Full-screen pictures: the title, the ending (with its sliding panel and strip)
// and the ten stage backgrounds. Each is painted upright for the player and
// turned for storage. Backgrounds stay dark so blocks, balls and items read.
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>
#include <string>

#include "art.h"
#include "assets.h"
#include "palette.h"

namespace {

constexpr float PI = 3.14159265f;

// Stored pictures are 512 pixels wide, so the player sees them 512 tall; the
// game shows the top part (the bottom rows are the stored image's left edge).
constexpr int VIEW_H = 512;

// Each row walks the stops until it reaches one at or below its own position, so the stops must be
// in ascending order and there must be at least one. With the title's stops, row 300 of 512 gives
// t = 0.587, which passes 0.45, stops at 0.72 and blends about half way between those two colours.
// Rows past the last stop keep its colour.
void vertical_gradient(Canvas& c, const std::vector<std::pair<float, Rgba>>& stops) {
  for (int y = 0; y < c.h; ++y) {
    // Dividing by h - 1 puts the bottom row at exactly 1.0, so the canvas needs at least two rows.
    float t = static_cast<float>(y) / (c.h - 1);
    Rgba col = stops.front().second;
    for (size_t i = 1; i < stops.size(); ++i)
      if (t <= stops[i].first) {
        float u = (t - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
        col = mix(stops[i - 1].second, stops[i].second, smoothstep(0, 1, u));
        break;
      } else {
        col = stops[i].second;
      }
    for (int x = 0; x < c.w; ++x) canvas_set(c, x, y, col);
  }
}

// The sky depends only on the seed and the order of the draws: x, y, brightness, then tint. Adding
// or moving a draw changes every later star. Stars are placed across the full width but only down
// to y_limit, which keeps them out of the scenery below.
void star_field(Canvas& c, std::uint64_t seed, int count, float brightness, int y_limit) {
  Rng rng{seed};
  for (int i = 0; i < count; ++i) {
    float x = rng.range(0, static_cast<float>(c.w)), y = rng.range(0, static_cast<float>(y_limit));
    float b = rng.uniform();
    Rgba tint = mix(hex(0xbfd8ff), hex(0xffe6f4), rng.uniform());
    if (b > 0.93f) {
      glow_dot(c, x, y, 3.5f, with_alpha(tint, 0.55f * brightness));
      blend_pixel(c, static_cast<int>(x), static_cast<int>(y), with_alpha(WHITE, 0.9f * brightness));
    } else {
      // Ordinary stars run from alpha 0.25 up to about 0.71 as b nears 0.93, before brightness
      // scales them; those above get a halo and a white core instead.
      blend_pixel(c, static_cast<int>(x), static_cast<int>(y), with_alpha(tint, (0.25f + 0.5f * b) * brightness));
    }
  }
}

// Darkens everything towards ink so the stage's pieces stay the brightest things.
void calm(Canvas& c, float keep) {
  // Only the colour channels are scaled. Alpha stays as it was, so the picture is no more
  // transparent afterwards.
  for (Rgba& p : c.px) {
    p.r *= keep;
    p.g *= keep;
    p.b *= keep;
  }
}

// ---------------------------------------------------------------- title

Canvas title_view() {
  Canvas v = canvas_make(272, VIEW_H);
  vertical_gradient(v, {{0.0f, hex(0x05061c)}, {0.45f, hex(0x140a3a)}, {0.72f, hex(0x2c0d4e)}, {1.0f, hex(0x12051f)}});
  star_field(v, 11, 260, 1.0f, 360);
  // A faint band of light behind the logo.
  for (int y = 60; y < 190; ++y)
    for (int x = 0; x < v.w; ++x) {
      // The band peaks at alpha 0.35 on row 122 and falls off with the square of the distance: row
      // 155 gives d = 0.5 and alpha about 0.26.
      float d = std::fabs(y - 122.0f) / 66.0f;
      blend_pixel(v, x, y, with_alpha(hex(0x3a1a7a), 0.35f * (1 - d * d)));
    }
  // Rainbow bricks across the top, like a stage waiting to be played.
  for (int i = 0; i < 8; ++i) draw_brick(v, 8.0f + 32 * i, 18, 32, 16, BLOCK_COLOURS[i]);
  // Skipping i = 1, 4 and 7 leaves gaps in the second row. The modulo wraps the shifted colour
  // index, so i = 7 takes entry 2 and stays within the nine colours.
  for (int i = 0; i < 8; ++i)
    if (i % 3 != 1) draw_brick(v, 8.0f + 32 * i, 34, 32, 16, scaled(BLOCK_COLOURS[(i + 4) % 9], 0.8f));
  // Mountains and a neon grid floor at the bottom.
  constexpr float HORIZON = 372.0f;
  for (int x = 0; x < v.w; ++x) {
    // Noise gives the ridge its roughness and the sine its long swell; each column is then filled
    // from there down to the row above the horizon.
    float ridge = HORIZON - 14 - 16 * fbm(x / 40.0f, 3.0f, 77, 4) - 10 * std::sin(x / 31.0f);
    for (int y = static_cast<int>(ridge); y < static_cast<int>(HORIZON); ++y)
      blend_pixel(v, x, y, hex(0x1a0830));
  }
  // The floor overwrites everything from the horizon down, so the horizon line and the grid must
  // be drawn after it.
  for (int y = static_cast<int>(HORIZON); y < v.h; ++y)
    for (int x = 0; x < v.w; ++x) canvas_set(v, x, y, mix(hex(0x12051f), hex(0x07020f), (y - HORIZON) / 140));
  for (int x = 0; x < v.w; ++x) {
    blend_pixel(v, x, static_cast<int>(HORIZON), with_alpha(hex(0xff6ad5), 0.95f));
    for (int k = 1; k < 10; ++k)
      blend_pixel(v, x, static_cast<int>(HORIZON) - k, with_alpha(hex(0xff4fd8), 0.22f * (1 - k / 10.0f)));
  }
  // The square of k spreads the lines as they come nearer, which gives the perspective: k = 1
  // lands at 374.7, k = 7 at 504.3, and k = 8 would be at 544.8, below the canvas, so the loop
  // ends.
  for (int k = 1; k < 12; ++k) {
    float y = HORIZON + 3.0f * k * k * 0.9f;
    if (y >= v.h) break;
    draw_line(v, 0, y, static_cast<float>(v.w), y, 1.0f, with_alpha(hex(0xd24ad8), 0.55f));
  }
  for (int k = -9; k <= 9; ++k) {
    // The lines are 10 pixels apart at the horizon and 70 at the bottom edge, fanning out from the
    // middle column, 136. The outer ones end far off the canvas: k = 9 reaches x = 766.
    float x_far = 136 + k * 10.0f, x_near = 136 + k * 70.0f;
    draw_line(v, x_far, HORIZON, x_near, static_cast<float>(v.h), 1.0f, with_alpha(hex(0x8a4ae0), 0.5f));
  }
  // The ranking stands on a glass panel.
  fill_round_rect(v, 50, 178, 172, 172, 8, with_alpha(hex(0x050418), 0.72f));
  fill_round_rect(v, 50, 178, 172, 2, 1, with_alpha(NEON_CYAN, 0.8f));
  fill_round_rect(v, 50, 348, 172, 2, 1, with_alpha(NEON_PINK, 0.8f));
  return v;
}

// ---------------------------------------------------------------- ending

void firework(Canvas& c, float cx, float cy, float r, Rgba col, std::uint64_t seed) {
  Rng rng{seed};
  glow_dot(c, cx, cy, r * 0.6f, with_alpha(col, 0.35f));
  int rays = 22;
  for (int i = 0; i < rays; ++i) {
    float a = 2 * PI * i / rays + rng.range(-0.08f, 0.08f);
    float len = r * rng.range(0.75f, 1.0f);
    // Starting at s = 3 leaves the centre to the glow. From there each ray's dots grow, turn from
    // near white to the shell's colour and fade from alpha 0.81 to 0.27, while t * t * 4 makes the
    // tips droop by about 3 pixels.
    for (int s = 3; s < 10; ++s) {
      float t = s / 10.0f;
      fill_circle(c, cx + std::cos(a) * len * t, cy + std::sin(a) * len * t + t * t * 4, 0.5f + 0.9f * t,
                  with_alpha(mix(WHITE, col, t), 0.9f * (1.2f - t)));
    }
  }
}

Canvas ending_view() {
  Canvas v = canvas_make(272, VIEW_H);
  vertical_gradient(v, {{0.0f, hex(0x04061a)}, {0.5f, hex(0x14124a)}, {0.8f, hex(0x4a1d5e)}, {1.0f, hex(0x8a3a5a)}});
  star_field(v, 23, 300, 1.0f, 420);
  // A ringed planet rising at the bottom, the sky lit by fireworks.
  float pcx = 190, pcy = 560, pr = 190;
  // The planet's centre is below the canvas, so only its cap shows. Disc and halo reach 204 pixels
  // from the centre, up to row 356, so starting at 330 misses none of it.
  for (int y = 330; y < v.h; ++y)
    for (int x = 0; x < v.w; ++x) {
      float dx = x + 0.5f - pcx, dy = y + 0.5f - pcy;
      float d = std::sqrt(dx * dx + dy * dy);
      if (d < pr + 1) {
        // Coverage falls from 1 to 0 over the last pixel of the radius, which smooths the rim: d =
        // 190.25 gives 0.25.
        float edge = clamp01(pr + 0.5f - d);
        float bands = 0.5f + 0.5f * std::sin(dy / 9.0f + 2 * fbm(x / 30.0f, y / 12.0f, 5, 3));
        Rgba col = mix(hex(0x3a2a6a), hex(0x6a3a8a), bands);
        float light = clamp01(1.0f - (dx + dy) / (pr * 1.6f));
        blend_pixel(v, x, y, scaled(col, 0.5f + 0.6f * light), edge);
      } else if (d < pr + 14) {
        blend_pixel(v, x, y, with_alpha(hex(0xff9ad0), 0.35f * (1 - (d - pr) / 14)));
      }
    }
  for (int i = 0; i < 260; ++i) {
    // The angles stay between pi and 2 pi, where the sine is negative, so only the upper arc of
    // the ring is drawn, over the planet already painted.
    float a = PI * (1.02f + 0.96f * i / 259.0f);
    float x = pcx + std::cos(a) * pr * 1.35f, y = pcy + std::sin(a) * pr * 0.42f - 40;
    fill_circle(v, x, y, 1.2f, with_alpha(hex(0xffd9a0), 0.55f));
  }
  firework(v, 70, 90, 46, hex(0xff4fd8), 1);
  firework(v, 200, 60, 38, NEON_CYAN, 2);
  firework(v, 215, 190, 30, NEON_GOLD, 3);
  firework(v, 52, 230, 26, hex(0x7dff6a), 4);
  firework(v, 140, 150, 20, hex(0xff8a1f), 5);
  return v;
}

// The panel that rolls up through the ending: a message framed in neon. The first two
// lines say what the run cleared; the bricks stand under them.
Canvas ending_panel(const char* cleared, const char* what) {
  Canvas v = canvas_make(240, 420);
  fill_round_rect(v, 4, 4, 232, 412, 10, with_alpha(hex(0x06051c), 0.78f));
  fill_round_rect(v, 4, 4, 232, 2, 1, NEON_CYAN);
  fill_round_rect(v, 4, 414, 232, 2, 1, NEON_PINK);
  TextStyle head = style_label();
  head.spacing = 1;
  head.glow = with_alpha(hex(0xff8a00), 0.7f);
  head.glow_r = 2;
  draw_text_centered(v, 120, 22, "CONGRATULATIONS!", head);
  TextStyle body = style_digit();
  body.spacing = 1;
  const char* lines[] = {cleared, what, "", "", "THE WALLS ARE", "DOWN AND THE", "FIELD IS QUIET",
                         "AGAIN.", "", "", "THANK YOU", "FOR PLAYING", "ZELQ BLOCK!"};
  int y = 58;
  for (const char* line : lines) {
    // Empty entries draw nothing but still advance y by a line, so they act as spacing. The two
    // after the second message line leave room for the bricks.
    if (line[0] != '\0') draw_text_centered(v, 120, y, line, body);
    y += 22;
    // This compares pointers, not text, to find the slot that holds the second argument. Passing
    // the same pointer for both arguments would draw the bricks twice. The second line sits at y =
    // 80, so the bricks start at 108 and the next text at 146.
    if (line == what) {
      for (int i = 0; i < 9; ++i) draw_brick(v, 12.0f + 24 * i, static_cast<float>(y + 6), 24, 12, BLOCK_COLOURS[i]);
    }
  }
  for (int i = 0; i < 3; ++i) draw_orb(v, 96.0f + 24 * i, 392, 6, i == 1 ? NEON_PINK : NEON_CYAN);
  return v;
}

Canvas ending_strip() {
  Canvas v = canvas_make(240, 30);
  fill_round_rect(v, 0, 2, 240, 26, 6, with_alpha(hex(0x06051c), 0.7f));
  draw_fading_line(v, 0, 1, 240, NEON_GOLD);
  draw_fading_line(v, 0, 28, 240, NEON_GOLD);
  draw_text_centered(v, 120, 4, "THE END", style_banner(hex(0xfffbe0), hex(0xffc21a), hex(0xff8a00)));
  return v;
}

// ---------------------------------------------------------------- stages

constexpr int STAGE_W = 256;  // viewer width = stored height

using Painter = void (*)(Canvas&);

void stage_night(Canvas& v) {
  vertical_gradient(v, {{0.0f, hex(0x03071c)}, {0.7f, hex(0x0a1440)}, {1.0f, hex(0x132058)}});
  star_field(v, 101, 420, 0.9f, v.h);
  // Darkening every third row comes after the stars, so the scan lines cross them too.
  for (int y = 0; y < v.h; y += 3)
    for (int x = 0; x < v.w; ++x) blend_pixel(v, x, y, with_alpha(hex(0x000000), 0.12f));
}

void stage_nebula(Canvas& v) {
  vertical_gradient(v, {{0.0f, hex(0x0a0418)}, {1.0f, hex(0x1a0a2a)}});
  for (int y = 0; y < v.h; ++y)
    for (int x = 0; x < v.w; ++x) {
      float n = fbm(x / 90.0f, y / 90.0f, 202, 5);
      float m = fbm(x / 50.0f + 7, y / 50.0f, 203, 4);
      // Noise below 0.45 leaves the sky bare and noise above 0.8 gives full cloud; n = 0.625 is
      // half way, for an alpha of 0.275. The second noise field only chooses the hue, so colour
      // does not follow density.
      float k = smoothstep(0.45f, 0.8f, n);
      Rgba col = mix(hex(0x6a1a7a), hex(0x1a4aa0), m);
      blend_pixel(v, x, y, with_alpha(col, 0.55f * k));
    }
  star_field(v, 102, 300, 0.8f, v.h);
}

void stage_hexes(Canvas& v) {
  vertical_gradient(v, {{0.0f, hex(0x021416)}, {1.0f, hex(0x06262a)}});
  constexpr float R = 18.0f;
  float w = std::sqrt(3.0f) * R;
  for (int y = 0; y < v.h; ++y)
    for (int x = 0; x < v.w; ++x) {
      // Distance to the nearest hexagon edge.
      float best = 1e9f;
      for (int row = -1; row < v.h / static_cast<int>(1.5f * R) + 2; ++row) {
        float cy = row * 1.5f * R;
        if (std::fabs(cy - y) > 2 * R) continue;
        // Odd rows shift by half a cell. Row -1 counts as odd here too, because -1 & 1 is 1, so
        // the pattern carries on unbroken past the top edge.
        float off = (row & 1) ? w / 2 : 0;
        for (int col = -1; col < v.w / static_cast<int>(w) + 2; ++col) {
          float cx = col * w + off;
          if (std::fabs(cx - x) > 2 * R) continue;
          float dx = std::fabs(x + 0.5f - cx), dy = std::fabs(y + 0.5f - cy);
          float hexd = std::max(dx * 0.8660254f + dy * 0.5f, dy);
          best = std::min(best, std::fabs(hexd - R * 0.8660254f * 0.98f));
        }
      }
      // A pixel within 0.2 of an outline gets full strength, fading to nothing at 1.2. The slow
      // noise then varies the brightness across the picture.
      float glow = clamp01(1.2f - best) * (0.5f + 0.5f * fbm(x / 70.0f, y / 70.0f, 301, 3));
      blend_pixel(v, x, y, with_alpha(hex(0x1fd0c0), 0.45f * glow));
    }
}

void stage_city(Canvas& v) {
  vertical_gradient(v, {{0.0f, hex(0x0c0620)}, {0.6f, hex(0x2a0f3a)}, {0.85f, hex(0x4a1a30)}, {1.0f, hex(0x5a2410)}});
  star_field(v, 104, 160, 0.7f, 300);
  Rng rng{404};
  // The far layer is painted first, taller and raised by 10 pixels, and the near, darker one
  // covers its foot. Both draw from one generator, and a window uses a second draw only when lit,
  // so changing any size or chance reshapes all the buildings after it.
  for (int layer = 0; layer < 2; ++layer) {
    int x = -4;
    while (x < v.w) {
      int bw = 14 + rng.below(22);
      int bh = (layer == 0 ? 60 : 30) + rng.below(layer == 0 ? 110 : 70);
      Rgba body = layer == 0 ? hex(0x140a24) : hex(0x0a0512);
      int top = v.h - bh - (layer == 0 ? 10 : 0);
      fill_rect(v, x, top, bw, v.h - top, body);
      for (int wy = top + 4; wy < v.h - 4; wy += 6)
        for (int wx = x + 3; wx < x + bw - 3; wx += 5)
          if (rng.uniform() < 0.25f)
            fill_rect(v, wx, wy, 2, 3, with_alpha(rng.uniform() < 0.7f ? hex(0xffc46a) : hex(0x6ae0ff), 0.7f));
      x += bw + rng.below(4);
    }
  }
}

void stage_aurora(Canvas& v) {
  vertical_gradient(v, {{0.0f, hex(0x020a12)}, {1.0f, hex(0x04141c)}});
  star_field(v, 105, 340, 0.8f, v.h);
  for (int y = 0; y < v.h; ++y)
    for (int x = 0; x < v.w; ++x) {
      for (int band = 0; band < 3; ++band) {
        float centre = 110 + band * 120 + 28 * std::sin(x / 40.0f + band * 1.7f) + 30 * fbm(x / 60.0f, band * 3.0f, 505, 3);
        float d = (y - centre) / (22.0f + 10 * band);
        if (d < -1.5f || d > 3) continue;
        // Above its centre line a band cuts off sharply, below it trails away slowly: d = -1
        // leaves about 0.02, d = 1 about 0.41.
        float k = d < 0 ? std::exp(-d * d * 4) : std::exp(-d * 0.9f);
        // This noise varies with x but not y, so the flicker shows as upright rays within each
        // band.
        float flick = 0.6f + 0.4f * fbm(x / 8.0f, band * 5.0f, 506, 2);
        Rgba col = band == 1 ? hex(0x2affc0) : hex(0x4aa8ff);
        add_light(v, x, y, col, 0.22f * k * flick);
      }
    }
}

void stage_sonar(Canvas& v) {
  vertical_gradient(v, {{0.0f, hex(0x14040a)}, {1.0f, hex(0x240810)}});
  float cx = 128, cy = 300;
  for (int y = 0; y < v.h; ++y)
    for (int x = 0; x < v.w; ++x) {
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      float d = std::sqrt(dx * dx + dy * dy);
      // The value is zero at distances 18, 54, 90 and so on, which gives rings 36 pixels apart.
      float ring = std::fabs(std::fmod(d, 36.0f) - 18.0f);
      float k = clamp01(1.5f - ring) * clamp01(1.2f - d / 420);
      blend_pixel(v, x, y, with_alpha(hex(0xff3b5c), 0.28f * k));
      float ang = std::atan2(dy, dx);
      // Adding a full turn makes the angle positive, since fmod keeps the sign of its input. The
      // spokes fall 30 degrees apart, and multiplying by d turns the angle into pixels, so they
      // keep one width from centre to edge.
      float spoke = std::fabs(std::fmod(ang + 2 * PI, PI / 6) - PI / 12) * d;
      if (spoke < 0.6f) blend_pixel(v, x, y, with_alpha(hex(0xff6a3a), 0.12f * clamp01(1 - d / 400)));
    }
  glow_dot(v, cx, cy, 60, with_alpha(hex(0xff3b5c), 0.25f));
}

void stage_planet(Canvas& v) {
  vertical_gradient(v, {{0.0f, hex(0x06041a)}, {1.0f, hex(0x120a30)}});
  star_field(v, 107, 380, 0.9f, v.h);
  float cx = 210, cy = 90, r = 80;
  for (int y = 0; y < 200; ++y)
    for (int x = 100; x < v.w; ++x) {
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      float d = std::sqrt(dx * dx + dy * dy);
      if (d > r + 1) continue;
      float light = clamp01(0.9f - (dx + dy * 0.6f) / (r * 1.4f));
      float tex = fbm(x / 20.0f, y / 8.0f, 707, 4);
      Rgba col = mix(hex(0x2a4a8a), hex(0x6a8ad0), tex);
      blend_pixel(v, x, y, scaled(col, 0.25f + 0.55f * light), clamp01(r + 0.5f - d));
    }
  for (int i = 0; i < 400; ++i) {
    float a = 2 * PI * i / 400.0f;
    float x = cx + std::cos(a) * r * 1.7f, y = cy + std::sin(a) * r * 0.35f;
    // The upper half of the ring is its far side. Points there that lie within the planet's width
    // are skipped, so the ring seems to pass behind the disc, while the lower half is drawn over
    // it.
    bool behind = std::sin(a) < 0 && std::fabs(x - cx) < r;
    if (!behind) fill_circle(v, x, y, 1.3f, with_alpha(hex(0xc0a0ff), 0.5f));
  }
}

void stage_sea(Canvas& v) {
  vertical_gradient(v, {{0.0f, hex(0x06284a)}, {0.5f, hex(0x041a36)}, {1.0f, hex(0x020a1a)}});
  for (int y = 0; y < v.h; ++y)
    for (int x = 0; x < v.w; ++x) {
      float n = fbm(x / 24.0f, y / 24.0f, 808, 3);
      // The value peaks where the sine crosses zero, and the sixth power below thins those peaks
      // into fine lines: 0.5 drops to about 0.016. The depth factor ends them at row 420.
      float caustic = 1 - std::fabs(std::sin(n * 12.0f));
      float depth = clamp01(1 - y / 420.0f);
      blend_pixel(v, x, y, with_alpha(hex(0x4ad0ff), 0.22f * std::pow(caustic, 6.0f) * depth));
    }
  Rng rng{809};
  for (int i = 0; i < 60; ++i) {
    float x = rng.range(0, 256), y = rng.range(0, 512), r = rng.range(1.0f, 3.5f);
    fill_circle(v, x, y, r, with_alpha(hex(0x8ae8ff), 0.18f));
    fill_circle(v, x - r * 0.3f, y - r * 0.3f, r * 0.35f, with_alpha(WHITE, 0.3f));
  }
}

void stage_galaxy(Canvas& v) {
  vertical_gradient(v, {{0.0f, hex(0x05020e)}, {1.0f, hex(0x0a0418)}});
  star_field(v, 109, 260, 0.7f, v.h);
  Rng rng{909};
  float cx = 128, cy = 250;
  for (int i = 0; i < 5000; ++i) {
    // Points alternate between two arms half a turn apart. The same t sets both angle and radius,
    // from 8 out to 168 over one and three quarter turns, which makes the spiral.
    int arm = i % 2;
    float t = rng.uniform();
    float a = arm * PI + t * 3.5f * PI + rng.range(-0.3f, 0.3f);
    float r = 8 + t * 160;
    // With the stretch and scatter x can reach nearly 277 on a 256-pixel canvas, so blend_pixel
    // has to cope with points outside it.
    float x = cx + std::cos(a) * r * 0.85f + rng.range(-6, 6), y = cy + std::sin(a) * r * 1.15f + rng.range(-6, 6);
    Rgba col = mix(hex(0xffe0b0), hex(0x8a6aff), t);
    blend_pixel(v, static_cast<int>(x), static_cast<int>(y), with_alpha(col, 0.35f * (1 - t * 0.6f)));
  }
  glow_dot(v, cx, cy, 50, with_alpha(hex(0xffd0a0), 0.4f));
}

void stage_circuit(Canvas& v) {
  vertical_gradient(v, {{0.0f, hex(0x020e0c)}, {1.0f, hex(0x04161a)}});
  Rng rng{1010};
  for (int i = 0; i < 70; ++i) {
    // Starts lie on the centres of 8-pixel cells and each length is a multiple of 8, from 16 to
    // 56, so all traces share one grid.
    float x = static_cast<float>(rng.below(32) * 8 + 4), y = static_cast<float>(rng.below(64) * 8 + 4);
    Rgba col = rng.uniform() < 0.7f ? hex(0x2affa0) : hex(0x29c8ff);
    for (int seg = 0; seg < 4; ++seg) {
      int dir = rng.below(4);
      float len = static_cast<float>(8 * (2 + rng.below(6)));
      float nx = x + (dir == 0 ? len : dir == 1 ? -len : 0), ny = y + (dir == 2 ? len : dir == 3 ? -len : 0);
      draw_line(v, x, y, nx, ny, 1.0f, with_alpha(col, 0.3f));
      x = nx;
      y = ny;
    }
    fill_circle(v, x, y, 2.2f, with_alpha(col, 0.5f));
    // The smaller dot in the background colour must come second; it punches the hole in the pad.
    fill_circle(v, x, y, 1.0f, with_alpha(hex(0x020e0c), 1.0f));
  }
}

// Position decides the stage number: entry 0 becomes stage 1. The size must match the entries, as
// a missing one would be a null pointer that write_pictures calls.
constexpr std::array<Painter, 10> STAGE_PAINTERS = {stage_night, stage_nebula, stage_hexes, stage_city,
                                                    stage_aurora, stage_sonar, stage_planet, stage_sea,
                                                    stage_galaxy, stage_circuit};

// Both texts go to ending_panel, which reads their first character, so neither may be null.
struct EndingWords {
  const char* path;  // under the game's working directory
  const char* cleared;
  const char* what;
};

constexpr std::array<EndingWords, 2> ENDINGS{{
    {"ending01.png", "YOU CLEARED", "ALL TEN STAGES"},
    {"data/ending02.png", "YOU CLEARED", "EVERY STAGE"},
}};

}  // namespace

// Stops at the first write that fails and returns false, leaving earlier files in place. The stage
// list is written last, so it is reached only once every picture has been saved.
bool write_pictures(const std::string& root) {
  if (!png_write(root + "/data/title01.png", rotated_for_storage(title_view()), false)) return false;

  // The endings: the full-screen picture on top, the panel and strip below it. The main
  // stages' says ten; a set's or a code's may have any number, so its words say none.
  for (const EndingWords& words : ENDINGS) {
    Canvas ending = canvas_make(512, 512);
    // Turning swaps width and height, so the view fills 512 by 272 at the top. The panel takes 420
    // by 240 from (92, 272), ending exactly at the bottom right corner, and the strip 30 by 240
    // from x = 32, clear of the panel. Changing any of these sizes means moving its neighbours.
    put_rotated(ending, 0, 0, ending_view());
    put_rotated(ending, 92, 272, ending_panel(words.cleared, words.what));
    put_rotated(ending, 32, 272, ending_strip());
    if (!png_write(root + "/" + words.path, ending, true)) return false;
  }

  std::string list;
  for (size_t s = 0; s < STAGE_PAINTERS.size(); ++s) {
    Canvas v = canvas_make(STAGE_W, VIEW_H);
    STAGE_PAINTERS[s](v);
    // Dimming follows the painter, so it also tones down the stars and glows.
    calm(v, 0.85f);
    char name[32];
    // The number is padded to two digits, data/stage01.png to data/stage10.png. The list stores
    // this name without root.
    std::snprintf(name, sizeof name, "data/stage%02zu.png", s + 1);
    if (!png_write(root + "/" + name, rotated_for_storage(v), false)) return false;
    list += name;
    list += '\n';
  }
  return write_text(root + "/data/stagepic.dat", list);
}
