/*
 * Checks how a display keeps its sprite table and image slots and turns them into screen pixels.
 * The drawing tests put a sprite into a slot with show, draw the table and read single pixels back
 * with at, so each expected colour follows from the slot number, position, alpha or scale. The
 * loading tests write small pictures into a scratch folder and look at what the slots hold
 * afterwards. The last test needs no display and checks the clear colour for different channel
 * masks.
 */
#include "render_helpers.h"

#include <cstdlib>
#include <string>

namespace {

// Compares channel by channel, so bits outside the colour masks do not count. The bytes are
// widened to int before the subtraction, so 0 against 255 gives 255 and does not wrap. The
// const_cast is there because SDL_GetRGB takes a non-const format.
bool near(Uint32 got, Uint32 want, const SDL_PixelFormat* f, int tolerance) {
  Uint8 gr, gg, gb, wr, wg, wb;
  SDL_GetRGB(got, const_cast<SDL_PixelFormat*>(f), &gr, &gg, &gb);
  SDL_GetRGB(want, const_cast<SDL_PixelFormat*>(f), &wr, &wg, &wb);
  return std::abs(gr - wr) <= tolerance && std::abs(gg - wg) <= tolerance &&
         std::abs(gb - wb) <= tolerance;
}

// A small picture file the image library can read.
void write_bmp(const char* path, int bpp) {
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 3, bpp, 0xff0000, 0xff00, 0xff, 0);
  // Three different channel values, so swapped channels would show in the picture.
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 10, 200, 30));
  // A fatal assertion in a helper ends only the helper; the calling test goes on and fails at its
  // own checks.
  ASSERT_EQ(SDL_SaveBMP(s, path), 0);
  SDL_FreeSurface(s);
}

}  // namespace

TEST_F(DisplayTest, NewSpritesAreHiddenWithoutImageAndUnscaled) {
  for (int i = 0; i < MAX_SPRITES; ++i) {
    const Sprite* s = sprite_at(display_, i);
    ASSERT_NE(s, nullptr);
    // A slot number of -1 stands for no image, since 0 is a real slot.
    EXPECT_EQ(s->image_slot, -1);
    EXPECT_EQ(s->visible, 0);
    EXPECT_EQ(s->scale_x, 1.0f);
    EXPECT_EQ(s->scale_y, 1.0f);
    EXPECT_EQ(s->angle, 0.0f);
    EXPECT_EQ(s->image, nullptr);
  }
  for (int i = 0; i < MAX_IMAGES; ++i) EXPECT_EQ(image_at(display_, i), nullptr);
}

// The limits are written as plain numbers, so the test also notices a change of the table's size.
TEST_F(DisplayTest, SpriteSlotsOutsideTheTableAreNone) {
  EXPECT_EQ(sprite_at(display_, 1024), nullptr);
  EXPECT_EQ(sprite_at(display_, -1), nullptr);
  EXPECT_EQ(sprite_at(display_, 1023), display_->sprites[1023]);
  EXPECT_EQ(sprite_at(display_, 0), display_->sprites[0]);
}

TEST_F(DisplayTest, PresentKeepsTheFrameAndClearsWithTheRawPixelBeforeTheNext) {
  SDL_Surface* red = make_opaque(8, 8, 255, 0, 0);
  fill_screen(0, 200, 0);
  show(3, red, 100, 50, 8, 8);
  display_present(display_);
  // The first frame is drawn over what the window held; the screen keeps it on show.
  EXPECT_EQ(at(100, 50), screen_rgb(255, 0, 0));
  EXPECT_EQ(at(99, 50), screen_rgb(0, 200, 0));
  // Every later frame is drawn over the raw clear value.
  display_draw_sprites(display_);
  EXPECT_EQ(at(100, 50), screen_rgb(255, 0, 0));
  // The sprite covers x 100 to 107 and y 50 to 57, so this is its last pixel and the next column
  // already shows the clear value.
  EXPECT_EQ(at(107, 57), screen_rgb(255, 0, 0));
  EXPECT_EQ(at(108, 57), CLEAR_PIXEL);
  EXPECT_EQ(at(99, 50), CLEAR_PIXEL);
  SDL_FreeSurface(red);
}

