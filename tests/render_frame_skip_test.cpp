// Frames that would come out the same are neither drawn nor shown; anything the draw
// pass reads makes the next frame drawn. The clear before a frame leaves out what an
// opaque first sprite covers.
#include <functional>
#include <string>
#include <vector>

#include "render/frame_record.h"
#include "render_helpers.h"

namespace {

class FrameSkipTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    red_ = make_opaque(8, 8, 255, 0, 0);
    sheet_ = make_rgba(8, 8, 0, 0, 255, 128);
    show(4, red_, 10, 10, 8, 8);
    show(5, sheet_, 12, 12, 8, 8);
    // The first frame, then the second (always drawn: the first lay over whatever the
    // window held); from then on an unchanged table draws nothing.
    ASSERT_EQ(display_draw_frame(display_), 1);
    ASSERT_EQ(display_draw_frame(display_), 1);
  }
  void TearDown() override {
    DisplayTest::TearDown();
    SDL_FreeSurface(red_);
    SDL_FreeSurface(sheet_);
  }
  SDL_Surface* red_ = nullptr;
  SDL_Surface* sheet_ = nullptr;
};

TEST_F(FrameSkipTest, UnchangedTableDrawsNothingAndTheScreenKeepsTheFrame) {
  const Uint32 shown = at(10, 10);
  const Uint32 blended = at(14, 14);
  const Uint32 cleared = at(100, 100);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(display_draw_frame(display_), 0);
  display_present(display_);  // shows nothing new either
  EXPECT_EQ(at(10, 10), shown);
  EXPECT_EQ(at(14, 14), blended);  // not blended a second time over itself
  EXPECT_EQ(at(100, 100), cleared);
  EXPECT_EQ(cleared, CLEAR_PIXEL);
}

TEST_F(FrameSkipTest, AnythingTheDrawPassReadsMakesTheNextFrameDrawn) {
  struct Case {
    const char* name;
    std::function<void()> change;
    int drawn;
  };
  const Case cases[] = {
      {"nothing", [] {}, 0},
      {"moved", [this] { sprite_at(display_, 4)->x += 1; }, 1},
      {"other source", [this] { sprite_at(display_, 5)->src_y = 1; }, 1},
      {"other source column", [this] { sprite_at(display_, 5)->src_x = 1; }, 1},
      {"newly shown", [this] { show(900, red_, 50, 50, 8, 8); }, 1},
      {"alpha", [this] { sprite_at(display_, 4)->alpha = 200; }, 1},
      {"turned", [this] { sprite_at(display_, 5)->angle = 90.0f; }, 1},
      {"scaled", [this] { sprite_at(display_, 5)->scale_y = 2.0f; }, 1},
      {"other image", [this] { sprite_at(display_, 5)->image = red_; }, 1},
      {"picture's own alpha", [this] { SDL_SetAlpha(red_, SDL_SRCALPHA, 7); }, 1},
      {"repaint asked", [this] { display_request_repaint(display_); }, 1},
      // Not drawn before or after: nothing the screen shows changes.
      {"hidden slot moved", [this] { sprite_at(display_, 600)->x = 77; }, 0},
      {"visible 2", [this] { show(901, red_, 60, 60, 8, 8)->visible = 2; }, 0},
      {"no image", [this] { show(902, nullptr, 60, 60, 8, 8); }, 0},
      {"image slot number", [this] { sprite_at(display_, 4)->image_slot = 9; }, 0},
      {"hidden", [this] { sprite_at(display_, 4)->visible = 0; }, 1},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(display_draw_frame(display_), c.drawn) << c.name;
    EXPECT_EQ(display_draw_frame(display_), 0) << c.name << ", the frame after";
  }
}

// The page copies only the changed rectangle to its canvas: outside it, every pixel of
// the new frame must be the one the old frame had there.
TEST_F(FrameSkipTest, TheChangedRectangleHoldsEveryPixelThatChanged) {
  struct Case {
    const char* name;
    std::function<void()> change;
    SDL_Rect want;
  };
  const SDL_Rect whole{0, 0, static_cast<Uint16>(display_->width), static_cast<Uint16>(display_->height)};
  const Case cases[] = {
      {"nothing", [] {}, {0, 0, 0, 0}},
      {"moved right by 3: where it was and where it is", [this] { sprite_at(display_, 4)->x += 3; }, {10, 10, 11, 8}},
      {"newly shown", [this] { show(900, red_, 50, 40, 8, 8); }, {50, 40, 8, 8}},
      {"hidden again", [this] { sprite_at(display_, 900)->visible = 0; }, {50, 40, 8, 8}},
      {"two apart: both in", [this] { show(901, red_, 100, 100, 4, 4); sprite_at(display_, 5)->alpha = 90; },
       {12, 12, 92, 92}},
      {"past the left edge: clipped", [this] { show(902, red_, -4, 200, 8, 8); }, {0, 200, 4, 8}},
      {"turned: may reach anywhere", [this] { sprite_at(display_, 5)->angle = 45.0f; }, whole},
      {"repaint asked", [this] { display_request_repaint(display_); }, whole},
  };
  const SDL_Surface* screen = display_->screen;
  for (const Case& c : cases) {
    std::vector<Uint32> before;
    for (int y = 0; y < screen->h; ++y) {
      for (int x = 0; x < screen->w; ++x) before.push_back(at(x, y));
    }
    c.change();
    display_draw_frame(display_);
    const SDL_Rect got = display_->frame->changed;
    EXPECT_TRUE(got.x == c.want.x && got.y == c.want.y && got.w == c.want.w && got.h == c.want.h)
        << c.name << ": " << got.x << "," << got.y << " " << got.w << "x" << got.h;
    int outside = 0;
    for (int y = 0; y < screen->h; ++y) {
      for (int x = 0; x < screen->w; ++x) {
        const bool in = x >= got.x && x < got.x + got.w && y >= got.y && y < got.y + got.h;
        if (!in && at(x, y) != before[static_cast<std::size_t>(y * screen->w + x)]) ++outside;
      }
    }
    EXPECT_EQ(outside, 0) << c.name << ": pixels changed outside the rectangle";
  }
}

