// The direct blits must leave every screen pixel, and the written-back rectangle,
// exactly as SDL_BlitSurface would: random pictures in the sprite sheet's format (blended
// whole and through their run tables) and in the screen's own format, random rectangles
// partly outside, random clip rectangles and per-surface alpha values.
#include "render/alpha_blit.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

namespace {

// Hands every surface back through SDL_FreeSurface, also when a fatal assertion returns early from
// a test.
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The masks alone decide the pixel format at 32 bits. An alpha mask of 0 makes a surface whose top
// byte belongs to no channel.
Surface make_surface(int w, int h, Uint32 r, Uint32 g, Uint32 b, Uint32 a) {
  return Surface(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, r, g, b, a));
}

// Red is the lowest byte here and blue the lowest in xrgb_screen, so a correct blend has to swap
// the two as well as mix them.
Surface rgba_picture(int w, int h) { return make_surface(w, h, 0xff, 0xff00, 0xff0000, 0xff000000); }
Surface xrgb_screen() { return make_surface(480, 272, 0xff0000, 0xff00, 0xff, 0); }

// Fills by rows through the pitch, so padding bytes are left alone. Only one number is drawn from
// random per surface; the pixels come from the 64-bit state seeded with it.
void fill_random(SDL_Surface* s, std::mt19937& random) {
  std::uint64_t state = random() | 1u;  // a cheap generator for the many pixels
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      std::uint32_t p = static_cast<std::uint32_t>(state >> 32);
      // Two bits choose the alpha: a quarter of the pixels become transparent, a quarter opaque,
      // and half keep a random alpha.
      switch ((state >> 20) & 3) {  // plenty of fully transparent and fully opaque pixels
        case 0: p &= 0x00ffffffu; break;
        case 1: p |= 0xff000000u; break;
        default: break;
      }
      // One pixel in eight repeats its left neighbour, alpha included, after the alpha was chosen.
      // Without this, equal partial pixels side by side would hardly occur.
      if (x > 0 && ((state >> 40) & 7) == 0) p = row[x - 1];  // runs of one value too
      row[x] = p;
    }
  }
}

// Both ends are included: s16(random, -40, 90) takes a remainder from 0 to 130 and so gives -40 to
// 90. high must not be below low.
Sint16 s16(std::mt19937& random, int low, int high) { return static_cast<Sint16>(low + static_cast<int>(random() % (high - low + 1))); }
// Zero is a possible result, so empty rectangles and empty clips are among the cases.
Uint16 u16(std::mt19937& random, int high) { return static_cast<Uint16>(random() % (high + 1)); }

