// The renderer as it stood before frames were skipped and blits done directly, kept as
// the reference the faster one must match bit for bit: the whole screen cleared with
// the raw clear value, then every visible slot through the library's own blits (the
// plain path with its alpha switching, the turned path through a buffer).
#pragma once

#include <SDL.h>

#include <cstring>

#include "render/display.h"
#include "render/rotozoom.h"

inline void reference_draw_turned(const Sprite& sprite, SDL_Surface* target) {
  RotozoomPlan plan{};
  if (!rotozoom_plan(sprite.w, sprite.h, sprite.scale_x, sprite.scale_y, sprite.angle, &plan))
    return;
  SDL_Surface* image = sprite.image;
  const SDL_PixelFormat* f = image->format;
  // The game turns only sheet pictures (32 bits with alpha); others are left out here.
  if (f->BytesPerPixel != 4 || f->Amask == 0) return;
  SDL_Surface* buffer = SDL_CreateRGBSurface(SDL_SWSURFACE, plan.side, plan.side, 32, f->Rmask,
                                             f->Gmask, f->Bmask, f->Amask);
  if (buffer == nullptr) return;
  const PixelSource pixels{image->pixels, image->pitch, image->w, image->h};
  rotozoom_fill(plan, pixels, sprite.src_x, sprite.src_y, sprite.w, sprite.h, buffer->pixels,
                buffer->pitch);
  SDL_Rect from{0, 0, static_cast<Uint16>(plan.side), static_cast<Uint16>(plan.side)};
  SDL_Rect to{static_cast<Sint16>(sprite.x + sprite.w / 2 - plan.side / 2),
              static_cast<Sint16>(sprite.y + sprite.h / 2 - plan.side / 2),
              static_cast<Uint16>(plan.side), static_cast<Uint16>(plan.side)};
  SDL_BlitSurface(buffer, &from, target, &to);
  SDL_FreeSurface(buffer);
}

inline void reference_draw_plain(const Sprite& sprite, SDL_Surface* target) {
  SDL_Surface* image = sprite.image;
  SDL_Rect from{static_cast<Sint16>(sprite.src_x), static_cast<Sint16>(sprite.src_y),
                static_cast<Uint16>(sprite.w), static_cast<Uint16>(sprite.h)};
  SDL_Rect to{static_cast<Sint16>(sprite.x), static_cast<Sint16>(sprite.y),
              static_cast<Uint16>(sprite.w), static_cast<Uint16>(sprite.h)};
  const Uint8 saved = image->format->alpha;
  const bool change = sprite.alpha != saved;
  if (change) {
    if (sprite.alpha == 255) {
      SDL_SetAlpha(image, 0, 0);
    } else {
      SDL_SetAlpha(image, SDL_SRCALPHA, sprite.alpha);
    }
  }
  SDL_BlitSurface(image, &from, target, &to);
  if (change) SDL_SetAlpha(image, SDL_SRCALPHA, saved);
}

// Draws the display's sprite table onto target (a 32-bit surface of the screen's size
// and format) as a frame after the first: cleared, then every slot in order.
inline void reference_draw(const Display& display, SDL_Surface* target) {
  SDL_FillRect(target, nullptr, CLEAR_PIXEL);
  for (const Sprite* sprite : display.sprites) {
    if (sprite->visible != 1 || sprite->image == nullptr) continue;
    if (sprite->scale_x == 1.0f && sprite->scale_y == 1.0f && sprite->angle == 0.0f) {
      reference_draw_plain(*sprite, target);
    } else {
      reference_draw_turned(*sprite, target);
    }
  }
}

// A surface of the screen's size and pixel format.
inline SDL_Surface* reference_target(const SDL_Surface* screen) {
  const SDL_PixelFormat* f = screen->format;
  return SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, 32, f->Rmask, f->Gmask, f->Bmask,
                              f->Amask);
}

// Index of the first pixel where the two surfaces of one size differ, or -1.
inline long first_difference(const SDL_Surface* a, const SDL_Surface* b) {
  for (int y = 0; y < a->h; ++y) {
    const auto* ra = static_cast<const Uint8*>(a->pixels) + y * a->pitch;
    const auto* rb = static_cast<const Uint8*>(b->pixels) + y * b->pitch;
    if (std::memcmp(ra, rb, static_cast<std::size_t>(a->w) * 4) == 0) continue;
    for (int x = 0; x < a->w; ++x) {
      if (std::memcmp(ra + 4 * x, rb + 4 * x, 4) != 0) return static_cast<long>(y) * a->w + x;
    }
  }
  return -1;
}