// Red covers x 20 to 27 and blue 24 to 31. The higher slot is filled first, so drawing in the
// order of the calls would put blue on top at x 25 and fail.
TEST_F(DisplayTest, HigherSlotLiesOnTop) {
  SDL_Surface* red = make_opaque(8, 8, 255, 0, 0);
  SDL_Surface* blue = make_opaque(8, 8, 0, 0, 255);
  fill_screen(0, 0, 0);
  show(10, red, 20, 20, 8, 8);  // written first, drawn last
  show(9, blue, 24, 20, 8, 8);
  display_draw_sprites(display_);
  EXPECT_EQ(at(21, 21), screen_rgb(255, 0, 0));
  EXPECT_EQ(at(25, 21), screen_rgb(255, 0, 0));  // overlap: slot 10 wins
  EXPECT_EQ(at(29, 21), screen_rgb(0, 0, 255));
  SDL_FreeSurface(red);
  SDL_FreeSurface(blue);
}

// Only the exact value 1 shows a sprite: 2 and -1 hide it as 0 does, so a test for nonzero would
// be wrong. A visible sprite without an image is skipped.
TEST_F(DisplayTest, OnlyVisibleOneWithAnImageIsDrawn) {
  struct Case { std::int32_t visible; bool image; bool drawn; };
  constexpr Case cases[] = {
      {1, true, true}, {2, true, false}, {0, true, false}, {-1, true, false}, {1, false, false},
  };
  SDL_Surface* red = make_opaque(4, 4, 255, 0, 0);
  for (const Case& c : cases) {
    fill_screen(0, 0, 0);
    Sprite* s = show(7, red, 40, 40, 4, 4);
    s->visible = c.visible;
    if (!c.image) s->image = nullptr;
    display_draw_sprites(display_);
    EXPECT_EQ(at(41, 41) == screen_rgb(255, 0, 0), c.drawn) << "visible " << c.visible;
  }
  SDL_FreeSurface(red);
}

// The sprite's alpha goes onto the image only for the blit. Images can be shared by sprites, so
// both the alpha value and the SDL_SRCALPHA flag are checked afterwards, except that a changed
// alpha leaves the flag set.
TEST_F(DisplayTest, PlainPathAlphaIsSetForTheBlitAndPutBack) {
  enum Kind { RGBA_SHEET, OPAQUE, OPAQUE_ALPHA_64 };
  struct Case {
    const char* name;
    Kind kind;
    Uint8 sprite_alpha;
    int want_r;           // red at the opaque pixel over a black screen
    bool hole_shows_red;  // the pixel with alpha 0 in the sheet
    Uint8 alpha_after;
    bool srcalpha_after;
  };
  // Traced for "opaque at 128": the image holds 255, so 128 is set for the blit, red comes out
  // near 128 over black, and 255 is put back with the flag now on. For "opaque at 255" nothing is
  // set and the flag stays off.
  const Case cases[] = {
      // Equal alphas: no call at all, so the sheet keeps its per-pixel transparency.
      {"sheet at 255", RGBA_SHEET, 255, 255, false, 255, true},
      {"opaque at 128", OPAQUE, 128, 128, false, 255, true},
      // 255 switches per-surface blending off for the blit only.
      {"alpha 64 at 255", OPAQUE_ALPHA_64, 255, 255, false, 64, true},
      {"opaque at 255", OPAQUE, 255, 255, false, 255, false},
  };
  for (const Case& c : cases) {
    SDL_Surface* image = c.kind == RGBA_SHEET ? make_rgba(4, 4, 255, 0, 0, 255)
                                              : make_opaque(4, 4, 255, 0, 0);
    // The hole at (3, 3) lands on screen pixel (13, 13), as the sprite stands at (10, 10).
    if (c.kind == RGBA_SHEET) put_pixel(image, 3, 3, SDL_MapRGBA(image->format, 255, 0, 0, 0));
    if (c.kind == OPAQUE_ALPHA_64) SDL_SetAlpha(image, SDL_SRCALPHA, 64);
    fill_screen(0, 0, 0);
    show(0, image, 10, 10, 4, 4, c.sprite_alpha);
    display_draw_sprites(display_);
    // Blending rounds, so red may be off by up to 2.
    EXPECT_TRUE(near(at(10, 10), screen_rgb(static_cast<Uint8>(c.want_r), 0, 0),
                     screen()->format, 2))
        << c.name;
    // The other kinds have no hole and show red at this pixel, so their hole_shows_red value is
    // not looked at.
    if (c.kind == RGBA_SHEET) {
      EXPECT_EQ(at(13, 13) == screen_rgb(0, 0, 0), !c.hole_shows_red) << c.name;
    }
    EXPECT_EQ(image->format->alpha, c.alpha_after) << c.name;
    EXPECT_EQ((image->flags & SDL_SRCALPHA) != 0, c.srcalpha_after) << c.name;
    SDL_FreeSurface(image);
  }
}