// Three screens start each round equal and take the same blits: one through the library, one
// through the direct blit, one through the direct blit with a run table. Any difference in pixels
// or written-back rectangles fails the round, and the fixed seed brings the same numbers on the
// next run.
TEST(AlphaBlit, MatchesTheLibraryBitForBit) {
  SdlSession sdl(SDL_INIT_VIDEO);
  ASSERT_TRUE(sdl.ok());
  std::mt19937 random(4242);
  Surface expected = xrgb_screen(), actual = xrgb_screen(), by_runs = xrgb_screen();
  for (int round = 0; round < 250; ++round) {
    Surface picture = rgba_picture(1 + random() % 80, 1 + random() % 80);
    fill_random(picture.get(), random);
    // The table describes the pixels as they are now, so it is built after the fill and the
    // picture is not changed until the round ends.
    ImageRuns* runs = image_runs_build(picture->pixels, picture->pitch, picture->w, picture->h);
    ASSERT_NE(runs, nullptr);
    SDL_SetAlpha(picture.get(), SDL_SRCALPHA, static_cast<Uint8>(random() % 3 == 0 ? random() : 255));
    fill_random(expected.get(), random);
    // Copying whole rows by pitch makes padding equal too, which the comparison of all bytes at
    // the end of the round relies on.
    std::memcpy(actual->pixels, expected->pixels, static_cast<size_t>(expected->pitch) * expected->h);
    std::memcpy(by_runs->pixels, expected->pixels, static_cast<size_t>(expected->pitch) * expected->h);
    const bool clipped = random() % 3 == 0;
    SDL_Rect clip{s16(random, 0, 100), s16(random, 0, 100), u16(random, 400), u16(random, 200)};
    for (SDL_Surface* s : {expected.get(), actual.get(), by_runs.get()}) {
      // The screens live through all rounds, so an unclipped round must pass null to lift the clip
      // left by an earlier one.
      SDL_SetClipRect(s, clipped ? &clip : nullptr);
    }
    // The ten blits pile up on the same screens, so later ones also blend over earlier results
    // before the pixels are compared.
    for (int blit = 0; blit < 10; ++blit) {
      const SDL_Rect from{s16(random, -40, 90), s16(random, -40, 90), u16(random, 120), u16(random, 120)};
      const SDL_Rect to{s16(random, -60, 500), s16(random, -60, 290), u16(random, 60), u16(random, 60)};
      // Each blit gets its own copy of the target because the clipped rectangle is written back
      // into it.
      SDL_Rect from_sdl = from, to_sdl = to, to_direct = to, to_runs = to;
      SDL_BlitSurface(picture.get(), &from_sdl, expected.get(), &to_sdl);
      // A result of 1 means the direct blit did the work. It is demanded even when clipping leaves
      // nothing to draw.
      ASSERT_EQ(alpha_blit_rgba_over_xrgb(picture.get(), &from, actual.get(), &to_direct), 1);
      ASSERT_EQ(alpha_blit_rgba_over_xrgb(picture.get(), &from, by_runs.get(), &to_runs, runs), 1);
      ASSERT_EQ(std::memcmp(&to_sdl, &to_direct, sizeof to_sdl), 0) << "round " << round;
      ASSERT_EQ(std::memcmp(&to_sdl, &to_runs, sizeof to_sdl), 0) << "round " << round;
    }
    image_runs_destroy(runs);
    const size_t bytes = static_cast<size_t>(expected->pitch) * expected->h;
    ASSERT_EQ(std::memcmp(expected->pixels, actual->pixels, bytes), 0) << "round " << round;
    ASSERT_EQ(std::memcmp(expected->pixels, by_runs->pixels, bytes), 0) << "round " << round << ", by runs";
  }
}

TEST(AlphaBlit, CopyOfAConvertedPictureMatchesTheLibrary) {
  SdlSession sdl(SDL_INIT_VIDEO);
  ASSERT_TRUE(sdl.ok());
  std::mt19937 random(99);
  Surface expected = xrgb_screen(), actual = xrgb_screen();
  // Every second round sets the alpha flag and every third sets a clip, so all four combinations
  // come up: round 0 has both, round 1 neither.
  for (int round = 0; round < 60; ++round) {
    Surface picture = make_surface(1 + random() % 300, 1 + random() % 300, 0xff0000, 0xff00, 0xff, 0);
    fill_random(picture.get(), random);  // the top byte too: a copy keeps it
    // Blending at 255 still replaces the whole colour, so the direct copy has to accept such a
    // picture.
    if (round % 2 == 0) SDL_SetAlpha(picture.get(), SDL_SRCALPHA, 255);  // as converted pictures may be
    fill_random(expected.get(), random);
    std::memcpy(actual->pixels, expected->pixels, static_cast<size_t>(expected->pitch) * expected->h);
    SDL_Rect clip{s16(random, 0, 100), s16(random, 0, 100), u16(random, 400), u16(random, 200)};
    for (SDL_Surface* s : {expected.get(), actual.get()}) SDL_SetClipRect(s, round % 3 == 0 ? &clip : nullptr);
    const SDL_Rect from{s16(random, -40, 90), s16(random, -40, 90), u16(random, 400), u16(random, 300)};
    const SDL_Rect to{s16(random, -60, 500), s16(random, -60, 290), u16(random, 60), u16(random, 60)};
    SDL_Rect from_sdl = from, to_sdl = to, to_direct = to;
    SDL_BlitSurface(picture.get(), &from_sdl, expected.get(), &to_sdl);
    ASSERT_EQ(copy_blit_xrgb(picture.get(), &from, actual.get(), &to_direct), 1);
    ASSERT_EQ(std::memcmp(&to_sdl, &to_direct, sizeof to_sdl), 0) << "round " << round;
    ASSERT_EQ(std::memcmp(expected->pixels, actual->pixels,
                          static_cast<size_t>(expected->pitch) * expected->h), 0) << "round " << round;
  }
}

