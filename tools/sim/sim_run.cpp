/*
 * Parses the command line, then either checks one recording and prints its verdict or plays the
 * game for a fixed number of ticks. In a run, each tick takes a mask from the script or the bot,
 * sends the change through SDL's queue to the input module, steps the flow, and then writes the
 * trace, saves pictures and presents the frame. The working directory changes to the data folder
 * partway through the setup, so the caller's relative paths are resolved or used before that.
 */
#include "sim_run.h"

#include "app/recording.h"
#include "app/run_verify.h"
#include "app/stage_source.h"
#include "flow/gameflow.h"
#include "input/input.h"
#include "render/display.h"
#include "sim_bot.h"
#include "sim_events.h"
#include "input/input_script.h"
#include "sim_trace.h"
#include "sound/sound.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* PROG = "zelq-block-sim";

// Paths on the command line are the caller's, so they are taken relative to the
// directory the simulator was started in, not to DIR.
std::string from_start_dir(const std::string& start, const std::string& path) {
  // An empty path stays empty, so an option that was not given still reads as absent. Started in
  // /tmp, a.bmp becomes /tmp/a.bmp.
  if (path.empty() || path[0] == '/') return path;
  return start + "/" + path;
}

// Closes the trace on the early error returns. The normal end of the run closes it by hand and
// sets f to null, so it is not closed twice.
struct FileCloser {
  std::FILE* f = nullptr;
  ~FileCloser() {
    if (f != nullptr) std::fclose(f);
  }
};

// Draws the tick's frame the way display_present does, but keeps it long enough to save
// it: the normal present then shows and clears as it always does.
bool save_frame(Display* display, const std::string& path, bool already_drawn) {
  if (display == nullptr || display->screen == nullptr) return false;
  if (!already_drawn) display_draw_sprites(display);
  return SDL_SaveBMP(display->screen, path.c_str()) == 0;
}

}  // namespace

