#include "app/run_verify.h"
#include "flow/gameflow.h"
#include "flow/screens.h"
#include "flow/stage_set.h"
#include "flow/stage_table.h"
#include "input/input.h"
#include "sound/sound.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

// The whole game on the dummy drivers: a display, input, and a flow over a scratch
// folder with empty stage layouts (so every stage clears on a press) and no hi-score
// file.
class FlowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl_.ok());
    display_ = display_create(480, 272, 32);
    ASSERT_NE(display_, nullptr);
    input_open();
    write_file("data/stagepic.dat", "");
    for (const char* layout : STAGE_TABLE.layout_file) write_file(layout, "");
    testing::internal::CaptureStdout();
    flow_ = gameflow_create(display_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File can't open - hiscore.dat\n");
    ASSERT_NE(flow_, nullptr);
    sound_log_clear();
  }
  void TearDown() override {
    gameflow_destroy(flow_);
    input_close();
    display_destroy(display_);
    sound_log_clear();
  }

  // One logic tick as the frame loop runs it.
  int step() {
    input_poll();
    return gameflow_tick(flow_, ticks_++);
  }
  // A tick on which key becomes pressed, then a tick on which it is let go. Returns
  // the state after the first.
  int tap(SDLKey key) {
    push_key(key, true);
    step();
    const int state = flow_->state;
    push_key(key, false);
    step();
    return state;
  }
  int visible_count() {
    int n = 0;
    for (int slot = 0; slot < MAX_SPRITES; ++slot) n += sprite_at(display_, slot)->visible;
    return n;
  }
  // Steps until the flow reaches state, at most limit ticks.
  void run_to(int state, int limit = 100) {
    for (int i = 0; i < limit && flow_->state != state; ++i) step();
    ASSERT_EQ(flow_->state, state);
  }
  void to_title() { run_to(FLOW_TITLE); }
  // From the title to the first stage tick: the press, the start delay, the new run.
  void start_run() {
    to_title();
    step();
    push_key(SDLK_z, true);
    step();
    push_key(SDLK_z, false);
    run_to(FLOW_STAGE_PLAY);
  }
  // Plays the current stage (no blocks: it clears as soon as a start button is pressed)
  // until the flow leaves it. Presses and releases alternate so every press is new and
  // none falls on the playing tick, where it would launch a ball.
  void clear_stage() {
    if (flow_->state == FLOW_STAGE_SETUP) step();
    bool down = false;
    for (int i = 0; i < 20 && flow_->state == FLOW_STAGE_PLAY; ++i) {
      down = !down;
      push_key(SDLK_z, down);
      step();
    }
    if (down) push_key(SDLK_z, false);
  }

  TempWorkDir dir_;
  SdlSession sdl_;
  Display* display_ = nullptr;
  GameFlow* flow_ = nullptr;
  int ticks_ = 0;
};

}  // namespace

TEST_F(FlowTest, TitleStartDelayAndNewRunTakeTheirTicks) {
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(flow_->state, FLOW_LOAD_TITLE);
  step();
  EXPECT_EQ(flow_->state, FLOW_TITLE);
  step();
  EXPECT_EQ(flow_->counter, 1);  // the first title frame
  EXPECT_EQ(sprite_at(display_, 2)->visible, 1);
  EXPECT_EQ(visible_count(), 3 + 1 + 5 + 40);

  push_key(SDLK_z, true);
  step();
  EXPECT_EQ(flow_->state, FLOW_TITLE_LEAVE);
  EXPECT_EQ(flow_->counter, 0);
  ASSERT_EQ(sound_log_count(), 1);
  EXPECT_EQ(sound_log_at(0).kind, SOUND_REQ_EFFECT);
  EXPECT_EQ(sound_log_at(0).number, SE_RUN_START);

  int delay = 0;
  while (flow_->state == FLOW_TITLE_LEAVE && delay < 1000) {
    step();
    ++delay;
    if (flow_->state == FLOW_TITLE_LEAVE) {
      EXPECT_GT(visible_count(), 0);
    }
  }
  EXPECT_EQ(delay, 61);
  EXPECT_EQ(flow_->counter, 244);
  EXPECT_EQ(visible_count(), 0);

  EXPECT_EQ(flow_->state, FLOW_NEW_RUN);
  step();
  EXPECT_EQ(flow_->state, FLOW_STAGE_SETUP);
  ASSERT_NE(flow_->stage, nullptr);
  EXPECT_EQ(flow_->stage->balls_in_stock, 10);
  EXPECT_EQ(flow_->stage_number, 1);
  step();
  EXPECT_EQ(flow_->state, FLOW_STAGE_PLAY);
  EXPECT_EQ(flow_->stage->stage_number, 1);
  EXPECT_EQ(flow_->stage->launch_speed, 2048);
  EXPECT_EQ(flow_->stage->top_speed, 4096);
}

