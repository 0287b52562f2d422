// Watching a run from the title (the page's Watch): only from the title, the run plays as
// the simulator replays it with the replay's keys, and its end gives the title back with
// the ranking and the generator the next run draws from as they were.
#include "app/run_watch.h"
#include "flow/gameflow.h"
#include "input/input.h"
#include "render/display.h"
#include "render_helpers.h"
#include "sim_run_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const std::string RUN = std::string(ZELQ_SOURCE_DIR) + "/tests/sim_hashes/input.txt";

class RunWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string game = shipped_game_dir();
    if (game.empty()) GTEST_SKIP() << "no game content";
    ASSERT_TRUE(sdl_.ok());
    copy_shipped_game(game, dir_.path());
    ranking_ = read_file("data/hiscore.dat");
    input_open();
    display_ = display_create(480, 272, 32);
    ASSERT_NE(display_, nullptr);
    std::srand(1);
    flow_ = gameflow_create(display_);
    ASSERT_NE(flow_, nullptr);
    loop_ = frame_loop_start(0);
  }
  void TearDown() override {
    if (flow_ != nullptr) run_watch_stop(&watch_, flow_, &loop_);
    gameflow_destroy(flow_);
    display_destroy(display_);
    input_close();
  }
  // Ticks of the flow (pad 0 holding held), or of the watched run while one is on show.
  void ticks(int n, std::uint32_t held = 0) {
    for (int i = 0; i < n; ++i) {
      input_poll();
      if (held != 0) input_hold_pad0(held);
      if (watch_.watching != 0) {
        replay_run_tick(&watch_.run, ++loop_.tick_count, 0);
      } else {
        gameflow_tick(flow_, ++loop_.tick_count);
      }
    }
  }

  SdlSession sdl_{SDL_INIT_VIDEO};
  TempWorkDir dir_;
  std::string ranking_;
  Display* display_ = nullptr;
  GameFlow* flow_ = nullptr;
  FrameLoop loop_{};
  RunWatch watch_{};
};

TEST_F(RunWatchTest, ARunUnderWayIsNeverCutShort) {
  ticks(10);
  ticks(3, BTN_1);
  ticks(30);
  ASSERT_NE(flow_->state, FLOW_TITLE);
  const int state = flow_->state;
  std::string error;
  EXPECT_FALSE(run_watch_start(&watch_, flow_, RUN, &error));
  EXPECT_EQ(error, "a run can be watched from the title only");
  EXPECT_EQ(watch_.watching, 0);
  EXPECT_EQ(flow_->state, state);
}

TEST_F(RunWatchTest, AFileThatIsNoRecordingSaysWhyAndTheTitleStays) {
  ticks(10);
  write_file("bad.rec", "not a recording\n");
  std::string error;
  EXPECT_FALSE(run_watch_start(&watch_, flow_, "bad.rec", &error));
  EXPECT_NE(error.find("bad.rec"), std::string::npos) << error;
  EXPECT_EQ(watch_.watching, 0);
  EXPECT_EQ(flow_->state, FLOW_TITLE);
}

TEST_F(RunWatchTest, TheReplaysKeysActAndItsEndGivesTheTitleBackAsItWas) {
  ticks(10);
  std::string error;
  ASSERT_TRUE(run_watch_start(&watch_, flow_, RUN, &error)) << error;
  run_watch_act(&watch_, INPUT_REQ_SPEED_8, 0, &loop_, 0);
  EXPECT_EQ(loop_.speed, 8);
  EXPECT_STREQ(display_->marker.data(), "REPLAY x8");
  ticks(500);  // late into the stage: items have drawn from the generator
  EXPECT_EQ(run_watch_act(&watch_, INPUT_REQ_STEP, 0, &loop_, 0), 0) << "no step while it plays";
  EXPECT_EQ(watch_.run.input.replayed, 500);
  EXPECT_EQ(run_watch_act(&watch_, INPUT_REQ_STEP, 1, &loop_, 0), 1);
  EXPECT_EQ(watch_.run.input.replayed, 501) << "one tick per step while paused";
  run_watch_act(&watch_, INPUT_REQ_RESTART, 1, &loop_, 0);
  EXPECT_EQ(watch_.run.input.replayed, 0);
  ticks(516);
  EXPECT_EQ(watch_.run.over, 1) << "the run ends by itself at its last tick";
  run_watch_stop(&watch_, flow_, &loop_);
  EXPECT_EQ(watch_.watching, 0);
  EXPECT_EQ(loop_.speed, 1);
  EXPECT_STREQ(display_->marker.data(), "");
  EXPECT_EQ(flow_->state, FLOW_LOAD_TITLE);
  EXPECT_EQ(flow_->score, 0);
  EXPECT_EQ(read_file("data/hiscore.dat"), ranking_) << "no ranking changes";
  // The generator stands where it stood: the next run draws what it would have drawn.
  const int next = std::rand();
  std::srand(1);
  EXPECT_EQ(next, std::rand());
}

}  // namespace

namespace {

// A stage code's run put among a ranking's kept runs does not play as a place of that
// ranking (--watch N, the page's Watch, the demo): a kept run is read against the
// ranking's own stages and refused as another set's run is. Named as a file, it plays its
// code, as --replay plays it.
TEST(RunWatchKept, ACodesRunAmongTheKeptRunsIsRefusedButPlaysAsAFile) {
  TempWorkDir dir;
  write_file("code.run", "# zelq-block run 2\n# stages code 1.11.111\n# draws 0\n3 0x000\n# end tick 3 score 0\n");
  struct Case {
    ReplayOf of;
    bool read;
  };
  for (const Case c : {Case{REPLAY_OF_FILE, true}, Case{REPLAY_OF_RANKING, false}}) {
    StageSource source = STAGE_SOURCE_GAME;
    StageSet set{};
    InputScript script;
    RunHeader header;
    std::string error;
    EXPECT_EQ(replay_recording_load("code.run", &source, &set, &script, &header, &error, c.of), c.read) << c.of;
    if (c.read) {
      EXPECT_EQ(source, STAGE_SOURCE_SET) << "the code is played";
    } else {
      EXPECT_EQ(error.rfind("code.run: the stages differ: the recording plays the stage code 1.11.111", 0), 0u)
          << error;
      EXPECT_EQ(source, STAGE_SOURCE_GAME);
    }
  }
}

}  // namespace