// Bad arguments, recordings and stage sets are refused before SDL_Init, so those returns have no
// SDL state to tear down.
int sim_run(const SimArgs& args) {
  InputScript script;
  RunHeader header;
  std::string script_message;
  // The path is used as given, so the recording must be loaded before chdir.
  if (!args.input_path.empty() && !recording_load(args.input_path, &script, &header, &script_message)) {
    std::fprintf(stderr, "%s: %s\n", PROG, script_message.c_str());
    return SIM_EXIT_USAGE;
  }
  // --ticks 0 counts as given and plays nothing; a negative value falls back to the script's
  // length.
  const std::int64_t total = args.ticks >= 0 ? args.ticks : script.total_ticks;

  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) {
    std::fprintf(stderr, "%s: cannot tell the working directory: %s\n", PROG, std::strerror(errno));
    return SIM_EXIT_FAILED;
  }
  std::vector<SimShot> shots = args.shots;
  for (SimShot& shot : shots) shot.path = from_start_dir(cwd, shot.path);
  // The tick loop walks the shots with a single index, so their ticks must ascend. The stable sort
  // keeps shots of the same tick in command-line order.
  std::stable_sort(shots.begin(), shots.end(),
                   [](const SimShot& a, const SimShot& b) { return a.tick < b.tick; });
  // After the sort the last shot has the largest tick, so one test covers them all: with 100
  // ticks, a shot at 101 is refused.
  if (!shots.empty() && shots.back().tick > total) {
    std::fprintf(stderr, "%s: --shot tick %lld is after the last tick, %lld\n", PROG,
                 static_cast<long long>(shots.back().tick), static_cast<long long>(total));
    return SIM_EXIT_USAGE;
  }

  FileCloser trace;
  if (!args.trace_path.empty()) {
    const std::string path = from_start_dir(cwd, args.trace_path);
    trace.f = std::fopen(path.c_str(), "wb");
    if (trace.f == nullptr) {
      std::fprintf(stderr, "%s: cannot write trace %s: %s\n", PROG, path.c_str(), std::strerror(errno));
      return SIM_EXIT_FAILED;
    }
  }
  StageSet set{};
  std::string set_error;
  // A set's ranking is kept in the data folder the run was given, never the player's own:
  // a bot's scores are not the player's.
  StageSource source = stage_source_prepare(from_start_dir(cwd, args.stages_dir), args.play_code,
                                            from_start_dir(cwd, args.data_dir), &set, &set_error);
  if (source == STAGE_SOURCE_BAD) {
    std::fprintf(stderr, "%s: %s\n", PROG, set_error.c_str());
    return SIM_EXIT_USAGE;
  }
  // data_dir is still relative to the start directory here; from this point relative paths resolve
  // inside it.
  if (chdir(args.data_dir.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot enter data directory %s: %s\n", PROG, args.data_dir.c_str(),
                 std::strerror(errno));
    return SIM_EXIT_USAGE;
  }
  // A recording plays the stages it was made on (the game's own read in DIR), or not at all.
  if (!stage_source_for_recording(header, &source, &set, &set_error)) {
    std::fprintf(stderr, "%s: %s: %s\n", PROG, args.input_path.c_str(), set_error.c_str());
    return SIM_EXIT_USAGE;
  }

  // No window and no sound card: the dummy drivers, unless the caller chose others.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  // Both variables must be set before SDL_Init, which chooses its drivers from them.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
    std::fprintf(stderr, "%s: SDL_Init failed: %s\n", PROG, SDL_GetError());
    return SIM_EXIT_FAILED;
  }
  input_open();
  sound_open();
  Display* display = display_create(480, 272, 32);
  if (display == nullptr || display->screen == nullptr) {
    // SDL keeps this text in its own buffer, so it is printed before the teardown calls can change
    // it.
    const char* why = SDL_GetError();
    std::fprintf(stderr, "%s: cannot open the 480x272 screen%s%s\n", PROG, why[0] != '\0' ? ": " : "", why);
    display_destroy(display);
    sound_close();
    input_close();
    SDL_Quit();
    return SIM_EXIT_FAILED;
  }
  display_set_caption(display, "ZELQ - block");
  run_seed_generator(header.draws);
  GameFlow* flow = gameflow_create(display);
  // A run this replay keeps starts after the draws the recording began with, too.
  if (flow != nullptr) flow->draws = header.draws;
  if (source == STAGE_SOURCE_SET) gameflow_use_set(flow, &set);

  int status = SIM_EXIT_OK;
  ScriptCursor cursor;
  SimBot bot;
  bot.miss_px = args.bot_miss_px;
  // Zero leaves the bot's own default, BOT_BALLS_WANTED.
  if (args.bot_balls > 0) bot.balls_wanted = args.bot_balls;
  // The mask delivered on the previous tick. It starts at 0, so buttons in the first mask arrive
  // as presses.
  std::uint32_t held = 0;
  std::size_t next_shot = 0;
  std::string line;
  std::vector<SoundRequest> sounds;
  bool ending_seen = false;
  for (std::int64_t t = 1; t <= total && status == SIM_EXIT_OK; ++t) {
    std::uint32_t mask = 0;
    // The script is asked first on each tick, even with --bot; the bot chooses only when the
    // script supplies no mask. It then sees the flow as the previous tick left it.
    const bool scripted = input_script_next(script, &cursor, &mask);
    if (args.bot && !scripted) mask = sim_bot_next_mask(&bot, flow);
    if (sim_push_mask_events(held, mask) != 0) {
      std::fprintf(stderr, "%s: tick %lld: SDL's event queue is full\n", PROG,
                   static_cast<long long>(t));
      status = SIM_EXIT_FAILED;
      break;
    }
    held = mask;
    input_poll();
    // Cleared just before the tick, so the trace line lists this tick's sounds and no older ones.
    sound_log_clear();
    gameflow_tick(flow, static_cast<int>(t));
    if (trace.f != nullptr) {
      sounds.clear();
      for (int i = 0; i < sound_log_count(); ++i) sounds.push_back(sound_log_at(i));
      line.clear();
      sim_trace_append(&line, TraceTick{static_cast<int>(t), input_held(0), input_pressed(0), flow,
                                        sounds.data(), static_cast<int>(sounds.size()),
                                        args.sprites ? display : nullptr});
      if (std::fwrite(line.data(), 1, line.size(), trace.f) != line.size()) {
        std::fprintf(stderr, "%s: cannot write trace: %s\n", PROG, std::strerror(errno));
        status = SIM_EXIT_FAILED;
      }
    }
    // Every picture of this tick is of the one frame drawn for it.
    for (bool drawn = false; next_shot < shots.size() && shots[next_shot].tick == t; ++next_shot) {
      if (!save_frame(display, shots[next_shot].path, drawn)) {
        std::fprintf(stderr, "%s: cannot save screenshot %s at tick %lld\n", PROG,
                     shots[next_shot].path.c_str(), static_cast<long long>(t));
        // A failure here does not leave the loop at once: other shots of this tick are still tried
        // and the frame is presented, then the loop condition ends the run.
        status = SIM_EXIT_FAILED;
      }
      drawn = true;
    }
    display_present(display);
    if (flow != nullptr) {
      // The opening title does not stop the run, because ending_seen is still false then. The test
      // comes after the trace and present, so the stopping tick is complete.
      if (args.stop_after_ending && ending_seen && flow->state == FLOW_TITLE) break;
      ending_seen = ending_seen || flow->state == FLOW_ENDING_START;
    }
  }

  // Teardown runs in the reverse order of setup: the flow goes before the display it was created
  // with, and SDL_Quit comes last.
  gameflow_destroy(flow);
  display_destroy(display);
  sound_close();
  input_close();
  SDL_Quit();
  if (trace.f != nullptr) {
    // Buffered data may reach the disk only now, so a full disk can show up here after every
    // fwrite succeeded. An earlier failure keeps its own status and message.
    const bool bad = std::fclose(trace.f) != 0;
    trace.f = nullptr;
    if (bad && status == SIM_EXIT_OK) {
      std::fprintf(stderr, "%s: cannot finish trace: %s\n", PROG, std::strerror(errno));
      status = SIM_EXIT_FAILED;
    }
  }
  return status;
}

