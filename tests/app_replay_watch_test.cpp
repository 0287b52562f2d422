// Watching a replay: every speed runs every tick and reaches the simulator's frame of the
// same tick, a paused replay steps one tick at a time, a restart plays the run again from
// its first tick, and the REPLAY marker lies over the window's picture, never in the frame.
#include "app/frame_loop.h"
#include "app/replay_control.h"
#include "app/replay_run.h"
#include "input/input.h"
#include "render/display.h"
#include "render/view.h"
#include "render_helpers.h"
#include "sim_run_support.h"
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using OwnedSurface = std::unique_ptr<SDL_Surface, FreeSurface>;

const std::string SCRIPT = std::string(ZELQ_SOURCE_DIR) + "/tests/sim_hashes/input.txt";
// Ticks the simulator saves a picture of: title, start delay, stage, late in the stage;
// each a whole number of x8 frames, one more for the step, and one with score items in
// flight (the first block breaks at tick 342).
constexpr std::array<int, 6> SHOT_TICKS = {64, 200, 201, 328, 360, 512};

// The loop's hooks on a clock that never moves: no frame falls behind, so each frame
// runs exactly speed ticks.
std::uint32_t still_now(void*) { return 0; }
void no_sleep(void*, std::uint32_t) {}
void poll(void*) { input_poll(); }
int tick(void* ctx, std::int32_t t) {
  replay_run_tick(static_cast<ReplayRun*>(ctx), t, 0);
  return 1;
}
int over(void* ctx) { return static_cast<ReplayRun*>(ctx)->over; }
void present(void* ctx) { display_present(static_cast<ReplayRun*>(ctx)->display); }

class ReplayWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string game = shipped_game_dir();
    if (game.empty()) GTEST_SKIP() << "no game content";
    ASSERT_TRUE(sdl_.ok());
    copy_shipped_game(game, dir_.path());
    ASSERT_TRUE(input_script_load(SCRIPT, &script_, &error_)) << error_;
    std::vector<std::string> args = {"--data", dir_.path().string(), "--input", SCRIPT};
    for (int t : SHOT_TICKS) {
      args.push_back("--shot");
      args.push_back(std::to_string(t) + ":" + shot_path(t));
    }
    const SimResult sim = run_sim(args);
    ASSERT_EQ(sim.status, 0) << sim.err;
    input_open();
    // The marker goes into the window only: the upright view at scale 2 keeps the frame
    // apart from the window, as most players see it.
    display_ = display_create_with_view(480, 272, 32, view_windowed(VIEW_UPRIGHT, 2));
    ASSERT_NE(display_, nullptr);
    ASSERT_NE(display_->screen, display_->window);
    ASSERT_EQ(replay_run_start(&run_, display_, &script_, nullptr, 0), 1);
    loop_ = frame_loop_start(0);
    hooks_ = FrameHooks{&run_, still_now, no_sleep, poll, tick, over, present};
  }
  void TearDown() override {
    replay_run_end(&run_);
    display_destroy(display_);
    input_close();
  }

  std::string shot_path(int t) const { return (dir_.path() / ("shot" + std::to_string(t) + ".bmp")).string(); }

  // Returns replay_run_act's answer: 1 when a paused picture must be drawn again.
  int ask(std::uint32_t requests, int paused = 0) {
    control_ = replay_control_apply(control_, requests, paused);
    return replay_run_act(&run_, &control_, &loop_, 0);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(frame_loop_step(&loop_, hooks_), 1) << "frame " << i;
  }

  // The frame the display holds now against the simulator's picture of tick t.
  ::testing::AssertionResult frame_is_shot(int t) {
    OwnedSurface saved(SDL_LoadBMP(shot_path(t).c_str()));
    if (saved == nullptr) return ::testing::AssertionFailure() << "cannot read the shot of tick " << t;
    SDL_Surface* frame = display_->screen;
    OwnedSurface same(SDL_ConvertSurface(saved.get(), frame->format, SDL_SWSURFACE));
    const Uint32 rgb = frame->format->Rmask | frame->format->Gmask | frame->format->Bmask;
    for (int y = 0; y < 272; ++y) {
      for (int x = 0; x < 480; ++x) {
        if (((get_pixel(same.get(), x, y) ^ get_pixel(frame, x, y)) & rgb) != 0) {
          return ::testing::AssertionFailure() << "tick " << loop_.tick_count << " against the shot of tick " << t
                                               << ": pixel (" << x << ", " << y << ") differs";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The window against the frame turned and scaled, with the marker over it.
  ::testing::AssertionResult window_shows_frame_and(const char* marker) {
    SDL_Surface* window = display_->window;
    OwnedSurface expected(SDL_CreateRGBSurface(SDL_SWSURFACE, window->w, window->h, 32, window->format->Rmask,
                                               window->format->Gmask, window->format->Bmask, 0));
    view_present(display_->view, display_->screen, expected.get());
    view_draw_marker(display_->view, expected.get(), marker);
    for (int y = 0; y < window->h; ++y) {
      for (int x = 0; x < window->w; ++x) {
        if (get_pixel(window, x, y) != get_pixel(expected.get(), x, y)) {
          return ::testing::AssertionFailure() << "window pixel (" << x << ", " << y << ") differs";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  SdlSession sdl_;
  TempWorkDir dir_;
  InputScript script_;
  std::string error_;
  Display* display_ = nullptr;
  ReplayRun run_{};
  FrameLoop loop_{};
  FrameHooks hooks_{};
  ReplayControl control_ = replay_control_start();
};

TEST_F(ReplayWatchTest, EverySpeedReachesTheSimulatorsFrameOfTheSameTick) {
  struct Case {
    std::uint32_t key;
    int speed;
    const char* marker;
  };
  const Case cases[] = {{INPUT_REQ_SPEED_1, 1, "REPLAY x1"},
                        {INPUT_REQ_SPEED_2, 2, "REPLAY x2"},
                        {INPUT_REQ_SPEED_4, 4, "REPLAY x4"},
                        {INPUT_REQ_SPEED_8, 8, "REPLAY x8"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    replay_run_restart(&run_);
    loop_ = frame_loop_start(0);
    ask(c.key);
    EXPECT_EQ(loop_.speed, c.speed);
    EXPECT_STREQ(display_->marker.data(), c.marker);
    int at = 0;
    for (int t : {64, 200, 328, 512}) {
      frames((t - at) / c.speed);
      at = t;
      ASSERT_EQ(loop_.tick_count, t);
      EXPECT_TRUE(frame_is_shot(t));
    }
    EXPECT_TRUE(window_shows_frame_and(c.marker)) << "the marker over the picture, and only there";
  }
}

TEST_F(ReplayWatchTest, PausedAFullStopStepsExactlyOneTick) {
  frames(200);
  ASSERT_TRUE(frame_is_shot(200));
  ask(INPUT_REQ_STEP, 0);
  EXPECT_EQ(loop_.tick_count, 200) << "a step while playing is not a tick";
  ask(INPUT_REQ_STEP, 1);
  EXPECT_EQ(loop_.tick_count, 201);
  display_draw_sprites(display_);  // what the paused picture shows
  EXPECT_TRUE(frame_is_shot(201));
  ask(0, 1);
  EXPECT_EQ(loop_.tick_count, 201) << "nothing asked, nothing run";
}

// The paused picture is the tick's frame dimmed with PAUSE over it, and the marker
// says the speed the replay will play at once resumed.
TEST_F(ReplayWatchTest, ASpeedKeyWhilePausedShowsTheNewSpeedInThePausedPicture) {
  ask(INPUT_REQ_SPEED_1);
  frames(200);
  EXPECT_EQ(ask(INPUT_REQ_SPEED_1, 1), 0) << "the speed it has: nothing to draw again";
  EXPECT_EQ(ask(INPUT_REQ_SPEED_4, 1), 1) << "the paused picture must be drawn again";
  EXPECT_EQ(loop_.tick_count, 200) << "a speed key runs no tick";
  EXPECT_EQ(loop_.speed, 4);
  display_present_paused(display_);
  SDL_Surface* window = display_->window;
  OwnedSurface expected(SDL_CreateRGBSurface(SDL_SWSURFACE, window->w, window->h, 32, window->format->Rmask,
                                             window->format->Gmask, window->format->Bmask, 0));
  view_present(display_->view, display_->screen, expected.get());
  view_draw_pause(display_->view, expected.get());
  view_draw_marker(display_->view, expected.get(), "REPLAY x4");
  for (int y = 0; y < window->h; ++y) {
    for (int x = 0; x < window->w; ++x) {
      ASSERT_EQ(get_pixel(window, x, y), get_pixel(expected.get(), x, y)) << "window pixel (" << x << ", " << y << ")";
    }
  }
}

TEST_F(ReplayWatchTest, HomePlaysTheRunAgainFromItsFirstTick) {
  ask(INPUT_REQ_SPEED_8);
  frames(400 / 8);  // items have drawn from the generator by now
  ask(INPUT_REQ_RESTART);
  for (int i = 0; i < MAX_SPRITES; ++i) ASSERT_EQ(sprite_at(display_, i)->visible, 0) << "tick 0 shows nothing";
  ASSERT_NE(run_.flow, nullptr);
  EXPECT_EQ(run_.flow->state, FLOW_LOAD_SHEET);
  EXPECT_EQ(run_.over, 0);
  ask(INPUT_REQ_SPEED_1);
  const std::int32_t from = loop_.tick_count;
  frames(360);
  EXPECT_EQ(loop_.tick_count - from, 360);
  EXPECT_TRUE(frame_is_shot(360)) << "the same run again, the items' random flight and all";
}

TEST_F(ReplayWatchTest, TheReplayEndsAtItsLastTick) {
  ask(INPUT_REQ_SPEED_8);
  while (frame_loop_step(&loop_, hooks_) != 0) ASSERT_LE(loop_.tick_count, script_.total_ticks);
  EXPECT_EQ(run_.over, 1);
  EXPECT_EQ(run_.input.replayed, script_.total_ticks) << "every recorded tick ran, none more";
}

// The frame rectangle a window rectangle of view covers.
SDL_Rect frame_rect_of(const View& view, const SDL_Rect& r) {
  const ViewPoint a = view_window_to_frame(view, ViewPoint{r.x, r.y});
  const ViewPoint b = view_window_to_frame(view, ViewPoint{r.x + r.w - 1, r.y + r.h - 1});
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return SDL_Rect{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(std::max(a.x, b.x) - x + 1),
                  static_cast<Uint16>(std::max(a.y, b.y) - y + 1)};
}

bool overlap(const SDL_Rect& a, int x, int y, int w, int h) {
  return a.x < x + w && x < a.x + a.w && a.y < y + h && y < a.y + a.h;
}

// The marker hides nothing the game draws: on the title and through a stage, in every
// view, no sprite but the full picture under it and the balls and items flying about
// lies under the marker. It lies past the score's digits, read as they are read.
TEST_F(ReplayWatchTest, TheMarkerHidesNothingTheGameDrawsInEveryView) {
  const View views[] = {view_default(), view_windowed(VIEW_LANDSCAPE, 3), view_windowed(VIEW_UPRIGHT, 1),
                        view_windowed(VIEW_UPRIGHT, 2), view_fullscreen(VIEW_UPRIGHT, 1920, 1080),
                        view_fullscreen(VIEW_LANDSCAPE, 1366, 768)};
  // Frame pixels: 11 wide past the score's column (x 456..471), from 6 below its last digit.
  const SDL_Rect expected{459, 190, 11, 57};
  for (const View& view : views) {
    SCOPED_TRACE("turn " + std::to_string(view.turn) + " scale " + std::to_string(view.scale));
    const SDL_Rect at = frame_rect_of(view, view_marker_rect(view, "REPLAY x8"));
    EXPECT_EQ(std::vector<int>({at.x, at.y, at.w, at.h}), std::vector<int>({expected.x, expected.y, expected.w, expected.h}));
    const SDL_Rect demo = frame_rect_of(view, view_marker_rect(view, "DEMO"));
    EXPECT_EQ(std::vector<int>({demo.x, demo.y, demo.w, demo.h}), std::vector<int>({459, 190, 11, 27}));
  }
  const auto moving = [](int slot) { return slot == 0 || (slot >= 600 && slot < 728) || (slot >= 880 && slot < 890); };
  int at = 0;
  for (int t : {64, 200, 328, 512}) {
    frames(t - at);
    at = t;
    int seen = 0;
    for (int slot = 0; slot < MAX_SPRITES; ++slot) {
      const Sprite* sprite = sprite_at(display_, slot);
      if (sprite->visible != 1 || sprite->image == nullptr || moving(slot)) continue;
      ++seen;
      EXPECT_FALSE(overlap(expected, sprite->x, sprite->y, sprite->w, sprite->h))
          << "tick " << t << ": sprite " << slot << " at (" << sprite->x << ", " << sprite->y << ")";
    }
    EXPECT_GT(seen, 10) << "tick " << t << ": the screen's own pieces were looked at";
  }
  // Drawn, its black box covers exactly that rectangle, and nothing else changes.
  SDL_Surface* window = display_->window;
  OwnedSurface drawn(SDL_CreateRGBSurface(SDL_SWSURFACE, window->w, window->h, 32, window->format->Rmask,
                                          window->format->Gmask, window->format->Bmask, 0));
  const Uint32 grey = SDL_MapRGB(drawn->format, 90, 90, 90);
  SDL_FillRect(drawn.get(), nullptr, grey);
  view_draw_marker(display_->view, drawn.get(), "REPLAY x8");
  const SDL_Rect box = view_marker_rect(display_->view, "REPLAY x8");
  for (int y = 0; y < window->h; ++y) {
    for (int x = 0; x < window->w; ++x) {
      const bool in = x >= box.x && y >= box.y && x < box.x + box.w && y < box.y + box.h;
      const bool edge = in && (x == box.x || y == box.y || x == box.x + box.w - 1 || y == box.y + box.h - 1);
      const Uint32 p = get_pixel(drawn.get(), x, y);
      if (!in) {
        ASSERT_EQ(p, grey) << "outside the box (" << x << ", " << y << ")";
      } else {
        ASSERT_NE(p, grey) << "the box is filled (" << x << ", " << y << ")";
      }
      if (edge) {
        ASSERT_EQ(p, SDL_MapRGB(drawn->format, 0, 0, 0)) << "the box's edge (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(ReplayControl, KeysSetTheSpeedStepAndRestart) {
  struct Case {
    const char* what;
    std::uint32_t requests;
    int paused;
    ReplayControl expected;
  };
  const Case cases[] = {
      {"nothing", 0, 0, {1, 0, 0}},
      {"x2", INPUT_REQ_SPEED_2, 0, {2, 0, 0}},
      {"x4 and x8 in one batch: the faster", INPUT_REQ_SPEED_4 | INPUT_REQ_SPEED_8, 0, {8, 0, 0}},
      {"a step while playing", INPUT_REQ_STEP, 0, {1, 0, 0}},
      {"a step while paused", INPUT_REQ_STEP, 1, {1, 1, 0}},
      {"home", INPUT_REQ_RESTART, 0, {1, 0, 1}},
      {"the view and pause keys are not the replay's", INPUT_REQ_TURN | INPUT_REQ_PAUSE, 1, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    const ReplayControl got = replay_control_apply(replay_control_start(), c.requests, c.paused);
    EXPECT_EQ(got.speed, c.expected.speed) << c.what;
    EXPECT_EQ(got.step, c.expected.step) << c.what;
    EXPECT_EQ(got.restart, c.expected.restart) << c.what;
  }
  std::array<char, 6> small{};
  replay_marker_text(8, small.data(), small.size());
  EXPECT_STREQ(small.data(), "REPLA") << "cut to fit";
}

}  // namespace