TEST_F(DisplayTest, AnythingButUnitScaleAndZeroAngleTakesTheTransformedPath) {
  // The transformed path ignores the sprite's alpha; the plain one at alpha 0 shows nothing.
  struct Case { float scale_x, scale_y, angle; bool transformed; };
  // The comparison is exact. -0.0f equals 0.0f and stays on the plain path, while 360 is not
  // reduced to 0. 1.0000001f and 0.9999999f are floats close to 1 but not equal to it, so even
  // they change the path.
  const Case cases[] = {
      {1.0f, 1.0f, 0.0f, false},   {1.0f, 1.0f, -0.0f, false},  {1.0f, 1.0f, 360.0f, true},
      {1.0f, 1.0f, 0.001f, true},  {1.0000001f, 1.0f, 0.0f, true}, {1.0f, 0.9999999f, 0.0f, true},
  };
  SDL_Surface* red = make_opaque(8, 8, 255, 0, 0);
  for (const Case& c : cases) {
    fill_screen(0, 0, 0);
    Sprite* s = show(1, red, 30, 30, 8, 8, 0);
    s->scale_x = c.scale_x;
    s->scale_y = c.scale_y;
    s->angle = c.angle;
    display_draw_sprites(display_);
    EXPECT_EQ(at(31, 31) == screen_rgb(255, 0, 0), c.transformed)
        << c.scale_x << " " << c.scale_y << " " << c.angle;
  }
  SDL_FreeSurface(red);
}

// Slot 15 is the last one. Loading the same file there at the end shows that the earlier loads
// were ignored because of their slot, not because the picture was unreadable.
TEST_F(DisplayTest, ImageSlotsOutsideTheBankAreIgnored) {
  TempWorkDir dir;
  write_bmp("pic.bmp", 32);
  display_load_image(display_, 16, "pic.bmp");
  display_load_image(display_, -1, "pic.bmp");
  display_load_image_converted(display_, 16, "pic.bmp");
  for (int i = 0; i < MAX_IMAGES; ++i) EXPECT_EQ(image_at(display_, i), nullptr) << i;
  EXPECT_EQ(image_at(display_, 16), nullptr);
  EXPECT_EQ(image_at(display_, -1), nullptr);
  display_load_image(display_, 15, "pic.bmp");
  EXPECT_NE(image_at(display_, 15), nullptr);
}

TEST_F(DisplayTest, ConvertedLoadTakesTheScreenFormatAndStoredLoadDoesNot) {
  TempWorkDir dir;
  // The file has 24 bits and the screen 32, so a conversion can be told from a picture kept as
  // stored.
  write_bmp("pic.bmp", 24);
  display_load_image(display_, 0, "pic.bmp");
  display_load_image_converted(display_, 1, "pic.bmp");
  ASSERT_NE(image_at(display_, 0), nullptr);
  ASSERT_NE(image_at(display_, 1), nullptr);
  EXPECT_EQ(image_at(display_, 0)->format->BitsPerPixel, 24);
  EXPECT_EQ(image_at(display_, 1)->format->BitsPerPixel, 32);
  EXPECT_EQ(image_at(display_, 1)->format->Rmask, screen()->format->Rmask);
  EXPECT_EQ(image_at(display_, 1)->w, 4);
}

