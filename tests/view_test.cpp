// The desktop view: the turn of coordinates both ways, the scale that fits a desktop,
// and the present, read back pixel by pixel from the window on the dummy driver.
#include "render/view.h"

#include <gtest/gtest.h>

#include "input/input.h"
#include "render_helpers.h"

inline std::ostream& operator<<(std::ostream& os, ViewPoint p) {
  return os << "(" << p.x << ", " << p.y << ")";
}

namespace {

TEST(View, FramePointsLandWhereTheTurnPutsThem) {
  const View fullscreen_upright = view_fullscreen(VIEW_UPRIGHT, 1920, 1080);
  struct Case {
    const char* name;
    View view;
    ViewPoint frame, window;
  };
  const Case cases[] = {
      {"landscape x1, top-left", view_windowed(VIEW_LANDSCAPE, 1), {0, 0}, {0, 0}},
      {"landscape x3, bottom-right", view_windowed(VIEW_LANDSCAPE, 3), {479, 271}, {1437, 813}},
      // Upright: the frame's left edge (the paddle) is the window's bottom, its top edge
      // the window's left.
      {"upright x1, frame top-left is window bottom-left", view_windowed(VIEW_UPRIGHT, 1), {0, 0}, {0, 479}},
      {"upright x1, frame top-right is window top-left", view_windowed(VIEW_UPRIGHT, 1), {479, 0}, {0, 0}},
      {"upright x1, frame bottom-right is window top-right", view_windowed(VIEW_UPRIGHT, 1), {479, 271}, {271, 0}},
      {"upright x2, a middle pixel", view_windowed(VIEW_UPRIGHT, 2), {100, 50}, {100, 758}},
      // 1080 / 480 = 2: a 544x960 picture centred on 1920x1080.
      {"upright fullscreen 1920x1080", fullscreen_upright, {479, 0}, {688, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(view_frame_to_window(c.view, c.frame), c.window);
    // Every pixel of the square leads back to the frame pixel.
    for (int dy = 0; dy < c.view.scale; ++dy) {
      for (int dx = 0; dx < c.view.scale; ++dx) {
        EXPECT_EQ(view_window_to_frame(c.view, {c.window.x + dx, c.window.y + dy}), c.frame);
      }
    }
  }
}

TEST(View, WindowPointsOutsideThePictureMapToNoFramePixel) {
  const View v = view_fullscreen(VIEW_UPRIGHT, 1920, 1080);
  const ViewPoint none{-1, -1};
  EXPECT_EQ(view_window_to_frame(v, {687, 500}), none);   // black band on the left
  EXPECT_EQ(view_window_to_frame(v, {688 + 544, 500}), none);
  EXPECT_EQ(view_window_to_frame(v, {700, 59}), none);
  EXPECT_EQ(view_window_to_frame(v, {700, 60 + 960}), none);
  EXPECT_EQ(view_window_to_frame(view_windowed(VIEW_LANDSCAPE, 1), {-1, 0}), none);
  EXPECT_EQ(view_window_to_frame(view_windowed(VIEW_LANDSCAPE, 2), {960, 0}), none);
}

TEST(View, FitScaleIsTheLargestWholePictureOnTheDesktop) {
  struct Case {
    ViewTurn turn;
    int w, h, scale;
  };
  const Case cases[] = {
      {VIEW_LANDSCAPE, 1920, 1080, 3}, {VIEW_UPRIGHT, 1920, 1080, 2},
      {VIEW_LANDSCAPE, 1280, 1024, 2}, {VIEW_UPRIGHT, 1280, 1024, 2},
      {VIEW_UPRIGHT, 544, 960, 2},     {VIEW_UPRIGHT, 543, 960, 1},
      {VIEW_LANDSCAPE, 3840, 2160, 7}, {VIEW_UPRIGHT, 9999, 9999, 8},
      {VIEW_LANDSCAPE, 400, 200, 1},   {VIEW_LANDSCAPE, 0, 0, 1},
      {VIEW_UPRIGHT, -5, 1000, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view_fit_scale(c.turn, c.w, c.h), c.scale) << c.turn << " " << c.w << "x" << c.h;
  }
}

TEST(View, WindowsAndFullscreen) {
  const View up3 = view_windowed(VIEW_UPRIGHT, 3);
  EXPECT_EQ(up3.window_w, 816);
  EXPECT_EQ(up3.window_h, 1440);
  EXPECT_FALSE(view_is_identity(up3));
  const View design = view_default();
  EXPECT_TRUE(view_is_identity(design));
  EXPECT_EQ(design.window_w, 480);
  EXPECT_EQ(design.window_h, 272);
  EXPECT_EQ(view_windowed(VIEW_LANDSCAPE, 12).scale, 8);  // clamped
  // 1366x768: landscape x2 (960x544) centred, odd leftover floored.
  const View full = view_fullscreen(VIEW_LANDSCAPE, 1366, 768);
  EXPECT_EQ(full.scale, 2);
  EXPECT_EQ(full.window_w, 1366);
  EXPECT_EQ(full.picture_x, 203);
  EXPECT_EQ(full.picture_y, 112);
  EXPECT_FALSE(view_is_identity(view_fullscreen(VIEW_LANDSCAPE, 480, 272)));
}

TEST(View, UprightTurnsTheArrowsAsThePlayerSeesThem) {
  struct Case {
    ViewTurn turn;
    std::uint32_t seen, game;
  };
  const Case cases[] = {
      {VIEW_UPRIGHT, BTN_LEFT, BTN_UP},      {VIEW_UPRIGHT, BTN_RIGHT, BTN_DOWN},
      {VIEW_UPRIGHT, BTN_UP, BTN_RIGHT},     {VIEW_UPRIGHT, BTN_DOWN, BTN_LEFT},
      {VIEW_UPRIGHT, BTN_1 | BTN_8, BTN_1 | BTN_8},
      {VIEW_UPRIGHT, BTN_LEFT | BTN_UP | BTN_3, BTN_UP | BTN_RIGHT | BTN_3},
      {VIEW_LANDSCAPE, BTN_LEFT, BTN_LEFT},  {VIEW_LANDSCAPE, BTN_UP | BTN_2, BTN_UP | BTN_2},
  };
  for (const Case& c : cases) EXPECT_EQ(view_map_button(c.turn, c.seen), c.game) << c.turn << " " << c.seen;
}

// The present on the dummy driver: a frame of distinct pixels, then every window pixel
// compared with the frame pixel the turn says it shows.
class ViewPresentTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sdl_.ok()); }

