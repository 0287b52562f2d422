// The faster renderer (skipped frames, direct blits, run tables, no clear under an
// opaque picture) against the reference renderer kept in render_reference.h, on the
// shipped game played by the simulator's bot in this process: the screen after each
// present, skipped or not, must be the reference's frame bit for bit. Whatever the
// content is, the two renderers draw the same sprite table, so no recorded picture is
// needed. The whole game runs as FrameProofLong (ctest -L long); the quick suite plays
// the title, every stage and the ending for a while each, and checks the simulator's
// pictures too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "flow/gameflow.h"
#include "input/input.h"
#include "render_reference.h"
#include "sim_bot.h"
#include "sim_events.h"
#include "sim_run_support.h"
#include "sound/sound.h"

namespace {

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The game in this process, run tick by tick as the simulator runs it, with the bot at
// the pad, over a scratch copy of the shipped game, SDL on the dummy drivers.
class BotGame {
 public:
  explicit BotGame(const std::string& shipped) {
    copy_shipped_game(shipped, dir_.path());
    if (!sdl_.ok()) return;
    display_ = display_create(480, 272, 32);
    if (display_ == nullptr) return;
    input_open();
    std::srand(1);
    flow_ = gameflow_create(display_);
    reference_.reset(reference_target(display_->screen));
  }
  ~BotGame() {
    gameflow_destroy(flow_);
    display_destroy(display_);
    input_close();
    sound_log_clear();
  }
  BotGame(const BotGame&) = delete;
  BotGame& operator=(const BotGame&) = delete;

  bool ok() const { return sdl_.ok() && flow_ != nullptr && reference_ != nullptr; }
  GameFlow* flow() { return flow_; }
  long tick_count() const { return ticks_; }

  // One tick and the frame's present; false when the events could not be queued.
  bool step() {
    const std::uint32_t mask = sim_bot_next_mask(&bot_, flow_);
    if (sim_push_mask_events(held_, mask) != 0) return false;
    held_ = mask;
    input_poll();
    sound_log_clear();
    ++ticks_;
    gameflow_tick(flow_, static_cast<int>(ticks_));
    display_present(display_);
    if (flow_->state != last_state_) changed_at_ = ticks_;
    last_state_ = flow_->state;
    return true;
  }

  // True on the tick of a flow state change and the one after it (new pictures are
  // loaded and whole screens change there).
  bool near_state_change() const { return ticks_ - changed_at_ <= 1; }

