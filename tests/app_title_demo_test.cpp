// The title's demo: off, the title runs tick for tick as ever; on, a run plays after 20 s
// of quiet title, silently, and a key ends it without starting a run, leaving the
// ranking and the generator the next run draws from as they were.
#include "app/title_demo.h"
#include "app/sound_keys.h"
#include "flow/kept_runs.h"
#include "flow/gameflow.h"
#include "input/input.h"
#include "render/display.h"
#include "render_helpers.h"
#include "sim_run_support.h"
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using OwnedSurface = std::unique_ptr<SDL_Surface, FreeSurface>;

const std::string DEMO_SCRIPT = std::string(ZELQ_SOURCE_DIR) + "/tests/sim_hashes/input.txt";

class TitleDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string game = shipped_game_dir();
    if (game.empty()) GTEST_SKIP() << "no game content";
    ASSERT_TRUE(sdl_.ok());
    copy_shipped_game(game, dir_.path());
    std::filesystem::copy_file(DEMO_SCRIPT, dir_.path() / DEMO_SHIPPED_RUN,
                               std::filesystem::copy_options::overwrite_existing);
    ranking_ = read_file("data/hiscore.dat");
    input_open();
    display_ = display_create(480, 272, 32);
    ASSERT_NE(display_, nullptr);
    std::srand(1);
    flow_ = gameflow_create(display_);
    ASSERT_NE(flow_, nullptr);
  }
  void TearDown() override {
    title_demo_stop(&demo_, flow_);
    gameflow_destroy(flow_);
    display_destroy(display_);
    input_close();
  }

  // Ticks as the game runs them, each one drawn, with key down (SDLK_UNKNOWN: none) in the first poll.
  void ticks(int n, SDLKey key = SDLK_UNKNOWN) {
    for (int i = 0; i < n; ++i) {
      if (key != SDLK_UNKNOWN && i == 0) press(key);
      input_poll();
      ++tick_;
      title_demo_tick(&demo_, flow_, tick_);
      display_present(display_);
    }
  }
  static void press(SDLKey key) {
    for (const Uint8 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event event{};
      event.type = type;
      event.key.keysym.sym = key;
      SDL_PushEvent(&event);
    }
  }

  // The sprite table drawn now against the simulator's picture of tick t of script.
  ::testing::AssertionResult frame_is_sim(const std::string& script, int t) {
    const std::string shot = (dir_.path() / ("sim" + std::to_string(t) + ".bmp")).string();
    const SimResult sim = run_sim({"--data", dir_.path().string(), "--input", script, "--ticks", std::to_string(t),
                                   "--shot", std::to_string(t) + ":" + shot});
    if (sim.status != 0) return ::testing::AssertionFailure() << sim.err;
    display_draw_sprites(display_);
    OwnedSurface saved(SDL_LoadBMP(shot.c_str()));
    OwnedSurface same(SDL_ConvertSurface(saved.get(), display_->screen->format, SDL_SWSURFACE));
    const SDL_PixelFormat* f = display_->screen->format;
    const Uint32 rgb = f->Rmask | f->Gmask | f->Bmask;
    for (int y = 0; y < 272; ++y) {
      for (int x = 0; x < 480; ++x) {
        if (((get_pixel(same.get(), x, y) ^ get_pixel(display_->screen, x, y)) & rgb) != 0) {
          return ::testing::AssertionFailure() << "tick " << t << ": pixel (" << x << ", " << y << ") differs";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::string quiet_title(int n) {
    const std::string path = (dir_.path() / "quiet.txt").string();
    write_file(path, std::to_string(n) + " 0\n");
    return path;
  }

  SdlSession sdl_{SDL_INIT_VIDEO | SDL_INIT_AUDIO};
  TempWorkDir dir_;
  std::string ranking_;
  Display* display_ = nullptr;
  GameFlow* flow_ = nullptr;
  TitleDemo demo_ = title_demo_start(0);
  std::int32_t tick_ = 0;
};

TEST_F(TitleDemoTest, OffTheTitleRunsAsEverPastTwentySeconds) {
  ticks(2000);
  EXPECT_EQ(demo_.playing, 0);
  EXPECT_EQ(flow_->state, FLOW_TITLE);
  EXPECT_TRUE(frame_is_sim(quiet_title(2000), 2000));
}

TEST_F(TitleDemoTest, OnItStartsAfterTwentySecondsOfQuietTitleAndPlaysTheRun) {
  demo_ = title_demo_start(1);
  // Ticks 1 and 2 load the pictures; the title's first tick is 3.
  ticks(2 + DEMO_IDLE_TICKS - 1);
  EXPECT_EQ(demo_.playing, 0) << "one tick short of 20 s";
  ticks(1);
  ASSERT_EQ(demo_.playing, 1);
  EXPECT_EQ(sound_hushed(), 1) << "without sound";
  EXPECT_EQ(sound_levels().mute, 0) << "and the player's levels untouched";
  ticks(200);
  EXPECT_TRUE(frame_is_sim(DEMO_SCRIPT, 200)) << "the demo is the run, tick for tick";
  EXPECT_EQ(flow_->state, FLOW_TITLE) << "the game's own flow stood still";
}

// The demo plays the best kept run of the ranking on show, whichever places keep runs,
// and the shipped run only when none is kept. Two runs are told apart by their picture
// at tick 200: one stays on the title, the other has started a run by then.
TEST_F(TitleDemoTest, ItPlaysTheBestKeptRunAndTheShippedOneOnlyWhenNoneIsKept) {
  const std::string quiet = "3000 0\n# end tick 3000 score ";
  const std::string starts = "20 0\n4 16\n3000 0\n# end tick 3024 score ";
  struct Kept {
    int place;
    const std::string* run;
  };
  struct Case {
    const char* what;
    std::vector<Kept> kept;
    const std::string* plays;  // none: the shipped run
  };
  const Case cases[] = {
      {"no run kept: the shipped one", {}, nullptr},
      {"only place 4 keeps one", {{4, &quiet}}, &quiet},
      {"places 4 and 2 keep one: place 2's", {{4, &quiet}, {2, &starts}}, &starts},
      {"place 1 keeps one", {{1, &starts}, {3, &quiet}}, &starts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("data/runs");
    std::string plays = DEMO_SCRIPT;
    for (const Kept& kept : c.kept) {
      const int score = flow_->hiscores[static_cast<std::size_t>(kept.place - 1)];
      const std::string text = *kept.run + std::to_string(score) + "\n";
      std::string error;
      ASSERT_TRUE(kept_run_write(gameflow_ranking_path(flow_), text, score, &error)) << error;
      if (kept.run == c.plays) {
        plays = (dir_.path() / "plays.txt").string();
        write_file(plays, text);
      }
    }
    demo_ = title_demo_start(1);
    for (int i = 0; i < 3 * DEMO_IDLE_TICKS && demo_.playing == 0; ++i) ticks(1);
    ASSERT_EQ(demo_.playing, 1);
    ticks(200);
    EXPECT_TRUE(frame_is_sim(plays, 200));
    title_demo_stop(&demo_, flow_);
  }
}

// The demo says what it is over the picture, as a replay says its speed, and never in the
// frame; the marker goes with the demo.
TEST_F(TitleDemoTest, ADemoMarkerLiesOverThePictureWhileItPlays) {
  demo_ = title_demo_start(1);
  ticks(2 + DEMO_IDLE_TICKS);
  ASSERT_EQ(demo_.playing, 1);
  ticks(200);
  EXPECT_STREQ(display_->marker.data(), "DEMO");
  // The design's view draws the words onto the frame it shows: what the window holds is
  // the frame of the tick with the marker over it.
  const std::vector<Uint32> shown = pixels_of(display_->window);
  EXPECT_TRUE(frame_is_sim(DEMO_SCRIPT, 200)) << "the frame itself is the run's";
  EXPECT_NE(pixels_of(display_->window), shown) << "the marker shows";
  view_draw_marker(display_->view, display_->screen, "DEMO");
  EXPECT_EQ(pixels_of(display_->window), shown) << "and shows only the marker, where it lies";
  ticks(1, SDLK_z);
  ASSERT_EQ(demo_.playing, 0);
  EXPECT_STREQ(display_->marker.data(), "");
}

TEST_F(TitleDemoTest, AKeyDuringTheQuietTitleStartsTheTwentySecondsAgain) {
  demo_ = title_demo_start(1);
  ticks(1000);
  ticks(1, SDLK_LSHIFT);  // a key that means nothing still counts
  ticks(DEMO_IDLE_TICKS - 1);
  EXPECT_EQ(demo_.playing, 0);
  ticks(1);
  EXPECT_EQ(demo_.playing, 1);
}

TEST_F(TitleDemoTest, AStartKeyEndsTheDemoAndStartsNoRun) {
  demo_ = title_demo_start(1);
  ticks(2 + DEMO_IDLE_TICKS);
  ASSERT_EQ(demo_.playing, 1);
  ticks(516);  // late into the demo's stage: items have drawn from the generator
  ticks(1, SDLK_z);
  EXPECT_EQ(demo_.playing, 0);
  EXPECT_EQ(sound_hushed(), 0) << "the sound is the player's again";
  EXPECT_EQ(sound_levels().mute, 0);
  ticks(100);
  EXPECT_EQ(flow_->state, FLOW_TITLE) << "the press was spent on ending the demo";
  EXPECT_EQ(flow_->score, 0);
  EXPECT_EQ(read_file("data/hiscore.dat"), ranking_) << "no ranking changes";
  // The generator stands where it stood: the next run draws what it would have drawn.
  const int next = std::rand();
  std::srand(1);
  EXPECT_EQ(next, std::rand());
}

// The mute key and the page's Mute button while the demo plays, as the desktop's session
// and the page apply them: each press turns the player's mute, the demo stays silent
// either way, and the player's last choice is what sounds after it.
TEST_F(TitleDemoTest, MuteDuringTheDemoIsThePlayersChoiceAndTheDemoStaysSilent) {
  const SoundLevels chosen{50, 100, 0};
  sound_set_levels(chosen);
  demo_ = title_demo_start(1);
  ticks(2 + DEMO_IDLE_TICKS);
  ASSERT_EQ(demo_.playing, 1);
  const auto mute_key = [] { sound_set_levels(sound_keys_apply(sound_levels(), INPUT_REQ_MUTE)); };
  for (const int muted : {1, 0, 1}) {
    mute_key();
    EXPECT_EQ(sound_levels(), (SoundLevels{50, 100, muted})) << "the player's mute";
    EXPECT_EQ(sound_hushed(), 1) << "the demo stays silent";
    ticks(10);
    EXPECT_EQ(demo_.playing, 1) << "the button is no press that ends the demo";
  }
  ticks(1, SDLK_z);
  ASSERT_EQ(demo_.playing, 0);
  EXPECT_EQ(sound_hushed(), 0);
  EXPECT_EQ(sound_levels(), (SoundLevels{50, 100, 1})) << "the player's choice holds after the demo";
  sound_set_levels(SoundLevels{});
}

TEST_F(TitleDemoTest, ItEndsAfterSixtySecondsOrAtItsLastTick) {
  write_file(DEMO_SHIPPED_RUN, "5000 0\n");
  demo_ = title_demo_start(1);
  ticks(2 + DEMO_IDLE_TICKS);
  ASSERT_EQ(demo_.playing, 1);
  ticks(DEMO_MAX_TICKS);
  EXPECT_EQ(demo_.playing, 1);
  ticks(1);
  EXPECT_EQ(demo_.playing, 0) << "60 s and no more";
  EXPECT_EQ(flow_->state, FLOW_LOAD_TITLE);
  write_file(DEMO_SHIPPED_RUN, "10 0\n");
  ticks(2 + DEMO_IDLE_TICKS);
  ASSERT_EQ(demo_.playing, 1);
  ticks(11);
  EXPECT_EQ(demo_.playing, 0) << "the run's own end";
}

// The demo shipped with the game names the game's own stages as they are, fits in the
// demo's minute and plays to the score its trailer says.
TEST(ShippedDemo, NamesTheGamesOwnStagesAndReplaysToItsTrailer) {
  const std::string game = shipped_game_dir();
  if (game.empty()) GTEST_SKIP() << "no game content";
  TempWorkDir dir;
  copy_shipped_game(game, dir.path());
  InputScript script;
  RunHeader header;
  StageSource source = STAGE_SOURCE_GAME;
  StageSet set{};
  std::string error;
  ASSERT_TRUE(replay_recording_load(DEMO_SHIPPED_RUN, &source, &set, &script, &header, &error)) << error;
  EXPECT_EQ(header.stages, RUN_STAGES_MAIN);
  EXPECT_EQ(source, STAGE_SOURCE_GAME);
  EXPECT_EQ(header.draws, 0);
  EXPECT_LE(script.total_ticks, DEMO_MAX_TICKS);
  const std::string text = read_file(DEMO_SHIPPED_RUN);
  ASSERT_NE(text.find("# zelq-block run 2\n"), std::string::npos);
  const std::size_t trailer = text.rfind("# end tick ");
  ASSERT_NE(trailer, std::string::npos);
  long long ticks = 0, score = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + trailer, "# end tick %lld score %lld", &ticks, &score), 2);
  const SimResult sim = run_sim({"--data", dir.path().string(), "--input", DEMO_SHIPPED_RUN, "--trace", "trace.txt"});
  ASSERT_EQ(sim.status, 0) << sim.err;
  const std::vector<Json> trace = read_trace("trace.txt");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(static_cast<long long>(trace.size()), ticks);
  EXPECT_EQ(trace.back()["score"].i(), score);
  EXPECT_GT(score, 0) << "a demo worth watching breaks blocks";
}

}  // namespace
