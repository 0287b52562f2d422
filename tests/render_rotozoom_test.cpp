/*
 * Checks how a picture is scaled and turned, from the arithmetic up to the screen. rotozoom_plan
 * turns a size, two scales and an angle into a square buffer side and fixed-point steps, and
 * rotozoom_fill walks the source by those steps into the buffer. Plans are compared with worked
 * numbers; fills read images whose pixels encode their own position, so the expected value follows
 * from a column and a row, or from a slow walk written out here. The DisplayTest cases draw
 * sprites over black and read the screen back. A plan has to be accepted before anything is filled
 * from it.
 */
#include "render/rotozoom.h"

#include "render_helpers.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// It also prefills the destination in fill(), so a buffer pixel the code under test fails to write
// does not pass for transparent 0.
constexpr std::uint32_t PADDING = 0xdeadbeefu;  // between rows: must never be read

// A source image whose every pixel names its own column and row; rows are padded so a
// walk that ignores the pitch reads the padding.
struct Source {
  int width;
  int height;
  int pitch_words;
  std::vector<std::uint32_t> words;
};

// The column sits in the low 12 bits and the row above them, so widths up to 4096 stay
// unambiguous. The top bit keeps pixel (0, 0) from equalling 0, the transparent value.
std::uint32_t source_value(int x, int y) {
  return 0x80000000u | static_cast<std::uint32_t>(y) << 12 | static_cast<std::uint32_t>(x);
}

// Three extra words per row make the pitch differ from the width. With width 32, row 1 starts at
// word 35, not 32.
Source make_source(int width, int height) {
  Source s{width, height, width + 3, {}};
  s.words.assign(static_cast<size_t>(s.pitch_words) * height, PADDING);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) s.words[y * s.pitch_words + x] = source_value(x, y);
  }
  return s;
}

// Both pitches are handed over in bytes, hence the factors of 4, while the vectors count 32-bit
// words. The result is side by side pixels without row padding, so pixel (i, j) is at j * side +
// i.
std::vector<std::uint32_t> fill(const RotozoomPlan& plan, const Source& s, int src_x, int src_y,
                                int w, int h) {
  std::vector<std::uint32_t> buffer(static_cast<size_t>(plan.side) * plan.side, PADDING);
  const PixelSource view{s.words.data(), s.pitch_words * 4, s.width, s.height};
  rotozoom_fill(plan, view, src_x, src_y, w, h, buffer.data(), plan.side * 4);
  return buffer;
}

// The fields are integers and are compared exactly: an error of one in a step adds up with every
// pixel walked.
bool plans_equal(const RotozoomPlan& a, const RotozoomPlan& b) {
  return a.side == b.side && a.u_start == b.u_start && a.v_start == b.v_start &&
         a.du_col == b.du_col && a.dv_col == b.dv_col && a.du_row == b.du_row &&
         a.dv_row == b.dv_row;
}

}  // namespace

TEST(RotozoomPlan, SideStepsAndStartOfTheWorkedCases) {
  struct Case {
    int w, h;
    float sx, sy, angle;
    // Listed as side, start u and v, step per column, step per row, in 1/1024 of a source pixel.
    RotozoomPlan want;
  };
  // For 90 degrees the side is 45, the 45.25 diagonal of a 32 square cut to a whole number. Its
  // start 39424 is 38.5 source pixels, and each buffer row takes 1024, one pixel, off u. At 45
  // degrees 724 is 1024 times the cosine, cut likewise. At scale 2 by 1 the column step halves to
  // 512 and v starts 24 pixels above the picture, centring 16 rows in 64.
  const Case cases[] = {
      {32, 32, 1.0f, 1.0f, 360.0f, {32, 0, 0, 1024, 0, 0, 1024}},
      {32, 32, 1.0f, 1.0f, 90.0f, {45, 39424, -6656, 0, 1024, -1024, 0}},
      {32, 32, 1.0f, 1.0f, 45.0f, {45, 16384, -16196, 724, 724, -724, 724}},
      {32, 16, 2.0f, 1.0f, 0.0f, {64, 0, -24576, 512, 0, 0, 1024}},
      {32, 32, 0.5f, 0.5f, 0.0f, {16, 0, 0, 2048, 0, 0, 2048}},
  };
  for (const Case& c : cases) {
    RotozoomPlan plan{};
    ASSERT_TRUE(rotozoom_plan(c.w, c.h, c.sx, c.sy, c.angle, &plan)) << c.angle;
    EXPECT_TRUE(plans_equal(plan, c.want))
        << c.w << "x" << c.h << " scale " << c.sx << "," << c.sy << " angle " << c.angle
        << ": side " << plan.side << " start " << plan.u_start << "," << plan.v_start
        << " col " << plan.du_col << "," << plan.dv_col << " row " << plan.du_row << ","
        << plan.dv_row;
  }
}