  // The screen against the reference's frame of the current table. From the second
  // frame on, where the reference clears first.
  ::testing::AssertionResult matches_reference() {
    reference_draw(*display_, reference_.get());
    const long at = first_difference(display_->screen, reference_.get());
    if (at < 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "tick " << ticks_ << ", flow state " << flow_->state << ": pixel (" << at % 480
           << ", " << at / 480 << ") differs from the reference";
  }

  // The reference frame against a picture the simulator saved (24-bit: colours only).
  ::testing::AssertionResult reference_matches_picture(const std::string& path) {
    reference_draw(*display_, reference_.get());
    Surface saved(SDL_LoadBMP(path.c_str()));
    if (saved == nullptr) return ::testing::AssertionFailure() << "cannot read " << path;
    Surface same(SDL_ConvertSurface(saved.get(), reference_->format, SDL_SWSURFACE));
    const Uint32 rgb =
        reference_->format->Rmask | reference_->format->Gmask | reference_->format->Bmask;
    for (int y = 0; y < 272; ++y) {
      for (int x = 0; x < 480; ++x) {
        const auto* a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(same->pixels) +
                                                        y * same->pitch) +
                        x;
        const auto* b = reinterpret_cast<const Uint32*>(
                            static_cast<const Uint8*>(reference_->pixels) + y * reference_->pitch) +
                        x;
        if (((*a ^ *b) & rgb) != 0) {
          return ::testing::AssertionFailure()
                 << path << ": pixel (" << x << ", " << y << ") differs";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

 private:
  SdlSession sdl_;
  TempWorkDir dir_;
  Display* display_ = nullptr;
  GameFlow* flow_ = nullptr;
  Surface reference_;
  SimBot bot_;
  std::uint32_t held_ = 0;
  long ticks_ = 0;
  int last_state_ = -1;
  long changed_at_ = -10;
};

// Plays n ticks, comparing whenever should_check says so and around every flow state
// change. The first frame lies over the window's content and is not compared.
template <typename Check>
void play_and_compare(BotGame* game, long n, Check should_check) {
  for (long i = 0; i < n; ++i) {
    ASSERT_TRUE(game->step());
    const long t = game->tick_count();
    if (t >= 2 && (should_check(t) || game->near_state_change())) {
      ASSERT_TRUE(game->matches_reference());
    }
  }
}

TEST(FrameProof, TitleEveryStageAndTheEndingMatchTheReference) {
  const std::string shipped = shipped_game_dir();
  if (shipped.empty()) GTEST_SKIP() << "the shipped data/ folder is not there yet";
  BotGame game(shipped);
  ASSERT_TRUE(game.ok());

  // The title (the prompt blinks, the ranking stands still: mostly skipped frames), the
  // start of a run and the first stage: every tick at first, then every seventh.
  play_and_compare(&game, 2500, [](long t) { return t <= 150 || t % 7 == 0; });
  // Each stage for a while, its picture loaded afresh.
  for (int stage = 1; stage <= STAGE_COUNT; ++stage) {
    game.flow()->state = FLOW_NEW_RUN;
    ASSERT_TRUE(game.step());
    game.flow()->stage_number = stage;  // the setup on the next tick takes this stage
    play_and_compare(&game, 300, [](long t) { return t % 23 == 0; });
  }
  // The ending (a picture with an alpha channel, a panel crossing it) and the way back.
  game.flow()->state = FLOW_ENDING_START;
  play_and_compare(&game, 1200, [](long t) { return t % 19 == 0; });
}

TEST(FrameProof, SimulatorPicturesOfSkippedFramesAreTheFramesOfTheirTicks) {
  const std::string shipped = shipped_game_dir();
  if (shipped.empty()) GTEST_SKIP() << "the shipped data/ folder is not there yet";
  // Title ticks on which nothing moves (skipped presents), blink edges, the start of a
  // run and stage play.
  const std::set<long> shots = {2, 3, 29, 30, 31, 32, 59, 60, 61, 200, 400, 700, 1000, 1300};
  TempWorkDir pictures;
  write_file("none.txt", "");
  copy_shipped_game(shipped, pictures.path());
  std::vector<std::string> args = {"--data", ".",       "--input", "none.txt",
                                   "--bot",  "--ticks", "1300"};
  for (long t : shots) {
    args.push_back("--shot");
    args.push_back(std::to_string(t) + ":shot" + std::to_string(t) + ".bmp");
  }
  const SimResult run = run_sim(args);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string folder = pictures.path().string();

  BotGame game(shipped);
  ASSERT_TRUE(game.ok());
  while (game.tick_count() < 1300) {
    ASSERT_TRUE(game.step());
    if (shots.count(game.tick_count()) == 0) continue;
    EXPECT_TRUE(game.reference_matches_picture(folder + "/shot" +
                                               std::to_string(game.tick_count()) + ".bmp"));
  }
}

// The whole game: the bot plays from the title through every stage to the ending and
// back to the title, the screen compared every 500 ticks and around every change of
// flow state. Runs as the ctest entry frame_proof_long_run (label "long").
TEST(FrameProofLong, WholeGameMatchesTheReference) {
  if (std::getenv("ZELQ_LONG_TESTS") == nullptr) GTEST_SKIP() << "run it with ctest -L long";
  const std::string shipped = shipped_game_dir();
  if (shipped.empty()) GTEST_SKIP() << "the shipped data/ folder is not there yet";
  BotGame game(shipped);
  ASSERT_TRUE(game.ok());
  constexpr long LIMIT = 200000;  // the bot reaches the ending in about 63,000 ticks
  bool ending_seen = false;
  while (game.tick_count() < LIMIT) {
    play_and_compare(&game, 1, [](long t) { return t % 500 == 0; });
    if (::testing::Test::HasFatalFailure()) return;
    const int state = game.flow()->state;
    if (state == FLOW_ENDING_START || state == FLOW_ENDING) ending_seen = true;
    if (ending_seen && state == FLOW_TITLE) break;
  }
  EXPECT_TRUE(ending_seen) << "the bot did not reach the ending in " << LIMIT << " ticks";
  std::printf("compared through tick %ld\n", game.tick_count());
}

}  // namespace
