// The title marks the ranking's places that keep a run, beside their scores, over the
// picture and never in the frame: only on the title of the flow on show, never under the
// demo or in a replay, and where the title draws nothing of its own, in every view.
#include "app/run_marks.h"
#include "app/title_demo.h"
#include "flow/gameflow.h"
#include "flow/kept_runs.h"
#include "input/input.h"
#include "render/display.h"
#include "render/view.h"
#include "render_helpers.h"
#include "sim_run_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class RunMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string game = shipped_game_dir();
    if (game.empty()) GTEST_SKIP() << "no game content";
    ASSERT_TRUE(sdl_.ok());
    copy_shipped_game(game, dir_.path());
    input_open();
  }
  void TearDown() override {
    gameflow_destroy(flow_);
    display_destroy(display_);
    input_close();
  }

  // A flow on its title in a window of view, and the run switch that shows it.
  void open(const View& view) {
    gameflow_destroy(flow_);
    display_destroy(display_);
    display_ = display_create_with_view(480, 272, 32, view);
    ASSERT_NE(display_, nullptr);
    flow_ = gameflow_create(display_);
    ASSERT_NE(flow_, nullptr);
    run_ = RunSwitch{};
    run_.flow = flow_;
    run_.demo = &demo_;
    for (int tick = 1; tick <= 3; ++tick) {
      input_poll();
      gameflow_tick(flow_, tick);
    }
    ASSERT_EQ(flow_->state, FLOW_TITLE);
  }

  // Keeps a run for place (1..5) of the title's ranking.
  void keep(int place) {
    const int score = flow_->hiscores[static_cast<std::size_t>(place - 1)];
    std::string error;
    ASSERT_TRUE(kept_run_write(gameflow_ranking_path(flow_),
                               "20 0\n# end tick 20 score " + std::to_string(score) + "\n", score, &error))
        << error;
  }

  SdlSession sdl_;
  TempWorkDir dir_;
  Display* display_ = nullptr;
  GameFlow* flow_ = nullptr;
  TitleDemo demo_ = title_demo_start(0);
  RunSwitch run_{};
  RunMarks marks_{};
};

TEST_F(RunMarksTest, OnlyTheTitleOnShowMarksThePlacesThatKeepARun) {
  open(view_default());
  EXPECT_EQ(run_marks_update(&marks_, &run_), 0u) << "no run kept, nothing marked";
  keep(2);
  keep(4);
  flow_->state = FLOW_LOAD_TITLE;  // a run ended: the title comes again and the folder is read
  EXPECT_EQ(run_marks_update(&marks_, &run_), 0u) << "the title is not up yet";
  flow_->state = FLOW_TITLE;
  EXPECT_EQ(run_marks_update(&marks_, &run_), 0b01010u) << "places 2 and 4";
  flow_->state = FLOW_TITLE_LEAVE;
  EXPECT_EQ(run_marks_update(&marks_, &run_), 0b01010u) << "the start delay is still the title";
  flow_->state = FLOW_STAGE_PLAY;
  EXPECT_EQ(run_marks_update(&marks_, &run_), 0u) << "play shows no ranking";
  flow_->state = FLOW_TITLE;
  demo_.playing = 1;
  EXPECT_EQ(run_marks_update(&marks_, &run_), 0u) << "the demo plays where the title was";
  demo_.playing = 0;
  ReplayRun replay{};
  run_.replay = &replay;
  EXPECT_EQ(run_marks_update(&marks_, &run_), 0u) << "a replay's title is the replay's";
  run_.replay = nullptr;
  // Another game (or tab) saved the ranking: its places are looked at again.
  std::filesystem::remove_all(kept_runs_folder(gameflow_ranking_path(flow_)));
  flow_->hiscores[4] += 1;
  EXPECT_EQ(run_marks_update(&marks_, &run_), 0u);
}

// Each mark lies beside its place's eight digits, past their end, over nothing the title
// draws; the window differs from the bare picture in the marked places' boxes alone.
TEST_F(RunMarksTest, AMarkLiesBesideItsPlacesScoreInEveryViewAndOnlyThere) {
  const View views[] = {view_default(), view_windowed(VIEW_LANDSCAPE, 2), view_windowed(VIEW_UPRIGHT, 1),
                        view_windowed(VIEW_UPRIGHT, 3)};
  for (const View& view : views) {
    SCOPED_TRACE("turn " + std::to_string(view.turn) + " scale " + std::to_string(view.scale));
    open(view);
    for (const bool page : {false, true}) {
      // The page turns a landscape window upright itself; the marks lie as on the desktop.
      display_set_read_upright(display_, page ? 1 : 0);
      display_set_run_marks(display_, 0);
      display_present(display_);
      const std::vector<Uint32> bare = pixels_of(display_->window);
      display_set_run_marks(display_, 0b10101u);  // places 1, 3 and 5
      display_present(display_);
      SDL_Surface* window = display_->window;
      const int s = view.scale;
      std::vector<SDL_Rect> boxes;
      for (int place = 1; place <= 5; place += 2) {
        // Frame pixels: 11 along the place's row (x 240 - 24 (place - 1), 16 wide), 9 past
        // its last digit (y 96 + 8 x 14 = 208), 4 pixels on.
        const int fx = 242 - 24 * (place - 1), fy = 212;
        const ViewPoint a = view_frame_to_window(view, ViewPoint{fx, fy});
        const ViewPoint b = view_frame_to_window(view, ViewPoint{fx + 10, fy + 8});
        const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        boxes.push_back(SDL_Rect{static_cast<Sint16>(x0), static_cast<Sint16>(y0),
                                 static_cast<Uint16>(std::max(a.x, b.x) - x0 + s),
                                 static_cast<Uint16>(std::max(a.y, b.y) - y0 + s)});
        // Nothing the title draws lies there but its full picture.
        for (int slot = 1; slot < MAX_SPRITES; ++slot) {
          const Sprite* sp = sprite_at(display_, slot);
          if (sp->visible != 1 || sp->image == nullptr) continue;
          EXPECT_FALSE(sp->x < fx + 11 && fx < sp->x + sp->w && sp->y < fy + 9 && fy < sp->y + sp->h)
              << "place " << place << " hides sprite " << slot;
        }
      }
      const Uint32 black = SDL_MapRGB(window->format, 0, 0, 0);
      const Uint32 white = SDL_MapRGB(window->format, 255, 255, 255);
      int inked = 0;
      for (int y = 0; y < window->h; ++y) {
        for (int x = 0; x < window->w; ++x) {
          const Uint32 p = get_pixel(window, x, y);
          bool in = false;
          for (const SDL_Rect& r : boxes) in = in || (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h);
          const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(window->w) +
                                 static_cast<std::size_t>(x);
          if (!in) {
            ASSERT_EQ(p, bare[at]) << "window pixel (" << x << ", " << y << ") outside the marks";
            continue;
          }
          ASSERT_TRUE(p == black || p == white) << "window pixel (" << x << ", " << y << ")";
          inked += p == white ? 1 : 0;
        }
      }
      // The play mark is 16 font pixels: 1 + 2 + 3 + 4 + 3 + 2 + 1.
      EXPECT_EQ(inked, 3 * 16 * s * s);
    }
  }
}

}  // namespace
