// The stage screen: which sprite slots show what, where and from which rectangle.
#include "stage/stage_draw.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sets stage fields by hand, calls a drawing function and reads back the sprite slots, so no
// pixels are compared. Each kind of object owns a range of slots: shadows from 100, blocks from
// 300, items from 600 and balls from 880, with the table index added. Ball, paddle and item
// positions are in 1/1024 pixel, block positions in whole pixels. Drawing changes only the slots
// it is responsible for, so several tests put a value in a slot first to see whether it survives.
struct Placed {
  std::int32_t x, y, w, h, src_x, src_y;
};

// A real display on the dummy driver with a sheet and a picture in the bank, and a
// stage drawing into it.
class StageScreen : public testing::Test {
 protected:
  // The files must exist before the images are loaded, and the images before the stage is used.
  // The asserts end the setup early because the tests read the display and the images without
  // checking them again.
  void SetUp() override {
    ASSERT_TRUE(sdl_.ok());
    display_ = display_create(480, 272, 32);
    ASSERT_NE(display_, nullptr);
    SDL_Surface* pic = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 64, 32, 0xff0000, 0xff00, 0xff, 0);
    SDL_SaveBMP(pic, "data/sheet.bmp");
    SDL_SaveBMP(pic, "data/picture.bmp");
    SDL_FreeSurface(pic);
    display_load_image(display_, IMAGE_SHEET, "data/sheet.bmp");
    display_load_image_converted(display_, IMAGE_PICTURE, "data/picture.bmp");
    ASSERT_NE(image_at(display_, IMAGE_SHEET), nullptr);
    ASSERT_NE(image_at(display_, IMAGE_PICTURE), nullptr);
    stage_.reset(stage_create(display_));
    stage_new_game(stage_.get());
    // The paddle's sprite takes its height from this, and its top edge lies half of it above the
    // centre.
    stage_->paddle_length = 56;
    stage_->stage_number = 1;
    stage_->state = STAGE_STATE_PLAY;
  }
  // The stage was created on the display, so it goes first. The display in turn goes before sdl_,
  // which is destroyed only after this function.
  void TearDown() override {
    stage_.reset();
    display_destroy(display_);
  }

  Sprite& slot(int i) { return *sprite_at(display_, i); }

  // Visibility is left out on purpose: hidden slots are checked with this too, to show that they
  // keep their last place.
  void expect_placed(int i, const Placed& p) {
    const Sprite& s = slot(i);
    EXPECT_EQ(s.x, p.x) << "slot " << i;
    EXPECT_EQ(s.y, p.y) << "slot " << i;
    EXPECT_EQ(s.w, p.w) << "slot " << i;
    EXPECT_EQ(s.h, p.h) << "slot " << i;
    EXPECT_EQ(s.src_x, p.src_x) << "slot " << i;
    EXPECT_EQ(s.src_y, p.src_y) << "slot " << i;
  }

  // Members are destroyed in reverse order, so SDL is shut down before the scratch folder goes.
  TempWorkDir dir_;
  SdlSession sdl_;
  Display* display_ = nullptr;
  StagePtr stage_;
};

}  // namespace

TEST_F(StageScreen, FixedPiecesTakeTheirSlotsImagesAndRectangles) {
  struct Case {
    int slot, image_slot;
    Placed at;
  };
  // Each row gives the slot, the image slot and the placement. Slot 0 is the only one taken from
  // image 1, the others come from image 0.
  constexpr Case cases[] = {
      {0, 1, {0, 8, 472, 256, 40, 0}},     {900, 0, {0, 0, 472, 8, 32, 496}},
      {901, 0, {0, 264, 472, 8, 32, 504}}, {902, 0, {472, 0, 8, 272, 504, 240}},
      {910, 0, {456, 12, 16, 64, 448, 256}}, {920, 0, {2, 12, 16, 48, 432, 256}},
      {935, 0, {280, 76, 32, 80, 368, 256}}, {896, 0, {0, 108, 24, 56, 472, 32}},
  };
  stage_draw_play(stage_.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const Sprite& s = slot(c.slot);
    EXPECT_EQ(s.visible, 1);
    EXPECT_EQ(s.alpha, 255);
    EXPECT_EQ(s.image_slot, c.image_slot);
    // Compares pointers: the sprite has to refer to the bank's own surface.
    EXPECT_EQ(s.image, image_at(display_, c.image_slot));
    EXPECT_EQ(s.angle, 0.0f);
    EXPECT_EQ(s.scale_x, 1.0f);
    EXPECT_EQ(s.scale_y, 1.0f);
    expect_placed(c.slot, c.at);
  }
}

