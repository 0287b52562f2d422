// A run paused and resumed in the desktop game, played through the session, the run
// switch and the game flow on the dummy drivers with the shipped stages: whatever ended
// the pause, the run that then enters the ranking is kept, and its kept recording
// replays to the score the game showed.
#include "app/run_switch.h"
#include "app/run_verify.h"
#include "app/session.h"
#include "flow/gameflow.h"
#include "flow/kept_runs.h"
#include "flow/stage_set.h"
#include "flow/stage_table.h"
#include "input/input.h"
#include "sim_run_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Generous bounds on a run's length: a ball every LAUNCH_EVERY ticks, the paddle held at
// one end, loses them all in a few thousand ticks.
constexpr int TITLE_TICKS = 100;
constexpr int LAUNCH_EVERY = 240;
constexpr int MAX_RUN_TICKS = 60000;
constexpr int MAX_PAUSED_STEPS = 10;

enum PauseBy { PAUSE_KEY, FOCUS_LOST };
enum ResumeBy { RESUME_KEY, RESUME_CLICK };

void push_click(bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.type = event.type;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

void push_focus_lost() {
  SDL_Event event{};
  event.type = SDL_ACTIVEEVENT;
  event.active.type = SDL_ACTIVEEVENT;
  event.active.gain = 0;
  event.active.state = SDL_APPINPUTFOCUS;
  SDL_PushEvent(&event);
}

class ResumedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string shipped = shipped_game_dir();
    if (shipped.empty()) GTEST_SKIP() << "the shipped data/ folder is not there yet";
    copy_shipped_game(shipped, dir_.path());
    std::filesystem::remove("data/hiscore.dat");  // five zeros: the run enters at place 1
    ASSERT_TRUE(sdl_.ok());
    input_open();
    display_ = display_create(480, 272, 32);
    ASSERT_NE(display_, nullptr);
    session_.display = display_;
    session_.choice = DesktopChoice{VIEW_LANDSCAPE, 1, 0, 1920, 1080};
    run_seed_generator(0);  // as the game seeds itself at start
    flow_ = gameflow_create(display_);
    ASSERT_NE(flow_, nullptr);
    run_.flow = flow_;
    run_.input.view = &display_->view;
    run_.input.mouse = 1;
  }
  void TearDown() override {
    gameflow_destroy(flow_);
    display_destroy(display_);
    input_close();
  }

  // One pass of the desktop's loop (main.cpp) with one tick a frame.
  void step() {
    if (session_.paused != 0) {
      ASSERT_EQ(session_paused_step(&session_), 1);
      if (session_.paused != 0 && run_switch_paused(&run_) != 0) session_handle(&session_, INPUT_REQ_PAUSE);
      return;
    }
    input_poll();
    tick_ += 1;
    run_switch_tick(&run_, tick_, SDL_GetTicks());
    session_handle(&session_, run_switch_requests(&run_, input_take_requests()));
  }
  void press(SDLKey key) {
    push_key(key, true);
    step();
    push_key(key, false);
    step();
  }

  // Starts a run, launches a ball, pauses, resumes, and plays the run to its end with
  // Up held and a launch (or a game over's continue) every LAUNCH_EVERY ticks.
  void play(PauseBy pause_by, ResumeBy resume_by) {
    for (int i = 0; i < TITLE_TICKS && flow_->state != FLOW_TITLE; ++i) step();
    ASSERT_EQ(flow_->state, FLOW_TITLE);
    press(SDLK_RETURN);
    ASSERT_EQ(flow_->tape.taping, 1) << "Return started no run";
    push_key(SDLK_UP, true);
    for (int i = 0; i < 300; ++i) step();
    press(SDLK_z);
    for (int i = 0; i < 60; ++i) step();

    if (pause_by == PAUSE_KEY) {
      push_key(SDLK_p, true);
      step();
      push_key(SDLK_p, false);
    } else {
      push_focus_lost();
      step();
    }
    ASSERT_EQ(session_.paused, 1);
    step();
    ASSERT_EQ(session_.paused, 1);
    // The stock still holds balls: a replay that pressed the resume's button would
    // launch one the game never launched.
    if (resume_by == RESUME_KEY) {
      push_key(SDLK_SPACE, true);
    } else {
      push_click(true);
    }
    for (int i = 0; i < MAX_PAUSED_STEPS && session_.paused != 0; ++i) step();
    ASSERT_EQ(session_.paused, 0) << "the pause did not end";
    for (int i = 0; i < 30; ++i) step();  // the resume's button held on
    if (resume_by == RESUME_KEY) {
      push_key(SDLK_SPACE, false);
    } else {
      push_click(false);
    }

    for (int i = 0; i < MAX_RUN_TICKS && flow_->tape.taping != 0; ++i) {
      if (i % LAUNCH_EVERY == 0) {
        push_key(SDLK_z, true);
      } else if (i % LAUNCH_EVERY == 1) {
        push_key(SDLK_z, false);
      }
      step();
    }
    push_key(SDLK_UP, false);
    ASSERT_EQ(flow_->tape.taping, 0) << "the run did not end in " << MAX_RUN_TICKS << " ticks";
  }

  // The run that just ended holds place 1 of a ranking of zeros, with its run, and the
  // run replays to its score.
  void expect_kept_as_played() {
    const int score = gameflow_score(flow_);
    ASSERT_GT(score, 0);
    Hiscores table{};
    stage_set_ranking_load(HISCORE_PATH, &table);
    EXPECT_EQ(table[0], score);
    const std::string kept = kept_run_path(HISCORE_PATH, table, 1);
    ASSERT_FALSE(kept.empty()) << "the run entered the ranking with no run kept";
    const RunVerdict verdict = run_verify(read_file(kept), ".", RunVerifyLimits{0});
    EXPECT_EQ(verdict.status, RUN_VERIFY_OK) << verdict.error;
    EXPECT_EQ(verdict.score, score) << "the kept run replays otherwise than it was played";
  }

  TempWorkDir dir_;
  SdlSession sdl_;
  Display* display_ = nullptr;
  Session session_{};
  GameFlow* flow_ = nullptr;
  RunSwitch run_{};
  std::int32_t tick_ = 0;
};

TEST_F(ResumedRun, PausedByPAndResumedBySpaceIsKeptAndReplaysToItsScore) {
  play(PAUSE_KEY, RESUME_KEY);
  if (!HasFatalFailure()) expect_kept_as_played();
}

TEST_F(ResumedRun, PausedByAFocusLossAndResumedByAClickIsKeptAndReplaysToItsScore) {
  play(FOCUS_LOST, RESUME_CLICK);
  if (!HasFatalFailure()) expect_kept_as_played();
}

}  // namespace
