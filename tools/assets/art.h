// Drawing pieces that the sheet and the pictures share.
#pragma once

#include "canvas.h"
#include "font.h"

// A bevelled brick filling (x, y, w, h).
void draw_brick(Canvas& c, float x, float y, float w, float h, Rgba base);
// A shiny ball of radius r centred on (cx, cy).
void draw_orb(Canvas& c, float cx, float cy, float r, Rgba base);
// A thin horizontal light line that fades out at both ends.
void draw_fading_line(Canvas& c, int x, int y, int w, Rgba colour);

// Text styles used across the artwork.
TextStyle style_label();   // yellow captions (score, balls)
TextStyle style_digit();   // white-cyan digits
TextStyle style_banner(Rgba top, Rgba bottom, Rgba glow);  // tall banner letters
TextStyle style_small(Rgba colour);  // plain 1x text with a dark outline