TEST_F(StageScreen, PaddlePictureFollowsMotionAndAlternatesEveryTenTicks) {
  struct Case {
    std::int32_t motion, ticks, src_x;
  };
  // The picture depends on ticks / 10: even gives the first one, odd the second. With motion 1,
  // tick 9 gives 0 and 448, tick 10 gives 1 and 424, tick 20 gives 2 and 448 again.
  constexpr Case cases[] = {
      {0, 5, 472},   {0, 15, 472},  {1, 1, 448},  {1, 9, 448},  {1, 10, 424},
      {1, 19, 424},  {1, 20, 448},  {2, 1, 400},  {2, 10, 376}, {2, 25, 400},
      {7, 10, 123},  // an unknown motion leaves the picture as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.motion << " " << c.ticks);
    // No known motion uses 123, so finding it afterwards means the picture was not touched.
    slot(896).src_x = 123;
    stage_->paddle_motion = c.motion;
    stage_->state_ticks = c.ticks;
    draw_paddle(stage_.get());
    EXPECT_EQ(slot(896).src_x, c.src_x);
    EXPECT_EQ(slot(896).visible, 1);
  }
  // 28672 / 1024 is 28; less half the length, 28, plus the field's shift of 8 gives a top edge of
  // 8.
  stage_->paddle_y = 28672;
  draw_paddle(stage_.get());
  EXPECT_EQ(slot(896).y, 8);
}

TEST_F(StageScreen, BallsShowTheirLookAtFlooredPositions) {
  struct Case {
    const char* name;
    std::int32_t x, y, angle, kind;
    Placed at;
    float rotation;
  };
  // Balls are centred on x and on y + 8. At 100, 50 a large one of 32 starts at 84, 42 and a
  // normal one of 12 at 94, 52. Kinds 10 to 12 are large and turn by 360 minus the angle, so 330
  // gives 30; normal ones never turn. In the last row -1 floors to -1 and -1025 to -2, giving -7
  // and 0, where truncation would give -6 and 1.
  constexpr Case cases[] = {
      {"large, turned", 100 * 1024, 50 * 1024, 330, 11, {84, 42, 32, 32, 448, 128}, 30.0f},
      {"normal after large", 100 * 1024, 50 * 1024, 330, 1, {94, 52, 12, 12, 452, 96}, 0.0f},
      {"large at angle 0", 100 * 1024, 50 * 1024, 0, 10, {84, 42, 32, 32, 480, 128}, 360.0f},
      {"large at angle 360", 100 * 1024, 50 * 1024, 360, 12, {84, 42, 32, 32, 416, 128}, 0.0f},
      {"normal kind 0", 30720, 131072, 330, 0, {24, 130, 12, 12, 468, 96}, 0.0f},
      {"just left of zero floors", -1, -1025, 180, 2, {-7, 0, 12, 12, 436, 96}, 0.0f},
  };
  Ball& ball = stage_->balls[3];
  ball.active = 1;
  // Stays 6 for the large kinds as well, so their 32 pixels cannot come from the half sizes.
  ball.half_width = 6;
  ball.half_height = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ball.x = c.x;
    ball.y = c.y;
    ball.angle = c.angle;
    ball.kind = c.kind;
    draw_balls(stage_.get());
    EXPECT_EQ(slot(883).visible, 1);
    EXPECT_EQ(slot(883).angle, c.rotation);
    expect_placed(883, c.at);
  }
  // A free entry only hides its slot.
  ball.active = 0;
  draw_balls(stage_.get());
  EXPECT_EQ(slot(883).visible, 0);
  // The place left by the last case is still there, since only visible was cleared.
  EXPECT_EQ(slot(883).x, -7);
  for (int k = 0; k < MAX_BALLS; ++k) EXPECT_EQ(slot(880 + k).visible, 0);
}

