// Small helpers shared by the renderer tests: a display on the dummy driver, surfaces
// of known pixels and reading the screen back.
#pragma once

#include "render/display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// RGBA byte order in memory, the layout of the sprite sheet as stored.
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
constexpr Uint32 TEST_R = 0xff000000u, TEST_G = 0x00ff0000u, TEST_B = 0x0000ff00u,
                 TEST_A = 0x000000ffu;
#else
constexpr Uint32 TEST_R = 0x000000ffu, TEST_G = 0x0000ff00u, TEST_B = 0x00ff0000u,
                 TEST_A = 0xff000000u;
#endif

inline Uint32 get_pixel(const SDL_Surface* s, int x, int y) {
  Uint32 v = 0;
  std::memcpy(&v, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
  return v;
}

// Every pixel of s, row by row.
inline std::vector<Uint32> pixels_of(const SDL_Surface* s) {
  std::vector<Uint32> out;
  for (int y = 0; y < s->h; ++y) {
    for (int x = 0; x < s->w; ++x) out.push_back(get_pixel(s, x, y));
  }
  return out;
}

// A window showing the whole frame at scale 1 as the player sees it upright: upright
// picture pixel (u, v) of a landscape window is window pixel (479 - v, u).
inline std::vector<Uint32> pixels_read_upright(const SDL_Surface* w, ViewTurn turn) {
  std::vector<Uint32> upright;
  for (int v = 0; v < FRAME_WIDTH; ++v) {
    for (int u = 0; u < FRAME_HEIGHT; ++u) {
      upright.push_back(turn == VIEW_UPRIGHT ? get_pixel(w, u, v) : get_pixel(w, FRAME_WIDTH - 1 - v, u));
    }
  }
  return upright;
}

inline void put_pixel(SDL_Surface* s, int x, int y, Uint32 v) {
  std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &v, 4);
}

// A 32-bit surface in RGBA byte order filled with one colour (per-pixel alpha on).
inline SDL_Surface* make_rgba(int w, int h, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, TEST_R, TEST_G, TEST_B, TEST_A);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, a));
  return s;
}

// A 32-bit surface without alpha channel in the screen's layout.
inline SDL_Surface* make_opaque(int w, int h, Uint8 r, Uint8 g, Uint8 b) {
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00ff0000u, 0x0000ff00u,
                                        0x000000ffu, 0);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, r, g, b));
  return s;
}

// SDL on the dummy driver with a 480 x 272 x 32 display.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl_.ok());
    display_ = display_create(480, 272, 32);
    ASSERT_NE(display_, nullptr);
    ASSERT_EQ(display_->screen->format->BytesPerPixel, 4);
  }
  void TearDown() override { display_destroy(display_); }

  SDL_Surface* screen() { return display_->screen; }
  void fill_screen(Uint8 r, Uint8 g, Uint8 b) {
    SDL_FillRect(screen(), nullptr, SDL_MapRGB(screen()->format, r, g, b));
  }
  Uint32 screen_rgb(Uint8 r, Uint8 g, Uint8 b) { return SDL_MapRGB(screen()->format, r, g, b); }
  Uint32 at(int x, int y) { return get_pixel(screen(), x, y); }

  // Shows one sprite in slot `index` drawn from `image` at (x, y).
  Sprite* show(int index, SDL_Surface* image, int x, int y, int w, int h, Uint8 alpha = 255) {
    Sprite* s = sprite_at(display_, index);
    s->image = image;
    s->visible = 1;
    s->x = x;
    s->y = y;
    s->w = w;
    s->h = h;
    s->src_x = 0;
    s->src_y = 0;
    s->alpha = alpha;
    return s;
  }

  SdlSession sdl_;
  Display* display_ = nullptr;
};
