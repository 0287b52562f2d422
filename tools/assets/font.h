// Our 5x7 pixel font and the styled text of the game's artwork.
#pragma once

#include <string>

#include "canvas.h"

constexpr int GLYPH_W = 5;
constexpr int GLYPH_H = 7;

// True when cell (col, row) of the glyph for ch is lit; unknown characters are blank.
bool glyph_cell(char ch, int col, int row);

// Width in pixels of text drawn with each glyph cell sx wide and spacing pixels
// between glyphs.
int text_width(const std::string& text, int sx, int spacing);

// Adds the text's coverage to a mask, top-left of the first glyph at (x, y).
void mask_text(Mask& m, int x, int y, const std::string& text, int sx, int sy, int spacing);

struct TextStyle {
  int sx = 1;           // glyph cell width
  int sy = 1;           // glyph cell height
  int spacing = 1;      // pixels between glyphs
  Rgba top;             // fill colour at the top of the glyphs
  Rgba bottom;          // fill colour at the bottom
  Rgba outline;         // drawn around the glyphs when outline_r > 0
  int outline_r = 0;
  Rgba glow;            // soft light around the glyphs when glow_r > 0
  int glow_r = 0;
};

// Draws text with its glow, outline and gradient fill onto c.
void draw_text(Canvas& c, int x, int y, const std::string& text, const TextStyle& style);
// The same, centred horizontally on cx with its top at y.
void draw_text_centered(Canvas& c, int cx, int y, const std::string& text, const TextStyle& style);
