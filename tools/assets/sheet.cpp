// The sprite sheet: every piece sits at the rectangle the game reads it from.
// Pieces are drawn upright for the player, who sees the screen turned a quarter
// turn counterclockwise, and turned a quarter clockwise as they are stored.
#include <cassert>
#include <cmath>
#include <string>

#include "art.h"
#include "assets.h"
#include "palette.h"
#include "flow/editor_text.h"

namespace {

constexpr int SHEET_SIZE = 512;

// A piece of the sheet: stored rectangle (x, y, w, h); drawn on a viewer canvas of
// h by w pixels.
struct Piece {
  int x, y, w, h;
};

Canvas viewer_canvas(Piece p) { return canvas_make(p.h, p.w); }

void place(Canvas& sheet, Piece p, const Canvas& viewer) {
  assert(viewer.w == p.h && viewer.h == p.w);
  assert(p.x >= 0 && p.y >= 0 && p.x + p.w <= SHEET_SIZE && p.y + p.h <= SHEET_SIZE);
  put_rotated(sheet, p.x, p.y, viewer);
}

void blocks(Canvas& sheet) {
  for (int kind = 1; kind <= BLOCK_KINDS; ++kind) {
    Piece p{512 - 16 * kind, 0, 16, 32};
    Canvas v = viewer_canvas(p);
    draw_brick(v, 0, 0, 32, 16, BLOCK_COLOURS[kind - 1]);
    place(sheet, p, v);
  }
  Piece shadow{240, 0, 16, 32};
  Canvas v = viewer_canvas(shadow);
  fill_round_rect(v, 0, 0, 32, 16, 2.5f, with_alpha(hex(0x000008), 0.5f));
  place(sheet, shadow, v);
}

// The paddle seen by the player: a glowing bar on top (its face toward the field)
// over a small hull with a jet pod at each end. thrust: 0 none, -1 moving left
// (the player's left), +1 moving right; frame 0 or 1 flickers the flame.
Canvas paddle(int thrust, int frame) {
  Canvas v = canvas_make(56, 24);
  // Jets under the pods.
  for (int side = 0; side < 2; ++side) {
    float cx = side == 0 ? 5.5f : 50.5f;
    bool firing = (thrust < 0 && side == 1) || (thrust > 0 && side == 0);
    if (firing) {
      float len = frame == 0 ? 5.0f : 6.5f;
      glow_dot(v, cx, 20.5f, 5.5f + frame, with_alpha(hex(0xff9a2a), 0.9f));
      fill_polygon(v, {cx - 3.5f, 17.0f, cx + 3.5f, 17.0f, cx, 17.0f + len}, hex(0xff7a1a));
      fill_polygon(v, {cx - 2.0f, 17.0f, cx + 2.0f, 17.0f, cx, 15.5f + len}, hex(0xfff0a0));
    } else {
      glow_dot(v, cx, 19.5f, 3.5f, with_alpha(hex(0x3aa8ff), 0.8f));
      fill_polygon(v, {cx - 2.0f, 17.0f, cx + 2.0f, 17.0f, cx, 20.0f}, hex(0x9fe2ff));
    }
  }
  // Hull.
  fill_polygon(v, {7, 8, 49, 8, 43, 19, 13, 19}, hex(0x252c4a));
  fill_polygon(v, {9, 8, 47, 8, 45.5f, 11, 10.5f, 11}, hex(0x3b4672));
  for (int i = 0; i < 4; ++i) {
    Rgba lamp = (i == 1 || i == 2) ? NEON_PINK : hex(0x6be7ff);
    fill_circle(v, 20.5f + i * 5, 14.5f, 1.3f, lamp);
  }
  // Pods.
  for (float px : {0.0f, 45.0f}) {
    fill_round_rect(v, px, 7.5f, 11, 11, 4, hex(0x1a2040));
    fill_round_rect(v, px + 1, 8.5f, 9, 9, 3.5f, hex(0x5c6ca0));
    fill_round_rect(v, px + 2, 9.5f, 5, 2, 1, with_alpha(WHITE, 0.5f));
  }
  // Energy bar: the face the balls bounce on.
  fill_round_rect(v, 0.5f, 0.5f, 55, 8, 4, hex(0x0b6f8f));
  fill_round_rect(v, 1.5f, 1.2f, 53, 6.3f, 3.2f, NEON_CYAN);
  fill_round_rect(v, 4, 2.4f, 48, 2.6f, 1.3f, hex(0xe6fdff));
  return v;
}

void paddles(Canvas& sheet) {
  place(sheet, {472, 32, 24, 56}, paddle(0, 0));
  // Moving up the screen is moving left for the player.
  place(sheet, {448, 32, 24, 56}, paddle(-1, 0));
  place(sheet, {424, 32, 24, 56}, paddle(-1, 1));
  place(sheet, {400, 32, 24, 56}, paddle(+1, 0));
  place(sheet, {376, 32, 24, 56}, paddle(+1, 1));
}

const Rgba BALL_COLOURS[3] = {hex(0x7ff4ff), hex(0xff72d8), hex(0xc8ff52)};

// A comet heading up for the player, which is to the right of the stored image:
// the game turns it along the ball's path.
Canvas comet(Rgba base) {
  Canvas v = canvas_make(32, 32);
  // A flame trailing behind the head, widest at the head and fading out.
  for (int y = 12; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float t = clamp01((y + 0.5f - 16.0f) / 16.0f);
      float half = 6.8f * std::pow(1.0f - t, 0.75f);
      float d = std::fabs(x + 0.5f - 16.0f);
      if (d >= half) continue;
      float across = d / half;
      float a = clamp01(1.3f * std::pow(1.0f - t, 0.5f)) * (1.0f - 0.4f * across * across);
      Rgba col = across < 0.3f ? mix(base, WHITE, 0.6f * (1 - t)) : base;
      blend_pixel(v, x, y, with_alpha(col, a), clamp01(half - d));
    }
  glow_dot(v, 16, 16, 10.0f, with_alpha(base, 0.5f));
  draw_orb(v, 16, 16, 7.0f, base);
  // A bright rim on the leading side.
  for (int i = 0; i < 24; ++i) {
    float a = 3.14159265f * (1.15f + 0.7f * i / 23.0f);
    fill_circle(v, 16 + 7.4f * std::cos(a), 16 + 7.4f * std::sin(a), 0.7f, with_alpha(mix(base, WHITE, 0.8f), 0.9f));
  }
  return v;
}

void balls(Canvas& sheet) {
  for (int kind = 0; kind < 3; ++kind) {
    Piece p{468 - 16 * kind, 96, 12, 12};
    Canvas v = viewer_canvas(p);
    draw_orb(v, 6, 6, 5.6f, BALL_COLOURS[kind]);
    place(sheet, p, v);
    Piece big{800 - 32 * (kind + 10), 128, 32, 32};
    place(sheet, big, comet(BALL_COLOURS[kind]));
  }
  Piece stock{486, 96, 10, 10};
  Canvas v = viewer_canvas(stock);
  draw_orb(v, 5, 5, 4.6f, BALL_COLOURS[0]);
  place(sheet, stock, v);
}

void score_item(Canvas& sheet) {
  Piece p{496, 112, 16, 16};
  Canvas v = viewer_canvas(p);
  glow_dot(v, 8, 8, 8, with_alpha(NEON_GOLD, 0.45f));
  fill_polygon(v, {8, 0.5f, 15.5f, 8, 8, 15.5f, 0.5f, 8}, hex(0x6a3c00));
  fill_polygon(v, {8, 2, 14, 8, 8, 14, 2, 8}, NEON_GOLD);
  fill_polygon(v, {8, 2, 8, 8, 2, 8}, hex(0xffeb94));
  fill_polygon(v, {8, 8, 14, 8, 8, 14}, hex(0xd98a0c));
  fill_polygon(v, {8, 5, 11, 8, 8, 11, 5, 8}, hex(0xffd966));
  fill_circle(v, 6.3f, 6.0f, 1.1f, WHITE);
  place(sheet, p, v);
}

// A rail of the field's frame, drawn for the player; the neon line runs along the
// side that faces the field.
Canvas rail(int w, int h, bool vertical, bool light_at_high_end) {
  Canvas v = canvas_make(w, h);
  int across = vertical ? w : h;
  int along = vertical ? h : w;
  for (int a = 0; a < along; ++a)
    for (int k = 0; k < across; ++k) {
      int from_light = light_at_high_end ? across - 1 - k : k;
      Rgba col;
      if (from_light == 0) col = mix(NEON_CYAN, WHITE, 0.35f);
      else if (from_light == 1) col = hex(0x1aa8d8);
      else col = mix(hex(0x2b3563), hex(0x141a36), (from_light - 2) / 5.0f);
      // Seams every 24 pixels.
      if (a % 24 == 0 && from_light > 1) col = hex(0x0c1028);
      int x = vertical ? k : a, y = vertical ? a : k;
      canvas_set(v, x, y, col);
    }
  for (int a = 12; a < along; a += 24) {
    float x = vertical ? (light_at_high_end ? 2.5f : 5.5f) : static_cast<float>(a);
    float y = vertical ? static_cast<float>(a) : (light_at_high_end ? 2.5f : 5.5f);
    fill_circle(v, x, y, 1.2f, hex(0x7f8fc4));
  }
  return v;
}

void borders(Canvas& sheet) {
  // Top of the screen: the player's left edge, field on its right.
  place(sheet, {32, 496, 472, 8}, rail(8, 472, true, true));
  // Bottom of the screen: the player's right edge, field on its left.
  place(sheet, {32, 504, 472, 8}, rail(8, 472, true, false));
  // Right of the screen: the player's top edge, field below it.
  place(sheet, {504, 240, 8, 272}, rail(272, 8, false, true));
}

void digits(Canvas& sheet) {
  for (int d = 0; d <= 9; ++d) {
    Piece p{464, 256 + 16 * d, 16, 14};
    Canvas v = viewer_canvas(p);
    draw_text(v, 2, 1, std::string(1, static_cast<char>('0' + d)), style_digit());
    place(sheet, p, v);
  }
}

void labels(Canvas& sheet) {
  {
    // The digits start right where this piece ends: tighter letters leave a gap before them.
    Piece p{448, 256, 16, 64};
    Canvas v = viewer_canvas(p);
    TextStyle s = style_label();
    s.spacing = 1;
    draw_text(v, 1, 1, "SCORE", s);
    place(sheet, p, v);
  }
  {
    // The stock of balls follows right after this piece: a gap before it, as for the score.
    Piece p{432, 256, 16, 48};
    Canvas v = viewer_canvas(p);
    TextStyle s = style_label();
    s.spacing = 1;
    draw_text(v, 1, 1, "BALL", s);
    place(sheet, p, v);
  }
  {
    Piece p{448, 320, 16, 80};
    Canvas v = viewer_canvas(p);
    TextStyle s = style_label();
    s.spacing = 1;
    s.top = hex(0xffd0f4);
    s.bottom = NEON_PINK;
    draw_text(v, 2, 1, "RANKING", s);
    place(sheet, p, v);
  }
  const char* suffix[5] = {"ST", "ND", "RD", "TH", "TH"};
  const Rgba medal[5] = {hex(0xffd23f), hex(0xd8e2f0), hex(0xe0965a), hex(0xa8f0ff), hex(0xa8f0ff)};
  for (int i = 0; i < 5; ++i) {
    Piece p{432, 304 + 32 * i, 16, 32};
    Canvas v = viewer_canvas(p);
    TextStyle big = style_digit();
    big.top = mix(medal[i], WHITE, 0.5f);
    big.bottom = medal[i];
    draw_text(v, 3, 1, std::string(1, static_cast<char>('1' + i)), big);
    draw_text(v, 15, 8, suffix[i], style_small(medal[i]));
    place(sheet, p, v);
  }
}

// A message between two light lines; with a hint, the message is shorter and the hint
// (the key that goes on) stands under it in small letters.
void banner(Canvas& sheet, Piece p, const std::string& text, const TextStyle& style, bool lines,
            const std::string& hint = "") {
  Canvas v = viewer_canvas(p);
  if (lines) {
    draw_fading_line(v, 0, 1, v.w, with_alpha(style.bottom, 0.9f));
    draw_fading_line(v, 0, v.h - 2, v.w, with_alpha(style.bottom, 0.9f));
  }
  if (hint.empty()) {
    draw_text_centered(v, v.w / 2, 5, text, style);
  } else {
    TextStyle short_style = style;
    short_style.sy = 2;
    draw_text_centered(v, v.w / 2, 4, text, short_style);
    draw_text_centered(v, v.w / 2, 21, hint, style_small(mix(style.top, WHITE, 0.5f)));
  }
  place(sheet, p, v);
}

void banners(Canvas& sheet) {
  TextStyle cyan = style_banner(WHITE, hex(0x7fe8ff), hex(0x0098ff));
  banner(sheet, {368, 256, 32, 80}, "STAGE", cyan, true);
  banner(sheet, {400, 256, 32, 202}, "STAGE CLEAR!", style_banner(hex(0xfffbe0), hex(0xffc21a), hex(0xff8a00)),
         true, "PRESS SPACE");
  banner(sheet, {176, 256, 32, 170}, "GAME OVER", style_banner(hex(0xffe6ee), hex(0xff3b5c), hex(0xff1040)), true,
         "PRESS SPACE");
  for (int n = 1; n <= 10; ++n) {
    Piece p{336 - 32 * ((n - 1) / 5), 256 + 32 * ((n - 1) % 5), 32, 32};
    Canvas v = viewer_canvas(p);
    draw_text_centered(v, 17, 5, std::to_string(n), cyan);
    place(sheet, p, v);
  }
}

void title_logo(Canvas& sheet) {
  Piece p{228, 256, 76, 192};
  Canvas v = viewer_canvas(p);
  const std::string word = "ZELQ";
  constexpr int CELL = 8;
  int x0 = 4, y0 = 2;
  // A dark halo so the letters stand off any picture behind them.
  Mask m = mask_make(v.w, v.h);
  for (size_t i = 0; i < word.size(); ++i)
    for (int row = 0; row < GLYPH_H; ++row)
      for (int col = 0; col < GLYPH_W; ++col)
        if (glyph_cell(word[i], col, row))
          for (int j = 0; j < CELL; ++j)
            for (int k = 0; k < CELL; ++k) {
              int x = x0 + static_cast<int>(i) * 6 * CELL + col * CELL + k, y = y0 + row * CELL + j;
              if (x < v.w && y < v.h) m.v[static_cast<size_t>(y) * v.w + x] = 1;
            }
  Mask halo = mask_blur(mask_dilate(m, 2), 2);
  for (int y = 0; y < v.h; ++y)
    for (int x = 0; x < v.w; ++x) blend_pixel(v, x, y, with_alpha(hex(0x05041a), 0.75f), mask_get(halo, x, y));
  // Each lit cell of the letters is a little brick; colour runs pink to cyan.
  const Rgba letter_top[4] = {hex(0xff5ad8), hex(0xb86bff), hex(0x6f8cff), hex(0x2fd8ff)};
  for (size_t i = 0; i < word.size(); ++i)
    for (int row = 0; row < GLYPH_H; ++row)
      for (int col = 0; col < GLYPH_W; ++col) {
        if (!glyph_cell(word[i], col, row)) continue;
        Rgba base = mix(letter_top[i], mix(letter_top[i], WHITE, 0.45f), row / 8.0f);
        draw_brick(v, static_cast<float>(x0 + static_cast<int>(i) * 6 * CELL + col * CELL),
                   static_cast<float>(y0 + row * CELL), CELL, CELL, base);
      }
  TextStyle s = style_digit();
  s.spacing = 6;
  s.glow = with_alpha(NEON_CYAN, 0.6f);
  s.glow_r = 2;
  draw_text_centered(v, v.w / 2, 61, "BLOCK", s);
  place(sheet, p, v);
}

void start_prompt(Canvas& sheet, const char* words) {
  Piece p{208, 256, 16, 185};
  Canvas v = viewer_canvas(p);
  TextStyle s = style_digit();
  s.top = WHITE;
  s.bottom = hex(0xffe27a);
  draw_text_centered(v, v.w / 2, 1, words, s);
  place(sheet, p, v);
}

Canvas sheet_with_prompt(const char* prompt) {
  Canvas sheet = canvas_make(SHEET_SIZE, SHEET_SIZE);
  blocks(sheet);
  paddles(sheet);
  balls(sheet);
  score_item(sheet);
  borders(sheet);
  digits(sheet);
  labels(sheet);
  banners(sheet);
  title_logo(sheet);
  start_prompt(sheet, prompt);
  return sheet;
}

}  // namespace