// A failed load must also drop the picture the slot held before, whether the file is missing or
// cannot be decoded. The last case starts from an empty slot.
TEST_F(DisplayTest, FailedLoadLeavesTheSlotEmpty) {
  TempWorkDir dir;
  write_bmp("pic.bmp", 32);
  write_file("broken.png", "not a picture at all");
  struct Case { bool held_before; const char* path; int converted; };
  const Case cases[] = {
      {true, "missing.png", 0}, {true, "missing.png", 1}, {true, "broken.png", 0},
      {true, "broken.png", 1},  {false, "missing.png", 0},
  };
  for (const Case& c : cases) {
    if (c.held_before) {
      display_load_image(display_, 1, "pic.bmp");
      ASSERT_NE(image_at(display_, 1), nullptr);
    }
    image_load(display_->images, 1, c.path, screen(), c.converted);
    EXPECT_EQ(image_at(display_, 1), nullptr) << c.path << " converted " << c.converted;
  }
}

// The page fetches pictures after the start: a picture that comes in after its load
// failed fills the slots that asked for it, as the load would have, and no other.
TEST_F(DisplayTest, APictureThatComesInLateFillsOnlyTheSlotsStillMissingIt) {
  // Slots 1 and 2 want the late file with and without conversion, slot 3 has since been filled
  // with another picture, and slot 4 last asked for another file. Only the latest request of a
  // slot counts.
  TempWorkDir dir;
  write_bmp("other.bmp", 24);
  display_load_image_converted(display_, 1, "late.bmp");  // the stage picture
  display_load_image(display_, 2, "late.bmp");            // stored as it is
  display_load_image(display_, 3, "late.bmp");
  display_load_image(display_, 3, "other.bmp");  // then given another picture
  display_load_image(display_, 4, "late.bmp");
  display_load_image(display_, 4, "gone.bmp");   // then asked for another missing one
  EXPECT_EQ(display_load_missing(display_, "late.bmp"), 0) << "nothing there yet";
  write_bmp("late.bmp", 24);
  // Slot 3 already holds this picture and no slot is missing it, so the count is 0.
  EXPECT_EQ(display_load_missing(display_, "other.bmp"), 0);
  EXPECT_EQ(image_at(display_, 1), nullptr) << "another file came in";
  const SDL_Surface* held = image_at(display_, 3);
  // The result is the number of slots filled, here 1 and 2.
  EXPECT_EQ(display_load_missing(display_, "late.bmp"), 2);
  ASSERT_NE(image_at(display_, 1), nullptr);
  ASSERT_NE(image_at(display_, 2), nullptr);
  EXPECT_EQ(image_at(display_, 1)->format->BitsPerPixel, 32) << "converted, as its load asked";
  EXPECT_EQ(image_at(display_, 2)->format->BitsPerPixel, 24) << "as stored, as its load asked";
  EXPECT_EQ(image_at(display_, 3), held) << "a slot that holds another picture keeps it";
  EXPECT_EQ(image_at(display_, 4), nullptr) << "a slot that asked for another file waits for that";
  const SDL_Surface* filled = image_at(display_, 1);
  EXPECT_EQ(display_load_missing(display_, "late.bmp"), 0) << "a second arrival loads nothing again";
  // The same pointer as before shows that the surface was kept and not replaced by an equal one.
  EXPECT_EQ(image_at(display_, 1), filled);
  EXPECT_EQ(display_load_missing(nullptr, "late.bmp"), 0);
}

TEST(ClearPixel, DarkBlueInEveryScreensByteOrder) {
  struct Case {
    const char* what;
    std::uint32_t rmask, gmask, bmask;
    std::uint32_t expected;
  };
  // The blue level is 0x40. With blue at 0xff0000 it becomes 0x400000; a 565 screen keeps the top
  // five of its eight bits, 0x40 >> 3 = 8. The bits above the colour stay set in both.
  const Case cases[] = {
      {"the desktop's RGB888 screen keeps the raw pixel", 0xff0000u, 0xff00u, 0xffu, CLEAR_PIXEL},
      {"the browser's screen keeps red lowest: blue moves up", 0xffu, 0xff00u, 0xff0000u, 0xff400000u},
      {"a 565 screen gets its top blue bits, upper half set", 0xf800u, 0x7e0u, 0x1fu, 0xffff0008u},
      {"no blue mask at all falls back to the raw pixel", 0, 0, 0, CLEAR_PIXEL},
  };
  for (const Case& c : cases) EXPECT_EQ(clear_pixel_for(c.rmask, c.gmask, c.bmask), c.expected) << c.what;
  // Also requires that the function can be evaluated at compile time.
  static_assert(clear_pixel_for(0xff0000u, 0xff00u, 0xffu) == CLEAR_PIXEL);
}
