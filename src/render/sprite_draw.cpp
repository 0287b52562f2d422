// A sprite drawn onto the screen without a turn or a scale; the turned and scaled ones
// are rotozoom.cpp's.
#include "render/display.h"

#include "render/alpha_blit.h"
#include "render/surface_format.h"

void sprite_draw_plain(Display* display, const Sprite* sprite) {
  if (sprite->visible == 0 || sprite->image == nullptr) return;
  SDL_Surface* image = sprite->image;
  // The library's rectangles hold 16-bit values; it clips the blit itself.
  SDL_Rect from{static_cast<Sint16>(sprite->src_x), static_cast<Sint16>(sprite->src_y),
                static_cast<Uint16>(sprite->w), static_cast<Uint16>(sprite->h)};
  SDL_Rect to{static_cast<Sint16>(sprite->x), static_cast<Sint16>(sprite->y),
              static_cast<Uint16>(sprite->w), static_cast<Uint16>(sprite->h)};

  // Alpha 255 means the image's own per-pixel transparency alone, so per-surface
  // blending is switched off for it; the image's setting is put back after the blit.
  const Uint8 saved = surface_alpha(image);
  const bool change = sprite->alpha != saved;
  if (change) {
    if (sprite->alpha == 255) {
      SDL_SetAlpha(image, 0, 0);
    } else {
      SDL_SetAlpha(image, SDL_SRCALPHA, sprite->alpha);
    }
  }
  // The sheet's pictures and the converted full-screen ones take the direct blits, which
  // give the same pixels several times faster; anything else goes through the library.
  const ImageRuns* runs = image_runs_of(display->images, image);
  if (!alpha_blit_rgba_over_xrgb(image, &from, display->screen, &to, runs) &&
      !copy_blit_xrgb(image, &from, display->screen, &to)) {
    SDL_BlitSurface(image, &from, display->screen, &to);
  }
  if (change) SDL_SetAlpha(image, SDL_SRCALPHA, saved);
}