// The sheet, and the same sheet whose title prompt asks for a tap, for a page played
// with fingers (the same rectangle, so the title's sprites do not change).
bool write_sheet(const std::string& root) {
  return png_write(root + "/data/parts00.png", sheet_with_prompt("> PRESS SPACE <"), true) &&
         png_write(root + "/data/parts00-touch.png", sheet_with_prompt("> TAP TO START <"), true);
}

// The stage editor's letters: one cell per character of EDITOR_FONT_CHARS, light on a
// dark backing so a line reads over any stage picture, stored turned like the sheet;
// then the cursor's frame, white between dark rings so it shows on any block.
bool write_editor_font(const std::string& root) {
  const std::string chars = EDITOR_FONT_CHARS;
  Canvas font = canvas_make(EDITOR_FONT_IMAGE_W, EDITOR_FONT_IMAGE_H);
  const Rgba rings[] = {hex(0x000000, 0.9f), hex(0xffffff), hex(0xffffff), hex(0x05041a, 0.6f)};
  for (int r = 0; r < 4; ++r) {
    const int x = r, y = EDITOR_FRAME_Y + r, w = EDITOR_FRAME_W - 2 * r, h = EDITOR_FRAME_H - 2 * r;
    fill_rect(font, x, y, w, 1, rings[r]);
    fill_rect(font, x, y + h - 1, w, 1, rings[r]);
    fill_rect(font, x, y + 1, 1, h - 2, rings[r]);
    fill_rect(font, x + w - 1, y + 1, 1, h - 2, rings[r]);
  }
  TextStyle s;
  s.top = hex(0xffffff);
  s.bottom = hex(0xbfe8ff);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    Piece p{0, EDITOR_GLYPH_H * static_cast<int>(i), EDITOR_GLYPH_W, EDITOR_GLYPH_H};
    Canvas v = viewer_canvas(p);
    fill_rect(v, 0, 0, v.w, v.h, hex(0x05041a, 0.8f));
    draw_text(v, 1, 1, std::string(1, chars[i]), s);
    put_rotated(font, p.x, p.y, v);
  }
  return png_write(root + "/data/editor00.png", font, true);
}