int sim_verify(const SimArgs& args) {
  std::string text;
  std::string message;
  RunVerdict verdict{};
  if (!input_script_read_text(args.verify_path, &text, &message)) {
    // An unreadable file becomes a verdict too, so stdout still gets its JSON line and the exit
    // status comes from the same field.
    verdict.status = RUN_VERIFY_UNREADABLE;
    verdict.error = message;
  } else {
    verdict = run_verify_stages(text, args.data_dir, args.stages_dir, RunVerifyLimits{args.max_ticks});
  }
  std::printf("%s\n", run_verdict_json(verdict).c_str());
  if (verdict.status == RUN_VERIFY_UNREADABLE) std::fprintf(stderr, "%s: %s\n", PROG, verdict.error.c_str());
  return verdict.status;
}

int sim_main(int argc, const char* const* argv) {
  SimArgs args;
  std::string error;
  if (!sim_args_parse(argc, argv, &args, &error)) {
    std::fprintf(stderr, "%s: %s\n%s", PROG, error.c_str(), SIM_USAGE);
    return SIM_EXIT_USAGE;
  }
  // Help is tested before --verify, so it wins when both are given. Requested usage goes to
  // stdout, while usage after an error goes to stderr.
  if (args.help) {
    std::fputs(SIM_USAGE, stdout);
    return SIM_EXIT_OK;
  }
  if (!args.verify_path.empty()) return sim_verify(args);
  return sim_run(args);
}