// Block 0 is centred at 408, 16 and drawn 16 wide and 32 high, so with the shift of 8 it starts at
// 400, 8. Its shadow lies 3 pixels further left and 3 further down, at 397, 11.
TEST_F(StageScreen, BlocksAndShadowsFollowTheBlockTable) {
  stage_->block_count = 2;
  stage_->blocks[0] = Block{1, 32, 16, 408, 16, 3, 10};
  stage_->blocks[1] = Block{0, 32, 16, 40, 240, 9, 10};
  stage_->blocks[2] = Block{1, 32, 16, 200, 100, 1, 10};  // beyond block_count
  draw_blocks(stage_.get());
  EXPECT_EQ(slot(300).visible, 1);
  EXPECT_EQ(slot(100).visible, 1);
  expect_placed(300, {400, 8, 16, 32, 464, 0});
  expect_placed(100, {397, 11, 16, 32, 240, 0});
  EXPECT_EQ(slot(301).visible, 0);
  EXPECT_EQ(slot(101).visible, 0);
  EXPECT_EQ(slot(302).visible, 0);
  EXPECT_EQ(slot(102).visible, 0);

  // A broken block disappears; an empty layout writes nothing.
  stage_->blocks[0].active = 0;
  draw_blocks(stage_.get());
  EXPECT_EQ(slot(300).visible, 0);
  EXPECT_EQ(slot(100).visible, 0);
  // Made visible by hand: it can only stay so if drawing with a block_count of 0 leaves the slot
  // alone.
  slot(300).visible = 1;
  stage_->block_count = 0;
  draw_blocks(stage_.get());
  EXPECT_EQ(slot(300).visible, 1);
}

TEST_F(StageScreen, ScoreItemsAreCentredWithoutTheFieldShift) {
  struct Case {
    std::int32_t x, y;
    Placed at;
  };
  // Items are 16 by 16 and get no shift of 8: y 50 becomes 42, where a ball's centre would first
  // move to 58. 2047 floors to 1 and gives -7.
  constexpr Case cases[] = {
      {100 * 1024, 50 * 1024, {92, 42, 16, 16, 496, 112}},
      {-1, -1025, {-9, -10, 16, 16, 496, 112}},  // floor, not truncation
      {1023, 2047, {-8, -7, 16, 16, 496, 112}},
  };
  ScoreItem& item = stage_->items[127];
  item.active = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    item.x = c.x;
    item.y = c.y;
    draw_items(stage_.get());
    EXPECT_EQ(slot(727).visible, 1);
    expect_placed(727, c.at);
  }
  item.active = 0;
  draw_items(stage_.get());
  EXPECT_EQ(slot(727).visible, 0);
}

TEST_F(StageScreen, ScorePanelShowsEightDigitsAndUpToTenStockIcons) {
  struct Case {
    std::int32_t score;
    int digits[8];
  };
  // Shorter scores are padded with zeros. One above 99999999 shows eight nines, not its last eight
  // digits, and a negative one shows zeros.
  constexpr Case cases[] = {
      {1234, {0, 0, 0, 0, 1, 2, 3, 4}},
      {123456789, {9, 9, 9, 9, 9, 9, 9, 9}},
      {99999999, {9, 9, 9, 9, 9, 9, 9, 9}},
      {-5, {0, 0, 0, 0, 0, 0, 0, 0}},  // never picks a rectangle above the digit cells
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    stage_->score = c.score;
    draw_score_panel(stage_.get());
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(slot(911 + k).visible, 1);
      // The digits run down the screen in steps of 14, the highest place first. Their pictures lie
      // 16 apart in the sheet, so a 9 is taken from 256 + 144 = 400.
      expect_placed(911 + k, {456, 72 + 14 * k, 16, 14, 464, 256 + 16 * c.digits[k]});
    }
  }
  // A stock of 12 lights the same ten icons as 10. The places are checked for hidden icons too, as
  // they are set either way.
  for (std::int32_t stock : {0, 3, 10, 12}) {
    SCOPED_TRACE(stock);
    stage_->balls_in_stock = stock;
    draw_score_panel(stage_.get());
    for (int k = 0; k < 10; ++k) {
      EXPECT_EQ(slot(921 + k).visible, k < stock ? 1 : 0) << "icon " << k;
      expect_placed(921 + k, {2, 60 + 11 * k, 10, 10, 486, 96});
    }
  }
}