TEST(RotozoomPlan, AnglesOfAnySignReduceIntoOneTurn) {
  struct Case { float angle, same_as; };
  // Fractions are cut toward zero before the reduction: -0.5 becomes 0, not 359, and 360.7 becomes
  // 360 and then 0. -450 plus two turns is 270, and 1e9 leaves 280 after 2777777 whole turns.
  const Case cases[] = {
      {-90.0f, 270.0f}, {-450.0f, 270.0f}, {-0.5f, 0.0f}, {360.7f, 0.0f}, {1e9f, 280.0f},
  };
  for (const Case& c : cases) {
    RotozoomPlan got{}, want{};
    ASSERT_TRUE(rotozoom_plan(32, 32, 1.0f, 1.0f, c.angle, &got)) << c.angle;
    ASSERT_TRUE(rotozoom_plan(32, 32, 1.0f, 1.0f, c.same_as, &want));
    EXPECT_TRUE(plans_equal(got, want)) << c.angle;
  }
}

TEST(RotozoomPlan, NothingToDrawIsRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case { int w, h; float sx, sy, angle; };
  // One unusable value is enough for a refusal, even when the other scale is 1. NaN needs cases of
  // its own because it compares false with every limit, so a plain "scale < minimum" test would
  // let it through. The 2000 scale asks for a side of 64000.
  const Case cases[] = {
      {32, 32, 0.0f, 1.0f, 0.0f},    {32, 32, 1.0f, 0.0005f, 0.0f}, {32, 32, 0.0009f, 1.0f, 45.0f},
      {32, 32, nan, 1.0f, 0.0f},     {32, 32, 1.0f, 1.0f, inf},     {32, 32, 1.0f, 1.0f, nan},
      {32, 32, 1e10f, 1.0f, 0.0f},   {32, 32, -1.0f, -1.0f, 10.0f}, {0, 0, 1.0f, 1.0f, 90.0f},
      {32, 32, 2000.0f, 1.0f, 0.0f},  // a side the blit rectangle cannot hold
  };
  for (const Case& c : cases) {
    RotozoomPlan plan{};
    EXPECT_FALSE(rotozoom_plan(c.w, c.h, c.sx, c.sy, c.angle, &plan))
        << c.w << "x" << c.h << " scale " << c.sx << "," << c.sy << " angle " << c.angle;
  }
}

TEST(RotozoomPlan, SideStopsWhereA32BitSurfacesPitchStillFits) {
  RotozoomPlan plan{};
  // 16383 pixels of 4 bytes make a pitch of 65532, the last multiple of 4 that fits in 16 bits.
  ASSERT_TRUE(rotozoom_plan(16383, 1, 1.0f, 1.0f, 0.0f, &plan));
  EXPECT_EQ(plan.side, 16383);
  EXPECT_FALSE(rotozoom_plan(16384, 1, 1.0f, 1.0f, 0.0f, &plan));  // pitch 65536 wraps to 0
  // The buffer is square, so a tall picture meets the same limit through its height, and the next
  // case meets it only after scaling: 8192 * 2 = 16384.
  EXPECT_FALSE(rotozoom_plan(1, 16384, 1.0f, 1.0f, 0.0f, &plan));
  EXPECT_FALSE(rotozoom_plan(8192, 1, 2.0f, 1.0f, 0.0f, &plan));
}

