// The blit the busiest frames spend their time in: a sprite-sheet picture as IMG_Load
// gives it (32 bits, bytes red, green, blue, alpha, per-pixel alpha on) onto the 32-bit
// XRGB screen. SDL 1.2 takes its generic per-pixel alpha blitter for this pair, which
// unpacks every channel through the pixel formats; this does the same arithmetic
// directly and leaves every screen pixel bit for bit as SDL_BlitSurface would.
#pragma once

#include <SDL.h>

// Blits like SDL_BlitSurface (same clipping, same dstrect written back) and returns 1,
// or returns 0 without touching anything when the surfaces are not that pair; the
// caller then blits through SDL.
int alpha_blit_rgba_over_xrgb(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect);