  static Uint32 frame_value(int x, int y) { return 0xff000000u | static_cast<Uint32>(y << 12 | x); }

  // Shows a frame of distinct pixels, then the same frame with a few pixels changed (only
  // the tiles around them are written the second time), and checks the whole window
  // after each.
  void check_view(const View& view) {
    Display* display = display_create_with_view(480, 272, 32, view);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->screen, display->window);  // an offscreen frame
    ASSERT_EQ(display->window->w, view.window_w);
    ASSERT_EQ(display->window->h, view.window_h);
    for (int y = 0; y < 272; ++y) {
      for (int x = 0; x < 480; ++x) put_pixel(display->screen, x, y, frame_value(x, y));
    }
    display_show(display);
    check_window(display, view, display->screen, "whole frame");
    const int changed[][2] = {{0, 0}, {17, 33}, {18, 33}, {479, 271}, {250, 140}};
    for (const auto& p : changed) put_pixel(display->screen, p[0], p[1], 0xff000000u | 0xabcdefu);
    display_show(display);
    check_window(display, view, display->screen, "changed tiles");
    display_destroy(display);
  }

  // A picture of distinct pixels in the screen's layout, for a sprite to show whole.
  static SDL_Surface* distinct_picture() {
    SDL_Surface* picture = make_opaque(480, 272, 0, 0, 0);
    for (int y = 0; y < 272; ++y) {
      for (int x = 0; x < 480; ++x) put_pixel(picture, x, y, frame_value(x, y));
    }
    return picture;
  }

  // Every window pixel against the pixel of frame the turn says it shows.
  void check_window(Display* display, const View& view, const SDL_Surface* frame, const char* when) {
    SCOPED_TRACE(when);
    SDL_Surface* window = display->window;
    int wrong = 0;
    for (int wy = 0; wy < window->h && wrong < 5; ++wy) {
      for (int wx = 0; wx < window->w && wrong < 5; ++wx) {
        // The turn written out independently of the view's own mapping.
        const int s = view.scale;
        const int fx = view.turn == VIEW_UPRIGHT ? 479 - wy / s : wx / s;
        const int fy = view.turn == VIEW_UPRIGHT ? wx / s : wy / s;
        if (get_pixel(window, wx, wy) != get_pixel(frame, fx, fy)) {
          ADD_FAILURE() << "window (" << wx << ", " << wy << ") does not show frame (" << fx << ", " << fy << ")";
          ++wrong;
        }
      }
    }
  }

  SdlSession sdl_;
};

TEST_F(ViewPresentTest, UprightTimesTwoShowsEveryFramePixelAsATurnedSquare) {
  check_view(view_windowed(VIEW_UPRIGHT, 2));
}

