// The blits the frames spend their time in, done directly instead of through SDL 1.2's
// generic blitters, leaving every screen pixel bit for bit as SDL_BlitSurface would.
#pragma once

#include "render/image_runs.h"

#include <SDL.h>

// A picture as IMG_Load gives an RGBA file (32 bits, bytes red, green, blue, alpha,
// per-pixel alpha on) onto the 32-bit XRGB screen: the library's per-pixel blend. runs,
// when given and of the picture's size, must have been built from its pixels: transparent
// runs are then skipped and opaque ones take the solid blend.
// Blits like SDL_BlitSurface (same clipping, same dstrect written back) and returns 1,
// or returns 0 without touching anything when the surfaces are not that pair; the
// caller then blits through SDL.
int alpha_blit_rgba_over_xrgb(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst,
                              SDL_Rect* dstrect, const ImageRuns* runs = nullptr);

// A picture already in the screen's 32-bit format, without alpha channel, colour key or
// per-surface blending (a picture converted at load): the library copies it, and so
// does this, row by row. Same clipping and return values as above.
int copy_blit_xrgb(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect);

// True when copy_blit_xrgb takes this picture onto this screen: every pixel of the
// rectangle is written whatever the screen held.
bool blit_is_copy(const SDL_Surface* src, const SDL_Surface* dst);