// A title left alone for years blinks on as it did on its first day.
TEST_F(FlowTest, TitleLeftAloneForeverKeepsBlinkingInStep) {
  to_title();
  std::vector<int> first_day;
  for (int i = 0; i < 3 * TITLE_PROMPT_PERIOD; ++i) {
    step();
    first_day.push_back(sprite_at(display_, 2)->visible);
  }
  // The same phase, just below where an int would overflow.
  flow_->counter = INT_MAX - INT_MAX % TITLE_PROMPT_PERIOD - TITLE_PROMPT_PERIOD;
  for (int i = 0; i < 3 * TITLE_PROMPT_PERIOD; ++i) {
    step();
    ASSERT_EQ(sprite_at(display_, 2)->visible, first_day[i]) << "tick " << i;
    ASSERT_GT(flow_->counter, 0);
  }
  EXPECT_EQ(flow_->state, FLOW_TITLE);
}

TEST_F(FlowTest, JoystickButtonsFiveToEightDoNotStartARun) {
  to_title();
  for (int button = 4; button < 8; ++button) {
    push_joy_button(0, button, true);
    step();
    EXPECT_EQ(flow_->state, FLOW_TITLE) << "button " << button + 1;
    push_joy_button(0, button, false);
    step();
  }
  push_joy_button(0, 0, true);
  step();
  EXPECT_EQ(flow_->state, FLOW_TITLE_LEAVE);
}

// The full-screen picture slot holds the title picture from flow state 1 on and the
// ending picture from state 7 on; told apart here by their sizes.
TEST_F(FlowTest, TitleAndEndingPicturesGoIntoThePictureSlot) {
  auto write_picture = [](const char* path, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xff0000, 0xff00, 0xff, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(SDL_SaveBMP(s, path), 0);
    SDL_FreeSurface(s);
  };
  write_picture("data/title01.png", 48, 27);
  write_picture("ending01.png", 40, 20);
  auto picture_size = [this] {
    const SDL_Surface* s = image_at(display_, IMAGE_PICTURE);
    return s != nullptr ? std::pair(s->w, s->h) : std::pair(0, 0);
  };
  run_to(FLOW_LOAD_TITLE);
  step();
  EXPECT_EQ(picture_size(), std::pair(48, 27));
  start_run();
  for (int n = 1; n <= STAGE_COUNT; ++n) clear_stage();
  ASSERT_EQ(flow_->state, FLOW_ENDING_START);
  step();
  EXPECT_EQ(picture_size(), std::pair(40, 20));
  run_to(FLOW_LOAD_TITLE, 1100);
  step();
  EXPECT_EQ(picture_size(), std::pair(48, 27));
}