// Where buffer pixel (i, j) should come from, in image coordinates; false = transparent.
using Expect = bool (*)(int i, int j, int* x, int* y);

TEST(RotozoomFill, EveryBufferPixelComesFromTheRightSourcePixel) {
  struct Case {
    const char* name;
    // The image size and the sprite's rectangle within it are separate, so a rectangle may hang
    // over an edge or miss the image; those pixels must come out transparent.
    int image_w, image_h, src_x, src_y, w, h;
    float sx, sy, angle;
    Expect expect;
  };
  // In the 2 by 1 case the side is 64 and the 16 picture rows are centred, leaving (64 - 16) / 2 =
  // 24 transparent rows above and below. The rectangle at (4, 4) in an 8 by 8 image has only its
  // first 4 columns and rows inside.
  const Case cases[] = {
      {"angle 360 is a copy", 40, 36, 5, 3, 32, 32, 1.0f, 1.0f, 360.0f,
       [](int i, int j, int* x, int* y) { *x = 5 + i; *y = 3 + j; return true; }},
      // Columns and rows 7..38; (7,7) is the top-right source pixel, (7,38) the top-left.
      {"angle 90", 32, 32, 0, 0, 32, 32, 1.0f, 1.0f, 90.0f,
       [](int i, int j, int* x, int* y) {
         *x = 38 - j; *y = i - 7;
         // Row j reads u = 38.5 - j: row 7 gives 31.5, column 31, and row 38 gives 0.5, column 0.
         // Rows outside 7..38 fall off the source rectangle.
         return i >= 7 && i <= 38 && j >= 7 && j <= 38;
       }},
      {"angle -90 turns the other way", 32, 32, 0, 0, 32, 32, 1.0f, 1.0f, -90.0f,
       [](int i, int j, int* x, int* y) {
         *x = j - 7; *y = 38 - i;
         // The same 32 by 32 area is covered, since the margin of 6.5 pixels on each side does not
         // depend on the direction of the turn.
         return i >= 7 && i <= 38 && j >= 7 && j <= 38;
       }},
      {"scale 2 x 1 draws every column twice", 32, 16, 0, 0, 32, 16, 2.0f, 1.0f, 0.0f,
       [](int i, int j, int* x, int* y) { *x = i / 2; *y = j - 24; return j >= 24 && j <= 39; }},
      {"scale 0.5 takes every second pixel", 32, 32, 0, 0, 32, 32, 0.5f, 0.5f, 0.0f,
       [](int i, int j, int* x, int* y) { *x = 2 * i; *y = 2 * j; return true; }},
      {"rectangle past the bottom-right", 8, 8, 4, 4, 8, 8, 1.0f, 1.0f, 360.0f,
       [](int i, int j, int* x, int* y) { *x = 4 + i; *y = 4 + j; return i < 4 && j < 4; }},
      {"rectangle before the top-left", 8, 8, -4, -2, 8, 8, 1.0f, 1.0f, 360.0f,
       [](int i, int j, int* x, int* y) { *x = i - 4; *y = j - 2; return i >= 4 && j >= 2; }},
      {"rectangle wholly outside", 8, 8, 20, 0, 8, 8, 1.0f, 1.0f, 45.0f,
       [](int, int, int*, int*) { return false; }},
  };
  for (const Case& c : cases) {
    RotozoomPlan plan{};
    ASSERT_TRUE(rotozoom_plan(c.w, c.h, c.sx, c.sy, c.angle, &plan)) << c.name;
    const Source source = make_source(c.image_w, c.image_h);
    const auto buffer = fill(plan, source, c.src_x, c.src_y, c.w, c.h);
    int wrong = 0;
    for (int j = 0; j < plan.side; ++j) {
      for (int i = 0; i < plan.side; ++i) {
        int x = 0, y = 0;
        // The expectation runs first and sets x and y; source_value is reached only if it returned
        // true, as the coordinates may otherwise lie outside the image.
        const std::uint32_t want = c.expect(i, j, &x, &y) ? source_value(x, y) : 0u;
        const std::uint32_t got = buffer[static_cast<size_t>(j) * plan.side + i];
        // Every mismatch is counted but only the first three are printed, so a wholly wrong buffer
        // does not flood the log. The total is checked after the loops.
        if (got != want && wrong++ < 3) {
          ADD_FAILURE() << c.name << ": buffer " << i << "," << j << " holds " << std::hex
                        << got << " want " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

// The number counts buffer pixels that are not transparent, not distinct source pixels: one hit
// twice counts twice. It pins the rounding of the steps and the edge tests together.
TEST(RotozoomFill, AngleFortyFiveTakes1012SourcePixels) {
  RotozoomPlan plan{};
  ASSERT_TRUE(rotozoom_plan(32, 32, 1.0f, 1.0f, 45.0f, &plan));
  const auto buffer = fill(plan, make_source(32, 32), 0, 0, 32, 32);
  int from_source = 0;
  for (std::uint32_t p : buffer) {
    ASSERT_TRUE(p == 0 || (p & 0x80000000u) != 0) << std::hex << p;
    from_source += p != 0;
  }
  EXPECT_EQ(from_source, 1012);
}

// The walk exactly as the drawing rule states it, one bounds test per pixel, for
// checking the faster fill against.
std::vector<std::uint32_t> reference_fill(const RotozoomPlan& plan, const Source& s, int src_x,
                                          int src_y, int w, int h) {
  std::vector<std::uint32_t> out;
  // These hold the position at the left edge of the current row; u and v walk along it from there.
  // 64 bits leave room for the sums whatever the steps.
  std::int64_t u_row = plan.u_start, v_row = plan.v_start;
  for (int j = 0; j < plan.side; ++j) {
    std::int64_t u = u_row, v = v_row;
    for (int i = 0; i < plan.side; ++i) {
      std::uint32_t p = 0;
      // First the sprite's own rectangle, in 1/1024 pixels with the far edge excluded. Testing u
      // and v for below zero here also means that only non-negative values are shifted.
      if (u >= 0 && u < w * 1024LL && v >= 0 && v < h * 1024LL) {
        // u and v are relative to the rectangle, so its corner is added after the shift and the
        // image's bounds need a second test. For example u = 32256 is 31.5 pixels, column src_x +
        // 31.
        const std::int64_t x = src_x + (u >> 10), y = src_y + (v >> 10);
        if (x >= 0 && x < s.width && y >= 0 && y < s.height) p = s.words[y * s.pitch_words + x];
      }
      out.push_back(p);
      u += plan.du_col;
      v += plan.dv_col;
    }
    u_row += plan.du_row;
    v_row += plan.dv_row;
  }
  return out;
}

TEST(RotozoomFill, MatchesThePlainPerPixelWalkForManyPlans) {
  const Source source = make_source(24, 20);
  std::uint32_t seed = 12345;
  auto next = [&seed](int n) {  // small LCG: the same cases on every run
    // Unsigned arithmetic wraps by definition. The low 8 bits are dropped because in a generator
    // of this kind they repeat after short cycles.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  int checked = 0;
  for (int n = 0; n < 3000; ++n) {
    const int w = 1 + next(30), h = 1 + next(30);
    // Corners run from -10 to 29 on a 24 by 20 image, so rectangles fall before it, across its
    // edges and wholly past it.
    const int src_x = next(40) - 10, src_y = next(40) - 10;
    // next(7) below has to match the number of entries here.
    const float scales[] = {1.0f, 0.5f, 2.0f, 0.37f, 1.7f, -1.0f, 3.0f};
    const float sx = scales[next(7)], sy = scales[next(7)];
    const float angle = static_cast<float>(next(1440) - 720) + 0.25f * static_cast<float>(next(4));
    RotozoomPlan plan{};
    // Some mixes, such as negative scales, may have nothing to draw; they are passed over and not
    // counted.
    if (!rotozoom_plan(w, h, sx, sy, angle, &plan)) continue;
    ++checked;
    ASSERT_EQ(fill(plan, source, src_x, src_y, w, h), reference_fill(plan, source, src_x, src_y, w, h))
        << w << "x" << h << " at " << src_x << "," << src_y << " scale " << sx << "," << sy
        << " angle " << angle;
  }
  // Guards against a test that passes because nearly every plan was refused.
  EXPECT_GT(checked, 2000);
}

namespace {

// Bounding box of the screen pixels that differ from black.
SDL_Rect changed_box(SDL_Surface* screen) {
  // The box starts inside out, so the first changed pixel sets all four edges, and x1 still at -1
  // afterwards means that nothing changed.
  int x0 = screen->w, y0 = screen->h, x1 = -1, y1 = -1;
  const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
  for (int y = 0; y < screen->h; ++y) {
    for (int x = 0; x < screen->w; ++x) {
      if (get_pixel(screen, x, y) == black) continue;
      x0 = std::min(x0, x); y0 = std::min(y0, y); x1 = std::max(x1, x); y1 = std::max(y1, y);
    }
  }
  // Without this the width would come out negative and wrap in the unsigned 16-bit field.
  if (x1 < 0) return SDL_Rect{0, 0, 0, 0};
  return SDL_Rect{static_cast<Sint16>(x0), static_cast<Sint16>(y0),
                  static_cast<Uint16>(x1 - x0 + 1), static_cast<Uint16>(y1 - y0 + 1)};
}

// An opaque sheet whose colour varies with the column and the row.
SDL_Surface* make_sheet(int w, int h) {
  SDL_Surface* s = make_rgba(w, h, 0, 0, 0, 255);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Colours start at 40, so no sheet pixel is mistaken for the black background. 40 + 6 * 35 =
      // 250 is the last that fits a byte, which limits sheets to 36 pixels a side. The caller
      // frees the surface.
      put_pixel(s, x, y, SDL_MapRGBA(s->format, static_cast<Uint8>(40 + 6 * x),
                                     static_cast<Uint8>(40 + 6 * y), 200, 255));
    }
  }
  return s;
}

}  // namespace

TEST_F(DisplayTest, TransformedSpriteLandsCentredOnItsRectangle) {
  struct Case {
    int w, h;
    float sx, sy, angle;
    SDL_Rect box;      // what changes on the screen for a sprite at (100, 80)
    int probe_x, probe_y, from_x, from_y;  // one screen pixel and the sheet pixel it shows
  };
  // The buffer's corner is the sprite's centre less half the side, in whole numbers. At 90 degrees
  // that is 100 + 16 - 22 = 94, and the picture begins at buffer column 7, so the box starts at
  // 101 rather than 100.
  const Case cases[] = {
      {32, 32, 1.0f, 1.0f, 360.0f, {100, 80, 32, 32}, 100, 80, 0, 0},
      {32, 32, 1.0f, 1.0f, 90.0f, {101, 81, 32, 32}, 101, 81, 31, 0},
      {32, 16, 2.0f, 1.0f, 0.0f, {84, 80, 64, 16}, 85, 95, 0, 15},
      {32, 32, 0.5f, 0.5f, 0.0f, {108, 88, 16, 16}, 109, 88, 2, 0},
  };
  for (const Case& c : cases) {
    SDL_Surface* sheet = make_sheet(c.w, c.h);
    // The previous case's sprite has to be wiped, as changed_box counts everything that is not
    // black.
    fill_screen(0, 0, 0);
    Sprite* s = show(12, sheet, 100, 80, c.w, c.h, 0);  // alpha plays no part here
    s->scale_x = c.sx;
    s->scale_y = c.sy;
    s->angle = c.angle;
    display_draw_sprites(display_);
    const SDL_Rect box = changed_box(screen());
    EXPECT_EQ(box.x, c.box.x) << c.angle << " " << c.sx;
    EXPECT_EQ(box.y, c.box.y) << c.angle << " " << c.sx;
    EXPECT_EQ(box.w, c.box.w) << c.angle << " " << c.sx;
    EXPECT_EQ(box.h, c.box.h) << c.angle << " " << c.sx;
    Uint8 r, g, b;
    SDL_GetRGB(at(c.probe_x, c.probe_y), screen()->format, &r, &g, &b);
    EXPECT_EQ(r, 40 + 6 * c.from_x) << c.angle << " " << c.sx;
    EXPECT_EQ(g, 40 + 6 * c.from_y) << c.angle << " " << c.sx;
    EXPECT_EQ(b, 200);
    SDL_FreeSurface(sheet);
  }
}

TEST_F(DisplayTest, TransformedPathDrawsImagesOfOtherFormatsLikeThePlainPath) {
  struct Case { const char* name; int bpp; };
  const Case cases[] = {{"24-bit", 24}, {"32-bit without alpha", 32}, {"8-bit with a colour key", 8}};
  for (const Case& c : cases) {
    SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, 16, 16, c.bpp, 0xff0000, 0xff00,
                                              0xff, 0);
    ASSERT_NE(image, nullptr) << c.name;
    ASSERT_EQ(image->format->BitsPerPixel, c.bpp);
    if (c.bpp == 8) {
      // Index 2 is the see-through key. The pattern below alternates indices 1 and 2, so half the
      // pixels must let the background show; a path that lost the key would paint them green.
      SDL_Color colours[3] = {{0, 0, 0, 0}, {250, 20, 20, 0}, {20, 250, 20, 0}};
      SDL_SetColors(image, colours, 0, 3);
      SDL_SetColorKey(image, SDL_SRCCOLORKEY, 2);
    }
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        SDL_Rect dot{static_cast<Sint16>(x), static_cast<Sint16>(y), 1, 1};
        const Uint32 v = c.bpp == 8 ? static_cast<Uint32>(1 + (x + y) % 2)
                                    : SDL_MapRGB(image->format, static_cast<Uint8>(10 * x),
                                                 static_cast<Uint8>(10 * y), 99);
        // Filling a 1 by 1 rectangle writes one pixel at any depth, be it 1, 3 or 4 bytes.
        SDL_FillRect(image, &dot, v);
      }
    }
    // Over black the library's blend of an opaque pixel is exact, so both paths must
    // give the same colours; the key colour must stay see-through.
    const Uint32 rgb = screen()->format->Rmask | screen()->format->Gmask | screen()->format->Bmask;
    std::vector<Uint32> plain;
    // Angle 0 must come first: it takes the plain path and records the picture that the 360 pass
    // is compared with. 360 is not 0, so it goes through the transformed path, yet turns nothing.
    for (float angle : {0.0f, 360.0f}) {
      fill_screen(0, 0, 0);
      Sprite* s = show(2, image, 50, 60, 16, 16, 255);
      s->angle = angle;
      display_draw_sprites(display_);
      std::vector<Uint32> shown;
      for (int y = 40; y < 96; ++y) {
        // The window reaches 20 pixels beyond the sprite on every side, so stray pixels around it
        // are caught too. The mask drops bits that carry no colour.
        for (int x = 30; x < 86; ++x) shown.push_back(at(x, y) & rgb);
      }
      if (angle == 0.0f) {
        plain = shown;
      } else {
        EXPECT_EQ(shown, plain) << c.name;
      }
    }
    SDL_FreeSurface(image);
  }
}