TEST_F(StageScreen, StageNumberCells) {
  struct Case {
    std::int32_t n, src_x, src_y;
  };
  // The sheet holds five numbers to a column: 1 to 5 at x 336, 6 to 10 at x 304, each 32 below the
  // one before. So 10 is the fifth in the second column, at 256 + 4 * 32 = 384.
  constexpr Case cases[] = {{1, 336, 256}, {5, 336, 384}, {6, 304, 256}, {7, 304, 288}, {10, 304, 384}};
  for (const Case& c : cases) {
    stage_->stage_number = c.n;
    draw_stage_banner(stage_.get());
    expect_placed(936, {280, 164, 32, 32, c.src_x, c.src_y});
  }
}

// Tick 90 is the last one that shows a timed banner and 91 the first that hides it, so both sides
// of the limit are tried. The three banners share slot 935, and each one sets its own rectangle
// there.
TEST_F(StageScreen, BannersShowForTheirTicks) {
  // Stage banner: playing ticks 1..90; afterwards only visible is cleared.
  stage_->state_ticks = 90;
  draw_stage_banner(stage_.get());
  EXPECT_EQ(slot(935).visible, 1);
  EXPECT_EQ(slot(936).visible, 1);
  stage_->state_ticks = 91;
  stage_draw_play(stage_.get());
  EXPECT_EQ(slot(935).visible, 0);
  EXPECT_EQ(slot(936).visible, 0);
  expect_placed(935, {280, 76, 32, 80, 368, 256});

  // Clear banner: clear ticks 1..90; the stage number is not touched.
  slot(936).visible = 1;
  stage_->state_ticks = 90;
  stage_draw_clear(stage_.get());
  EXPECT_EQ(slot(935).visible, 1);
  expect_placed(935, {280, 35, 32, 202, 400, 256});
  EXPECT_EQ(slot(936).visible, 1);
  stage_->state_ticks = 91;
  draw_clear_banner(stage_.get());
  EXPECT_EQ(slot(935).visible, 0);
  expect_placed(935, {280, 35, 32, 202, 400, 256});

  // Game over banner: always.
  stage_->state_ticks = 5000;
  stage_draw_game_over(stage_.get());
  EXPECT_EQ(slot(935).visible, 1);
  expect_placed(935, {280, 48, 32, 170, 176, 256});
}

// Only the play screen redraws the blocks. A block that goes inactive after the last play drawing
// therefore stays visible through both later screens.
TEST_F(StageScreen, ClearAndGameOverScreensLeaveTheBlocksAsTheyWere) {
  stage_->block_count = 1;
  stage_->blocks[0] = Block{1, 32, 16, 408, 16, 3, 10};
  stage_draw_play(stage_.get());
  stage_->blocks[0].active = 0;
  stage_draw_clear(stage_.get());
  stage_draw_game_over(stage_.get());
  EXPECT_EQ(slot(300).visible, 1);
  EXPECT_EQ(slot(100).visible, 1);
}

// All slots are switched on first, otherwise the check that setup hides them would prove nothing.
// The layout "11" has two blocks, so slots 300 and 301 appear and 302 does not.
TEST_F(StageScreen, SetupHidesEverySlotAndTheStartTickDrawsNothing) {
  write_file("data/b.dat", "11\n");
  for (int i = 0; i < MAX_SPRITES; ++i) slot(i).visible = 1;
  stage_setup(stage_.get(), "data/b.dat", "data/picture.bmp", 2048, 4096, 2);
  for (int i = 0; i < MAX_SPRITES; ++i) ASSERT_EQ(slot(i).visible, 0) << "slot " << i;
  EXPECT_NE(image_at(display_, IMAGE_PICTURE), nullptr);

  // The first tick after setup only handles the start state, so the slots are still hidden; the
  // next one is the first to draw.
  EXPECT_EQ(stage_tick(stage_.get()), STAGE_RESULT_NONE);
  for (int i = 0; i < MAX_SPRITES; ++i) ASSERT_EQ(slot(i).visible, 0) << "slot " << i;

  stage_tick(stage_.get());
  EXPECT_EQ(slot(935).visible, 1);
  EXPECT_EQ(slot(300).visible, 1);
  EXPECT_EQ(slot(301).visible, 1);
  EXPECT_EQ(slot(302).visible, 0);
}