// The shipped endings: the game's ten stages end on ending01.png as they always did; a
// set or a code, which may hold any number of stages, on the picture whose words say so.
// The picture slot is compared with the file itself, pixel for pixel.
TEST_F(FlowTest, EachRunEndsOnThePictureWhoseWordsHoldForIt) {
  namespace fs = std::filesystem;
  const fs::path shipped = ZELQ_SOURCE_DIR;
  for (const char* file : {ENDING_PATH, ENDING_SET_PATH}) {
    ASSERT_TRUE(fs::exists(shipped / file)) << file;
    fs::copy_file(shipped / file, file, fs::copy_options::overwrite_existing);
  }
  StageSet named = stage_set_of_layout(StageLayout{});
  named.count = 2;
  named.stages[1] = StageSetEntry{5, StageLayout{}};
  named.skip_title = 0;
  named.name = "mine";
  const StageSet code = stage_set_of_layout(StageLayout{});
  struct Case {
    const char* run;
    const StageSet* set;  // none: the game's own ten stages
    const char* picture;
  };
  const Case cases[] = {{"main stages", nullptr, ENDING_PATH},
                        {"a set of two", &named, ENDING_SET_PATH},
                        {"a code", &code, ENDING_SET_PATH}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    gameflow_destroy(flow_);
    testing::internal::CaptureStdout();
    flow_ = gameflow_create(display_);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(flow_, nullptr);
    gameflow_use_set(flow_, c.set);
    EXPECT_STREQ(gameflow_ending_path(flow_), c.picture);
    if (c.set != nullptr && c.set->skip_title != 0) {
      run_to(FLOW_STAGE_PLAY);
    } else {
      start_run();
    }
    const int stages = c.set != nullptr ? c.set->count : STAGE_COUNT;
    for (int n = 0; n < stages; ++n) clear_stage();
    ASSERT_EQ(flow_->state, FLOW_ENDING_START);
    step();
    const SDL_Surface* shown = image_at(display_, IMAGE_PICTURE);
    SDL_Surface* file = IMG_Load(c.picture);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(sprite_at(display_, 0)->image, shown);
    ASSERT_EQ(std::pair(shown->w, shown->h), std::pair(file->w, file->h));
    ASSERT_EQ(shown->format->BytesPerPixel, file->format->BytesPerPixel);
    int rows_differing = 0;
    for (int y = 0; y < file->h; ++y) {
      rows_differing += std::memcmp(static_cast<const Uint8*>(shown->pixels) + y * shown->pitch,
                                    static_cast<const Uint8*>(file->pixels) + y * file->pitch,
                                    static_cast<std::size_t>(file->w) * file->format->BytesPerPixel) != 0;
    }
    EXPECT_EQ(rows_differing, 0);
    SDL_FreeSurface(file);
  }
}

// Without the picture a set's ending goes on as the design's ending does without its
// own: the slot stays empty, nothing is drawn from it, and the run ends as ever. The
// page's late copy of the file still takes the empty slot.
TEST_F(FlowTest, AMissingSetEndingLeavesTheSlotEmptyAndTheRunEnds) {
  const StageSet code = stage_set_of_layout(StageLayout{});
  gameflow_use_set(flow_, &code);
  run_to(FLOW_STAGE_PLAY);
  clear_stage();
  ASSERT_EQ(flow_->state, FLOW_ENDING_START);
  step();
  EXPECT_EQ(flow_->state, FLOW_ENDING);
  EXPECT_EQ(image_at(display_, IMAGE_PICTURE), nullptr);
  EXPECT_EQ(sprite_at(display_, 0)->image, nullptr);
  run_to(FLOW_HISCORE, 1100);
  step();
  EXPECT_EQ(flow_->state, FLOW_LOAD_TITLE);

  flow_->state = FLOW_ENDING_START;
  step();
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 40, 20, 32, 0xff0000, 0xff00, 0xff, 0);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(SDL_SaveBMP(s, ENDING_SET_PATH), 0);
  SDL_FreeSurface(s);
  EXPECT_EQ(display_load_missing(display_, ENDING_SET_PATH), 1);
  step();
  ASSERT_NE(sprite_at(display_, 0)->image, nullptr);
  EXPECT_EQ(sprite_at(display_, 0)->image->w, 40);
}

TEST_F(FlowTest, OnlyANewPressOfButtons1To4StartsARun) {
  struct Case {
    SDLKey key;
    bool starts;
  };
  constexpr Case cases[] = {{SDLK_UP, false},   {SDLK_DOWN, false}, {SDLK_LEFT, false},
                            {SDLK_RIGHT, false}, {SDLK_z, true},     {SDLK_SPACE, true},
                            {SDLK_x, true},      {SDLK_c, true},     {SDLK_v, true}};
  to_title();
  for (const Case& c : cases) {
    flow_->state = FLOW_TITLE;
    EXPECT_EQ(tap(c.key) == FLOW_TITLE_LEAVE, c.starts) << c.key;
  }
  // Held down since before the title showed: never a new press on the title screen.
  flow_->state = FLOW_LOAD_TITLE;
  push_key(SDLK_z, true);
  for (int i = 0; i < 5; ++i) step();
  EXPECT_EQ(flow_->state, FLOW_TITLE);
}

