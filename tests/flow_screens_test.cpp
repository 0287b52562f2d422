/*
 * Checks what the title, ranking and ending screens and the plain number drawing leave in the
 * display's sprite slots. The fixture builds a display with two loaded images and points a flow
 * record at it; a test sets the record's fields where the drawing reads them, calls a draw
 * function and compares sprites with literal places and source rectangles. The count of visible
 * sprites that ends each test catches a draw that also showed a slot no expectation names.
 */
#include "flow/screens.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Expected {
  int slot, image_slot, x, y, w, h, src_x, src_y;
};

// A display with a sheet and a picture in its bank, so the image each sprite gets can
// be told apart, and a flow record drawing into it.
class ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl_.ok());
    display_ = display_create(480, 272, 32);
    ASSERT_NE(display_, nullptr);
    // 512 by 512 just holds the largest source areas expected below: 32 + 480 across for the
    // background, and 272 + 240 down for the ending's panel and strip.
    SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 512, 512, 32, 0xff0000, 0xff00, 0xff, 0);
    ASSERT_NE(picture, nullptr);
    SDL_SaveBMP(picture, "data/sheet.bmp");
    SDL_FreeSurface(picture);
    display_load_image(display_, IMAGE_SHEET, "data/sheet.bmp");
    display_load_image(display_, IMAGE_PICTURE, "data/sheet.bmp");
    ASSERT_NE(image_at(display_, IMAGE_SHEET), nullptr);
    ASSERT_NE(image_at(display_, IMAGE_PICTURE), nullptr);
    flow_.display = display_;
  }
  // Runs before the fixture's members are destroyed, so the display goes while the SDL session and
  // the work folder still exist.
  void TearDown() override { display_destroy(display_); }

  const Sprite& sprite(int slot) { return *sprite_at(display_, slot); }

  // Besides the listed fields, a drawn sprite must be opaque, unscaled and unturned, and its image
  // pointer must agree with its slot number in the bank.
  void expect_sprite(const Expected& e) {
    const Sprite& s = sprite(e.slot);
    EXPECT_EQ(s.visible, 1) << e.slot;
    EXPECT_EQ(s.alpha, 255) << e.slot;
    EXPECT_EQ(s.image_slot, e.image_slot) << e.slot;
    EXPECT_EQ(s.image, image_at(display_, e.image_slot)) << e.slot;
    EXPECT_EQ(s.x, e.x) << e.slot;
    EXPECT_EQ(s.y, e.y) << e.slot;
    EXPECT_EQ(s.w, e.w) << e.slot;
    EXPECT_EQ(s.h, e.h) << e.slot;
    EXPECT_EQ(s.src_x, e.src_x) << e.slot;
    EXPECT_EQ(s.src_y, e.src_y) << e.slot;
    EXPECT_EQ(s.scale_x, 1.0f) << e.slot;
    EXPECT_EQ(s.scale_y, 1.0f) << e.slot;
    EXPECT_EQ(s.angle, 0.0f) << e.slot;
  }

  int visible_count() {
    int n = 0;
    for (int slot = 0; slot < MAX_SPRITES; ++slot) n += sprite(slot).visible;
    return n;
  }

  TempWorkDir dir_;
  SdlSession sdl_;
  Display* display_ = nullptr;
  GameFlow flow_{};
};

}  // namespace

TEST_F(ScreenTest, TitlePromptBlinksWithAPeriodOfSixtyTicks) {
  const Expected prompt{2, IMAGE_SHEET, 64, 43, 16, 185, 208, 256};
  struct Case {
    int counter;
    int shown;
  };
  // Shown while counter % 60 is below 30: 29 is the last tick on, 30 the first off, 60 on again.
  // The last case must be a shown one, since the count after the loop includes the prompt.
  constexpr Case cases[] = {{1, 1}, {29, 1}, {30, 0}, {59, 0}, {60, 1}, {89, 1}, {90, 0}, {120, 1}};
  for (const Case& c : cases) {
    flow_.counter = c.counter;
    title_screen_draw(&flow_);
    expect_sprite({0, IMAGE_PICTURE, 0, 0, 480, 272, 32, 0});
    expect_sprite({1, IMAGE_SHEET, 320, 40, 76, 192, 228, 256});
    if (c.shown) {
      expect_sprite(prompt);
    } else {
      // Hidden, but keeps its place and size.
      EXPECT_EQ(sprite(2).visible, 0) << c.counter;
      EXPECT_EQ(sprite(2).x, prompt.x);
      EXPECT_EQ(sprite(2).h, prompt.h);
    }
  }
  EXPECT_EQ(visible_count(), 3);
}

TEST_F(ScreenTest, RankingRowsShowEightDigitsEach) {
  flow_.hiscores = {12345678, 1234, 0, 123456789, -5};
  // Short scores are padded with zeros; nine digits stop at 99999999 and a negative score shows as
  // zero.
  const char* digits[] = {"12345678", "00001234", "00000000", "99999999", "00000000"};
  ranking_draw(&flow_);
  expect_sprite({910, IMAGE_SHEET, 272, 96, 16, 80, 448, 320});
  for (int i = 0; i < HISCORE_COUNT; ++i) {
    const int x = 240 - 24 * i;
    expect_sprite({10 + 9 * i, IMAGE_SHEET, x, 64, 16, 32, 432, 304 + 32 * i});
    for (int k = 0; k < 8; ++k) {
      const int d = digits[i][k] - '0';
      // Digits step along y, not x. The last digit of the last row is in slot 921 + 36 + 7 = 964.
      expect_sprite({921 + 9 * i + k, IMAGE_SHEET, x, 96 + 14 * k, 16, 14, 464, 256 + 16 * d});
    }
  }
  EXPECT_EQ(visible_count(), 1 + 5 + 40);
}

TEST_F(ScreenTest, NumberDrawFillsOnlyItsDigitSlots) {
  // Three digits of 7 are 007, starting at slot 960 for the offset 50; only the last digit takes
  // its source from 256 + 16 * 7 = 368.
  number_draw(&flow_, 10, 20, 3, 50, 7);
  expect_sprite({960, IMAGE_SHEET, 10, 20, 16, 14, 464, 256});
  expect_sprite({961, IMAGE_SHEET, 10, 34, 16, 14, 464, 256});
  expect_sprite({962, IMAGE_SHEET, 10, 48, 16, 14, 464, 256 + 16 * 7});
  number_draw(&flow_, 10, 20, 0, 0, 5);  // no digits: nothing written
  number_draw(&flow_, 10, 20, -2, 0, 5);
  EXPECT_EQ(visible_count(), 3);
}

TEST_F(ScreenTest, EndingPanelSlidesOnAndTheStripStopsAt200) {
  struct Case {
    int t, panel_x, strip_x;
  };
  // The panel is at t - 440 and keeps going, to 559 at 999. The strip is at t - 480 until it
  // reaches 200 at tick 680.
  constexpr Case cases[] = {{0, -440, -480}, {21, -419, -459}, {440, 0, -40},
                            {679, 239, 199}, {680, 240, 200},  {999, 559, 200}};
  for (const Case& c : cases) {
    flow_.counter = c.t;
    ending_screen_draw(&flow_);
    expect_sprite({0, IMAGE_PICTURE, 0, 0, 480, 272, 32, 0});
    expect_sprite({1, IMAGE_PICTURE, c.panel_x, 16, 420, 240, 92, 272});
    expect_sprite({2, IMAGE_PICTURE, c.strip_x, 16, 30, 240, 32, 272});
  }
  EXPECT_EQ(visible_count(), 3);
}
