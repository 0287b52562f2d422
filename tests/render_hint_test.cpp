// The waiting stage's hint: asked for only while a cleared stage waits for a press with
// its banner gone, drawn blinking over the shown picture in every view, and gone with
// the picture exactly as it would have been, the sprite table never touched.
#include "app/press_hint.h"
#include "render/display.h"
#include "stage/stage_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render_helpers.h"
#include "stage_play_support.h"
#include "test_support.h"

namespace {

TEST(PressHint, OnlyAClearedStageWithEveryBallHomeAndItsBannerGoneWaits) {
  struct Case {
    const char* what;
    std::int32_t state, balls_in_play, state_ticks;
    bool waits;
  };
  constexpr Case cases[] = {
      {"cleared, balls home, banner gone", STAGE_STATE_CLEAR, 0, 91, true},
      {"the banner's last tick", STAGE_STATE_CLEAR, 0, 90, false},
      {"a ball still flying home", STAGE_STATE_CLEAR, 1, 400, false},
      {"a game over has its banner", STAGE_STATE_GAME_OVER, 0, 400, false},
      {"play", STAGE_STATE_PLAY, 0, 400, false},
  };
  for (const Case& c : cases) {
    auto stage = make_play_stage();
    stage->state = c.state;
    stage->balls_in_play = c.balls_in_play;
    stage->state_ticks = c.state_ticks;
    EXPECT_EQ(stage_waits_for_press(stage.get()), c.waits) << c.what;
  }
  EXPECT_STREQ(press_hint(nullptr, 0), "");
}

struct HintView {
  View view;
  int read_upright;
};

class HintTest : public ::testing::TestWithParam<HintView> {
 protected:
  void SetUp() override { ASSERT_TRUE(sdl_.ok()); }
  SdlSession sdl_;
};

TEST_P(HintTest, BlinksOverThePictureAndLeavesNoTrace) {
  const HintView p = GetParam();
  Display* display = display_create_with_view(480, 272, 32, p.view);
  ASSERT_NE(display, nullptr);
  display_set_read_upright(display, p.read_upright);
  SDL_Surface* picture = make_opaque(FRAME_WIDTH, FRAME_HEIGHT, 40, 90, 160);
  Sprite* s = sprite_put(display, 0, -1, SpriteRect{0, 0, 480, 272, 0, 0});
  s->image = picture;
  display_present(display);
  display_request_repaint(display);
  display_present(display);
  const std::vector<Uint32> before = pixels_of(display->window);
  const Sprite sprite_before = *s;

  const ViewTurn reading = p.read_upright != 0 ? VIEW_UPRIGHT : p.view.turn;
  const SDL_Rect box = view_hint_rect(display->view, "PRESS SPACE", reading);
  SDL_Surface* window = display->window;
  const Uint32 white = SDL_MapRGB(window->format, 255, 255, 255);
  const Uint32 black = SDL_MapRGB(window->format, 0, 0, 0);
  // The words' box holds only ink and its black, and nothing outside it changed.
  auto shows_hint = [&]() {
    int whites = 0, others = 0, outside = 0;
    for (int y = 0; y < window->h; ++y) {
      for (int x = 0; x < window->w; ++x) {
        const Uint32 px = get_pixel(window, x, y);
        if (x >= box.x && y >= box.y && x < box.x + box.w && y < box.y + box.h) {
          whites += px == white;
          others += px != white && px != black;
        } else {
          outside += px != before[static_cast<std::size_t>(y * window->w + x)];
        }
      }
    }
    return whites > 100 * p.view.scale * p.view.scale && others == 0 && outside == 0;
  };

  display_set_hint(display, "PRESS SPACE");
  display_present(display);
  EXPECT_TRUE(shows_hint()) << "shown at once";
  for (int frame = 2; frame < DISPLAY_HINT_BLINK / 2; ++frame) {
    display_set_hint(display, "PRESS SPACE");  // asked again every frame, as the loop does
    display_present(display);
  }
  EXPECT_TRUE(shows_hint()) << "shown for the first half of the blink";
  display_present(display);
  EXPECT_EQ(pixels_of(window), before) << "hidden for the second half";
  for (int frame = 0; frame < DISPLAY_HINT_BLINK / 2; ++frame) display_present(display);
  EXPECT_TRUE(shows_hint()) << "shown again";
  display_set_hint(display, "");
  display_present(display);
  EXPECT_EQ(pixels_of(window), before) << "gone with the picture exactly as it was";
  EXPECT_EQ(std::memcmp(s, &sprite_before, sizeof sprite_before), 0);
  display_destroy(display);
  SDL_FreeSurface(picture);
}

INSTANTIATE_TEST_SUITE_P(Views, HintTest,
                         ::testing::Values(HintView{view_default(), 0}, HintView{view_default(), 1},
                                           HintView{view_windowed(VIEW_UPRIGHT, 2), 0},
                                           HintView{view_windowed(VIEW_LANDSCAPE, 2), 0}));

}  // namespace