TEST_F(FrameSkipTest, ReloadingABankSlotRedrawsEvenAtTheSameAddress) {
  TempWorkDir dir;
  SDL_Surface* pic = make_opaque(4, 4, 1, 2, 3);
  ASSERT_EQ(SDL_SaveBMP(pic, "pic.bmp"), 0);
  SDL_FreeSurface(pic);
  display_load_image_converted(display_, 1, "pic.bmp");
  sprite_put(display_, 6, 1, {30, 30, 4, 4, 0, 0});
  EXPECT_EQ(display_draw_frame(display_), 1);
  EXPECT_EQ(display_draw_frame(display_), 0);
  // The sprite record may come out the same, pointer and all; the bank says otherwise.
  display_load_image_converted(display_, 1, "pic.bmp");
  sprite_put(display_, 6, 1, {30, 30, 4, 4, 0, 0});
  EXPECT_EQ(display_draw_frame(display_), 1);
  display_load_image(display_, 7, "missing.png");  // a failed load changes the bank too
  EXPECT_EQ(display_draw_frame(display_), 1);
  EXPECT_EQ(display_draw_frame(display_), 0);
}

// Where the first sprite drawn fills the screen with its own pixels whatever lay there.
TEST_F(DisplayTest, OpaqueCoverIsTheFirstDrawnSpriteWhenItsBlitOverwrites) {
  SDL_Surface* picture = make_opaque(512, 272, 9, 9, 9);
  SDL_Surface* keyed = make_opaque(512, 272, 9, 9, 9);
  SDL_SetColorKey(keyed, SDL_SRCCOLORKEY, 0);
  SDL_Surface* sheet = make_rgba(512, 272, 9, 9, 9, 255);
  struct Case {
    const char* name;
    SDL_Surface* image;
    SpriteRect r;
    Uint8 alpha;
    float angle;
    float scale_y;
    bool covers;
    SDL_Rect cover;
  };
  const Case cases[] = {
      {"title", picture, {0, 0, 480, 272, 32, 0}, 255, 0.0f, 1.0f, true, {0, 0, 480, 272}},
      {"stage field", picture, {0, 8, 472, 256, 40, 0}, 255, 0.0f, 1.0f, true, {0, 8, 472, 256}},
      {"off the top left", picture, {-10, -20, 100, 100, 0, 0}, 255, 0.0f, 1.0f, true, {0, 0, 90, 80}},
      {"past the picture", picture, {400, 0, 200, 50, 450, 0}, 255, 0.0f, 1.0f, true, {400, 0, 62, 50}},
      {"source left of it", picture, {100, 0, 50, 50, -20, 0}, 255, 0.0f, 1.0f, true, {120, 0, 30, 50}},
      {"off the screen", picture, {500, 0, 10, 10, 0, 0}, 255, 0.0f, 1.0f, false, {}},
      {"alpha 128", picture, {0, 0, 480, 272, 0, 0}, 128, 0.0f, 1.0f, false, {}},
      {"turned", picture, {0, 0, 480, 272, 0, 0}, 255, 90.0f, 1.0f, false, {}},
      {"squashed", picture, {0, 0, 480, 272, 0, 0}, 255, 0.0f, 0.5f, false, {}},
      {"colour key", keyed, {0, 0, 480, 272, 0, 0}, 255, 0.0f, 1.0f, false, {}},
      {"alpha channel", sheet, {0, 0, 480, 272, 0, 0}, 255, 0.0f, 1.0f, false, {}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < MAX_SPRITES; ++i) sprite_at(display_, i)->visible = 0;
    show(2, picture, 0, 0, 8, 8)->visible = 0;  // hidden slots before it do not count
    Sprite* s = show(3, c.image, c.r.x, c.r.y, c.r.w, c.r.h, c.alpha);
    s->src_x = c.r.src_x;
    s->src_y = c.r.src_y;
    s->angle = c.angle;
    s->scale_y = c.scale_y;
    show(4, picture, 0, 0, 480, 272);  // only the first drawn one counts
    SDL_Rect cover{};
    EXPECT_EQ(frame_opaque_cover(*display_, &cover), c.covers) << c.name;
    if (!c.covers) continue;
    EXPECT_EQ(cover.x, c.cover.x) << c.name;
    EXPECT_EQ(cover.y, c.cover.y) << c.name;
    EXPECT_EQ(cover.w, c.cover.w) << c.name;
    EXPECT_EQ(cover.h, c.cover.h) << c.name;
  }
  SDL_FreeSurface(picture);
  SDL_FreeSurface(keyed);
  SDL_FreeSurface(sheet);
}

TEST_F(DisplayTest, ClearLeavesOutTheCoverAndReachesEverythingElse) {
  SDL_Surface* picture = make_opaque(472, 256, 0, 90, 0);
  show(0, picture, 0, 8, 472, 256);
  display_present(display_);   // the first frame: no clear before it
  fill_screen(200, 200, 200);  // stands for the last frame's pixels everywhere
  display_draw_sprites(display_);
  for (int y = 0; y < 272; ++y) {
    for (int x = 0; x < 480; ++x) {
      const bool covered = x < 472 && y >= 8 && y < 264;
      ASSERT_EQ(at(x, y), covered ? screen_rgb(0, 90, 0) : CLEAR_PIXEL) << x << "," << y;
    }
  }
  SDL_FreeSurface(picture);
}

}  // namespace