// Each pair departs in one respect from what the blit accepts. It must then return 0 and leave the
// target rectangle alone, so that the caller can still pass it to the library.
TEST(AlphaBlit, LeavesOtherPairsToTheLibrary) {
  SdlSession sdl(SDL_INIT_VIDEO);
  ASSERT_TRUE(sdl.ok());
  Surface screen = xrgb_screen();
  Surface argb = make_surface(8, 8, 0xff0000, 0xff00, 0xff, 0xff000000);
  Surface opaque = make_surface(8, 8, 0xff, 0xff00, 0xff0000, 0);
  Surface keyed = rgba_picture(8, 8);
  SDL_SetColorKey(keyed.get(), SDL_SRCCOLORKEY, 0);
  Surface alpha_off = rgba_picture(8, 8);
  // Clearing the flag turns blending off although the alpha channel is still there; the library
  // would copy this picture, not blend it.
  SDL_SetAlpha(alpha_off.get(), 0, 0);
  Surface rgba = rgba_picture(8, 8);
  Surface rgba_screen = rgba_picture(480, 272);
  const SDL_Rect from{0, 0, 8, 8};
  // Borrows its pointers; the Surface variables above own the pictures and outlive the loops.
  struct Case {
    SDL_Surface* src;
    SDL_Surface* dst;
  };
  for (const Case& c : {Case{argb.get(), screen.get()}, Case{opaque.get(), screen.get()},
                        Case{keyed.get(), screen.get()}, Case{alpha_off.get(), screen.get()},
                        Case{rgba.get(), rgba_screen.get()}}) {
    SDL_Rect to{3, 4, 8, 8};
    EXPECT_EQ(alpha_blit_rgba_over_xrgb(c.src, &from, c.dst, &to), 0);
    EXPECT_EQ(to.x, 3);
    EXPECT_EQ(to.y, 4);
  }
  // The copy takes only pictures in the screen's format that every pixel overwrites.
  Surface xrgb_keyed = make_surface(8, 8, 0xff0000, 0xff00, 0xff, 0);
  SDL_SetColorKey(xrgb_keyed.get(), SDL_SRCCOLORKEY, 0);
  Surface xrgb_half = make_surface(8, 8, 0xff0000, 0xff00, 0xff, 0);
  // At 128 the screen shows through, so a plain copy would give the wrong colours.
  SDL_SetAlpha(xrgb_half.get(), SDL_SRCALPHA, 128);
  // The last pair has the right format, no key and no alpha; it is refused because source and
  // target are one surface, where the areas at (0, 0) and (3, 4) overlap.
  for (const Case& c : {Case{argb.get(), screen.get()}, Case{opaque.get(), screen.get()},
                        Case{rgba.get(), screen.get()}, Case{xrgb_keyed.get(), screen.get()},
                        Case{xrgb_half.get(), screen.get()}, Case{screen.get(), screen.get()}}) {
    SDL_Rect to{3, 4, 8, 8};
    EXPECT_EQ(copy_blit_xrgb(c.src, &from, c.dst, &to), 0);
    EXPECT_EQ(to.x, 3);
  }
}

}  // namespace