TEST_F(FlowTest, TwoRunsOneClearedWithEndingOneFailedOnTheLastStage) {
  start_run();
  for (int n = 1; n <= STAGE_COUNT; ++n) {
    EXPECT_EQ(flow_->stage_number, n);
    clear_stage();
  }
  EXPECT_EQ(flow_->state, FLOW_ENDING_START);
  sound_log_clear();
  step();
  EXPECT_EQ(flow_->state, FLOW_ENDING);
  EXPECT_EQ(flow_->counter, 0);
  EXPECT_EQ(sprite_at(display_, 2)->x, -480);
  int ending = 0;
  while (flow_->state == FLOW_ENDING && ending < 2000) {
    step();
    ++ending;
  }
  EXPECT_EQ(ending, 1000);
  EXPECT_EQ(sprite_at(display_, 1)->x, 999 - 440);  // the last ending frame
  EXPECT_EQ(flow_->counter, 0);
  std::vector<int> music;
  for (int i = 0; i < sound_log_count(); ++i) {
    if (sound_log_at(i).kind == SOUND_REQ_ONCE) music.push_back(sound_log_at(i).number);
  }
  EXPECT_EQ(music, std::vector<int>{MUSIC_ENDING});
  EXPECT_EQ(flow_->state, FLOW_HISCORE);
  step();
  EXPECT_EQ(flow_->state, FLOW_LOAD_TITLE);
  EXPECT_EQ(visible_count(), 0);
  EXPECT_EQ(read_file("data/hiscore.dat"), "0\n0\n0\n0\n0\n");  // created by the save

  // Leave traces in the old run; the next one must start afresh.
  flow_->stage->balls_in_stock = 3;
  flow_->stage->score = 777;
  flow_->score = 777;
  start_run();
  EXPECT_EQ(flow_->stage->balls_in_stock, 10);
  EXPECT_EQ(flow_->stage_number, 1);
  EXPECT_EQ(flow_->score, 0);
  EXPECT_EQ(stage_score(flow_->stage), 0);
  for (int n = 1; n < STAGE_COUNT; ++n) clear_stage();
  step();  // set up the last stage
  ASSERT_EQ(flow_->state, FLOW_STAGE_PLAY);
  EXPECT_EQ(flow_->stage_number, STAGE_COUNT);
  // Every ball lost on the last stage, 300 points scored.
  flow_->stage->state = STAGE_STATE_END;
  flow_->stage->balls_in_stock = 0;
  flow_->stage->balls_in_play = 0;
  flow_->stage->blocks_left = 5;
  flow_->stage->score = 300;
  step();
  EXPECT_EQ(flow_->state, FLOW_HISCORE);  // no ending
  EXPECT_EQ(flow_->score, 300);
  step();
  EXPECT_EQ(flow_->state, FLOW_LOAD_TITLE);
  EXPECT_EQ(flow_->hiscores, (Hiscores{300, 0, 0, 0, 0}));
  EXPECT_EQ(read_file("data/hiscore.dat"), "300\n0\n0\n0\n0\n");
}

TEST_F(FlowTest, StateOutsideTheTableChangesNothing) {
  EXPECT_EQ(gameflow_tick(nullptr, 0), 0);
  for (int state : {10, -1, INT_MIN, INT_MAX}) {
    flow_->state = state;
    flow_->counter = 17;
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(flow_->state, state);
    EXPECT_EQ(flow_->counter, 17);
    EXPECT_EQ(flow_->stage, nullptr);
  }
  EXPECT_EQ(visible_count(), 0);
  EXPECT_EQ(sound_log_count(), 0);
}

