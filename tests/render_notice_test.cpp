// The volume notice: drawn over the shown picture in the output step, readable in every
// view, kept whole while the frame changes under it, and gone after its time with the
// picture exactly as it would have been without it. No sprite slot is touched.
#include "render/display.h"

#include <gtest/gtest.h>

#include <vector>

#include "render_helpers.h"
#include "test_support.h"

namespace {

// A full-frame picture in which neighbouring pixels differ, so any pixel out of place shows.
SDL_Surface* make_pattern() {
  SDL_Surface* s = make_opaque(FRAME_WIDTH, FRAME_HEIGHT, 0, 0, 0);
  auto* pixels = static_cast<Uint32*>(s->pixels);
  for (int y = 0; y < FRAME_HEIGHT; ++y) {
    for (int x = 0; x < FRAME_WIDTH; ++x) {
      pixels[y * (s->pitch / 4) + x] = SDL_MapRGB(s->format, static_cast<Uint8>(x * 7), static_cast<Uint8>(y * 5), 90);
    }
  }
  return s;
}

bool inside(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

class NoticeTest : public ::testing::TestWithParam<View> {
 protected:
  void SetUp() override { ASSERT_TRUE(sdl_.ok()); }
  SdlSession sdl_;
};

TEST_P(NoticeTest, ShownOverThePictureThenGoneWithoutATrace) {
  const View view = GetParam();
  Display* display = display_create_with_view(480, 272, 32, view);
  ASSERT_NE(display, nullptr);
  SDL_Surface* sheet = make_pattern();
  Sprite* s = sprite_put(display, 0, -1, SpriteRect{0, 0, 480, 272, 0, 0});
  s->image = sheet;
  display_present(display);
  display_request_repaint(display);
  display_present(display);
  const std::vector<Uint32> before = pixels_of(display->window);
  const Sprite sprite_before = *s;

  display_set_notice(display, "MUSIC 70");
  display_present(display);
  SDL_Surface* window = display->window;
  const SDL_Rect box = view_notice_rect(display->view, "MUSIC 70", display->view.turn);
  const Uint32 white = SDL_MapRGB(window->format, 255, 255, 255);
  const Uint32 black = SDL_MapRGB(window->format, 0, 0, 0);
  auto count_ink = [&](int* whites, int* blacks, int* outside_changed, const std::vector<Uint32>& ref) {
    *whites = *blacks = *outside_changed = 0;
    for (int y = 0; y < window->h; ++y) {
      for (int x = 0; x < window->w; ++x) {
        const Uint32 p = get_pixel(window, x, y);
        if (inside(box, x, y)) {
          *whites += p == white;
          *blacks += p == black;
        } else {
          *outside_changed += p != ref[static_cast<std::size_t>(y * window->w + x)];
        }
      }
    }
  };
  int whites = 0, blacks = 0, changed = 0;
  count_ink(&whites, &blacks, &changed, before);
  // The words are a few hundred font pixels, each 2 by 2 window pixels per scale step.
  const int unit = 2 * view.scale;
  EXPECT_GT(whites, 60 * unit * unit);
  EXPECT_GT(blacks, 60 * unit * unit);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(whites + blacks, box.w * box.h);  // the box is all the notice's own
  const int whites_first = whites;
  EXPECT_EQ(std::memcmp(s, &sprite_before, sizeof sprite_before), 0);

  // The frame changing under the notice leaves the notice whole on top.
  display_request_repaint(display);
  display_present(display);
  count_ink(&whites, &blacks, &changed, before);
  EXPECT_EQ(whites, whites_first);
  EXPECT_EQ(changed, 0);

  for (int frame = 1; frame < DISPLAY_NOTICE_FRAMES - 2; ++frame) display_present(display);
  count_ink(&whites, &blacks, &changed, before);
  EXPECT_EQ(whites, whites_first) << "still shown one frame before its end";
  display_present(display);
  display_present(display);
  EXPECT_EQ(pixels_of(display->window), before) << "the picture comes back exactly";
  EXPECT_EQ(display->notice[0], '\0');
  display_destroy(display);
  SDL_FreeSurface(sheet);
}

INSTANTIATE_TEST_SUITE_P(Views, NoticeTest,
                         ::testing::Values(view_default(), view_windowed(VIEW_UPRIGHT, 1),
                                           view_windowed(VIEW_UPRIGHT, 2), view_windowed(VIEW_LANDSCAPE, 2)));

TEST(Notice, PausedPictureShowsItAndTheWaitCountsItDown) {
  SdlSession sdl;
  ASSERT_TRUE(sdl.ok());
  Display* display = display_create_with_view(480, 272, 32, view_windowed(VIEW_UPRIGHT, 1));
  ASSERT_NE(display, nullptr);
  display_set_notice(display, "MUTE");
  display_present_paused(display);
  const SDL_Rect box = view_notice_rect(display->view, "MUTE", display->view.turn);
  int whites = 0;
  for (int y = box.y; y < box.y + box.h; ++y) {
    for (int x = box.x; x < box.x + box.w; ++x) {
      whites += get_pixel(display->window, x, y) == SDL_MapRGB(display->window->format, 255, 255, 255);
    }
  }
  EXPECT_GT(whites, 40 * 4);
  int ended = 0;
  for (int frame = 0; frame < DISPLAY_NOTICE_FRAMES; ++frame) ended += display_notice_age(display);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(display_notice_age(display), 0);
  display_destroy(display);
}

// The page shows the landscape window turned upright with CSS. Its notice, turned with
// the window, is the desktop upright view's picture pixel for pixel.
TEST(Notice, ReadUprightOnALandscapeWindowAsTheUprightViewShowsIt) {
  SdlSession sdl;
  ASSERT_TRUE(sdl.ok());
  SDL_Surface* sheet = make_pattern();
  auto shown_upright = [&](const View& view, int read_upright) {
    Display* display = display_create_with_view(480, 272, 32, view);
    EXPECT_NE(display, nullptr);
    std::vector<Uint32> upright;
    if (display == nullptr) return upright;
    display_set_read_upright(display, read_upright);
    sprite_put(display, 0, -1, SpriteRect{0, 0, 480, 272, 0, 0})->image = sheet;
    display_present(display);
    display_set_notice(display, "MUSIC 90");
    display_present(display);
    upright = pixels_read_upright(display->window, view.turn);
    display_destroy(display);
    return upright;
  };
  const std::vector<Uint32> desktop = shown_upright(view_windowed(VIEW_UPRIGHT, 1), 0);
  const std::vector<Uint32> page = shown_upright(view_default(), 1);
  ASSERT_EQ(desktop.size(), page.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < desktop.size(); ++i) differ += desktop[i] != page[i];
  EXPECT_EQ(differ, 0u);
  // and not merely the same picture without a notice
  EXPECT_NE(page, shown_upright(view_default(), 0));
  SDL_FreeSurface(sheet);
}

}  // namespace