TEST_F(ViewPresentTest, LandscapeTimesThreeShowsEveryFramePixelAsASquare) {
  check_view(view_windowed(VIEW_LANDSCAPE, 3));
}

TEST_F(ViewPresentTest, DesignViewDrawsStraightIntoTheWindow) {
  Display* display = display_create_with_view(480, 272, 32, view_default());
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->screen, display->window);
  EXPECT_EQ(display->window->w, 480);
  EXPECT_EQ(display->window->h, 272);
  display_destroy(display);
}

TEST_F(ViewPresentTest, TurningAtRunTimeMovesTheFrameOffAndBackOntoTheWindow) {
  Display* display = display_create(480, 272, 32);
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display_set_view(display, view_windowed(VIEW_UPRIGHT, 1)), 1);
  EXPECT_NE(display->screen, display->window);
  EXPECT_EQ(display->window->w, 272);
  EXPECT_EQ(display->screen->w, 480);
  ASSERT_EQ(display_set_view(display, view_default()), 1);
  EXPECT_EQ(display->screen, display->window);
  EXPECT_EQ(display->window->w, 480);
  display_destroy(display);
}

// After a new view, or after the dimmed pause picture, the same frame shown again fills
// the whole window anew, though not one sprite changed.
TEST_F(ViewPresentTest, TheSameFrameAfterAViewChangeOrAPauseFillsTheWholeWindow) {
  struct Case {
    const char* name;
    View from;
    View to;
    bool paused;  // shown paused and then resumed in the same view, instead of a new view
  };
  const Case cases[] = {
      {"upright x2 to landscape x3", view_windowed(VIEW_UPRIGHT, 2), view_windowed(VIEW_LANDSCAPE, 3), false},
      {"landscape x2 to upright x2", view_windowed(VIEW_LANDSCAPE, 2), view_windowed(VIEW_UPRIGHT, 2), false},
      {"design view to upright", view_default(), view_windowed(VIEW_UPRIGHT, 1), false},
      {"upright to the design view", view_windowed(VIEW_UPRIGHT, 1), view_default(), false},
      {"upright x1 to x2", view_windowed(VIEW_UPRIGHT, 1), view_windowed(VIEW_UPRIGHT, 2), false},
      {"paused upright x2", view_windowed(VIEW_UPRIGHT, 2), view_windowed(VIEW_UPRIGHT, 2), true},
      {"paused in the design view", view_default(), view_default(), true},
  };
  SDL_Surface* picture = distinct_picture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display* display = display_create_with_view(480, 272, 32, c.from);
    ASSERT_NE(display, nullptr);
    sprite_put(display, 0, -1, SpriteRect{0, 0, 480, 272, 0, 0})->image = picture;
    display_present(display);
    display_present(display);  // the second frame, over the clear value
    check_window(display, c.from, picture, "before");
    if (c.paused) {
      display_present_paused(display);
    } else {
      ASSERT_EQ(display_set_view(display, c.to), 1);
    }
    display_present(display);
    check_window(display, c.to, picture, "after");
    display_destroy(display);
  }
  SDL_FreeSurface(picture);
}

TEST_F(ViewPresentTest, PausedPictureIsTheLastFrameDimmedWithTheWord) {
  Display* display = display_create_with_view(480, 272, 32, view_windowed(VIEW_UPRIGHT, 1));
  ASSERT_NE(display, nullptr);
  SDL_Surface* sheet = make_opaque(480, 272, 200, 100, 50);
  Sprite* s = sprite_at(display, 0);
  sprite_put(display, 0, -1, SpriteRect{0, 0, 480, 272, 0, 0});
  s->image = sheet;
  display_present_paused(display);
  SDL_Surface* window = display->window;
  EXPECT_EQ(get_pixel(window, 5, 5), SDL_MapRGB(window->format, 100, 50, 25));  // halved
  // The word's box sits in the middle of the picture, white ink on black.
  int white = 0, black = 0;
  for (int y = 200; y < 280; ++y) {
    for (int x = 80; x < 192; ++x) {
      white += get_pixel(window, x, y) == SDL_MapRGB(window->format, 255, 255, 255);
      black += get_pixel(window, x, y) == SDL_MapRGB(window->format, 0, 0, 0);
    }
  }
  EXPECT_GT(white, 200);
  EXPECT_GT(black, 200);
  // The frame itself keeps the undimmed picture, as after every present, and the next
  // present draws afresh although no sprite changed.
  EXPECT_EQ(get_pixel(display->screen, 5, 5), SDL_MapRGB(display->screen->format, 200, 100, 50));
  EXPECT_EQ(display_draw_frame(display), 1);
  display_destroy(display);
  SDL_FreeSurface(sheet);
}

}  // namespace