TEST(HiscoreInsert, PutsTheScoreAboveTheFirstEntryItReaches) {
  struct Case {
    Hiscores table;
    int score;
    Hiscores expected;
  };
  const Case cases[] = {
      {{500, 300, 300, 100, 0}, 300, {500, 300, 300, 300, 100}},
      {{500, 400, 300, 200, 100}, 50, {500, 400, 300, 200, 100}},
      {{0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0}},
      {{500, 400, 300, 200, 100}, 600, {600, 500, 400, 300, 200}},
      {{500, 400, 300, 200, 100}, 150, {500, 400, 300, 200, 150}},
      {{100, 500, 0, 0, 0}, 200, {200, 100, 500, 0, 0}},  // as the file gave it, unsorted
  };
  for (const Case& c : cases) {
    GameFlow flow{};
    flow.hiscores = c.table;
    flow.score = c.score;
    hiscore_insert(&flow);
    EXPECT_EQ(flow.hiscores, c.expected) << c.score;
  }
}

namespace {

// A replay keeps the player's ranking file as it was but still enters its score in the
// ranking on the title, as the run did when it was played.
TEST_F(FlowTest, WithSavingOffTheRankingTakesTheScoreButTheFileStays) {
  write_file("data/hiscore.dat", "500\n100\n0\n0\n0\n");
  flow_->hiscore_saving = 0;
  flow_->score = 300;
  flow_->state = FLOW_HISCORE;
  step();
  EXPECT_EQ(flow_->state, FLOW_LOAD_TITLE);
  EXPECT_EQ(flow_->hiscores, (Hiscores{300, 0, 0, 0, 0}));
  EXPECT_EQ(read_file("data/hiscore.dat"), "500\n100\n0\n0\n0\n");
}

TEST_F(FlowTest, PaddlePositionAndScoreOnlyWhileAStageIsPlayed) {
  std::int32_t y = -1;
  to_title();
  EXPECT_EQ(gameflow_paddle_y(flow_, &y), 0);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(gameflow_paddle_y(nullptr, &y), 0);
  EXPECT_EQ(gameflow_score(nullptr), 0);
  flow_->score = 40;
  EXPECT_EQ(gameflow_score(flow_), 40) << "no stage yet: the run's score";
  start_run();
  ASSERT_EQ(gameflow_paddle_y(flow_, &y), 1);
  EXPECT_EQ(y, flow_->stage->paddle_y + 8 * 1024) << "the field starts 8 px down the frame";
  flow_->stage->score = 1234;
  EXPECT_EQ(gameflow_score(flow_), 1234) << "the stage's score, as the player sees it";
}

}  // namespace

// A stage code's run starts with no press on a title: the page's Send still gets its
// recording, which replays to the same end; a run started later from the code's title
// would not replay (a replay of a code goes straight into its stage) and is not offered.
TEST_F(FlowTest, ACodeRunIsTapedFromItsFirstTickAndReplays) {
  const StageSet code = stage_set_of_layout(StageLayout{});
  gameflow_destroy(flow_);
  testing::internal::CaptureStdout();
  flow_ = gameflow_create(display_);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(flow_, nullptr);
  gameflow_use_set(flow_, &code);
  flow_->finished_run_wanted = 1;
  run_to(FLOW_STAGE_PLAY);
  clear_stage();
  run_to(FLOW_HISCORE, 2000);
  step();
  const std::string first = flow_->finished_run;
  ASSERT_NE(first, "");
  EXPECT_NE(first.find("# stages code "), std::string::npos) << first;
  const RunVerdict verdict = run_verify(first, ".", RunVerifyLimits{0});
  EXPECT_EQ(verdict.status, RUN_VERIFY_OK) << verdict.error << "\n" << first;
  EXPECT_EQ(verdict.ticks, verdict.claimed_ticks) << first;

  flow_->finished_run_ended = 0;  // the first run stays where the page would hold it
  start_run();
  clear_stage();
  run_to(FLOW_HISCORE, 2000);
  step();
  // The page is told the last run cannot be sent, rather than left offering the first.
  EXPECT_EQ(flow_->finished_run_ended, 1);
  EXPECT_EQ(flow_->finished_run, "") << "a run from the code's title cannot replay";
}
