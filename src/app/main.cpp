// The game's entry point: start-up, the frame loop and shutdown, each in a fixed order.
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/frame_loop.h"
#include "app/game_setup.h"
#include "app/options.h"
#include "app/press_hint.h"
#include "app/set_label.h"
#include "app/recording.h"
#include "app/replay_control.h"
#include "app/replay_run.h"
#include "app/run_marks.h"
#include "app/run_switch.h"
#include "app/stage_source.h"
#include "app/startup.h"
#include "app/title_demo.h"
#include "app/session.h"
#include "app/tick_input.h"
#include "app/world_handoff.h"
#include "app/user_folders.h"
#include "flow/editor.h"
#include "flow/gameflow.h"
#include "flow/kept_runs.h"
#include "input/input.h"
#include "render/display.h"
#include "sound/sound.h"
#include "platform/random.h"

namespace {

constexpr int EXIT_USAGE = 2;  // bad command line, unreadable or malformed recording

struct Game {
  Display* display;
  GameFlow* flow;
  Editor* editor;      // --edit: the editor runs in place of the game flow
  ReplayRun* replay;   // --replay, --watch: the run played back in place of the game flow
  TitleDemo demo;      // the title's demo, off unless asked for
  RunSwitch run;       // which of them each tick reaches
  int hints;           // --hints: the waiting stage's hint over the picture
  RunMarks marks;      // the title's places that keep a run, marked over the picture
};

std::uint32_t hook_now(void*) { return SDL_GetTicks(); }
void hook_sleep(void*, std::uint32_t ms) { SDL_Delay(ms); }
void hook_poll(void*) { input_poll(); }
int hook_tick(void* ctx, std::int32_t tick) {
  return run_switch_tick(&static_cast<Game*>(ctx)->run, tick, SDL_GetTicks());
}
int hook_quit_requested(void* ctx) { return run_switch_over(&static_cast<Game*>(ctx)->run); }
void hook_present(void* ctx) {
  Game* game = static_cast<Game*>(ctx);
  if (game->hints != 0) display_set_hint(game->display, press_hint(run_switch_flow(&game->run), 0));
  display_set_label(game->display, set_label(&game->run).c_str());
  display_set_run_marks(game->display, run_marks_update(&game->marks, &game->run));
  display_present(game->display);
}

// --watch N: the kept run of place N of the ranking the game would show (the set's with
// --stages); "" when there is none.
std::string watched_run(int place, const StageSet* set) {
  GameFlow* probe = gameflow_create(nullptr);  // reads the ranking, draws nothing
  if (probe == nullptr) return "";
  if (set != nullptr) gameflow_use_set(probe, set);
  std::string path = kept_run_path(gameflow_ranking_path(probe), probe->hiscores, place);
  gameflow_destroy(probe);
  return path;
}

// --help, --version, --print-paths and a bad command line end the program before SDL
// starts; returns the exit status then, or -1 to go on.
int answer_options(const Options& options) {
  switch (options.action) {
    case OPTIONS_HELP: std::fputs(OPTIONS_USAGE, stdout); return EXIT_SUCCESS;
    case OPTIONS_VERSION: std::puts("zelq-block " ZELQ_VERSION); return EXIT_SUCCESS;
    case OPTIONS_KEYS: {
      int loaded = 0;
      const Settings settings =
          session_read_settings(settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), &loaded);
      std::fputs(keymap_describe(settings.keymap).c_str(), stdout);
      return EXIT_SUCCESS;
    }
    case OPTIONS_PATHS: {
      std::string text;
      std::string error;
      if (!user_folders_text(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                             &text, &error)) {
        std::fprintf(stderr, "zelq-block: %s\n", error.c_str());
        return EXIT_FAILURE;
      }
      std::fputs(text.c_str(), stdout);
      return EXIT_SUCCESS;
    }
    case OPTIONS_ERROR:
      std::fprintf(stderr, "zelq-block: %s\n%s", options.error.data(), options_synopsis().c_str());
      return EXIT_USAGE;
    case OPTIONS_RUN: break;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (world_handoff_wanted(argc, argv)) return world_handoff(argv);
  const Options options = options_parse(argc, argv);
  if (const int status = answer_options(options); status >= 0) return status;
  std::string error;
  StageSet set{};
  StageSource source = stage_source_prepare(options.stages_dir, options.play_code,
                                            stage_source_data_folder(), &set, &error);
  if (source == STAGE_SOURCE_BAD) {
    std::fprintf(stderr, "zelq-block: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  std::string replay_path = options.input.replay_path;
  if (options.watch_place != 0) {
    const bool of_set = source == STAGE_SOURCE_SET;
    replay_path = watched_run(options.watch_place, of_set ? &set : nullptr);
    if (replay_path.empty()) {
      std::fprintf(stderr, "zelq-block: place %d of the %s has no kept run\n", static_cast<int>(options.watch_place),
                   of_set ? "set's ranking" : "ranking");
      return EXIT_USAGE;
    }
  }
  InputScript replay;
  RunHeader replay_header;  // none: the generator starts from its seed
  const ReplayOf replay_of = options.watch_place != 0 ? REPLAY_OF_RANKING : REPLAY_OF_FILE;
  if (!replay_path.empty() &&
      !replay_recording_load(replay_path, &source, &set, &replay, &replay_header, &error, replay_of)) {
    std::fprintf(stderr, "zelq-block: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  // After the recording had its say: a code recording plays its code.
  const StageSet* replay_set = source == STAGE_SOURCE_SET ? &set : nullptr;
  Recording* recording = nullptr;
  if (!options.input.record_path.empty()) {
    // Before the window opens, so a path that cannot be written costs nothing. The
    // recording starts with the program: no draws before it but a replay's own.
    const RunHeader header = run_header_for(replay_set, replay_header.draws);
    std::string why;
    recording = recording_create(options.input.record_path, 0, run_header_format(header), &why);
    if (recording == nullptr) {
      std::fprintf(stderr, "zelq-block: cannot write recording %s: %s\n",
                   options.input.record_path.c_str(), why.c_str());
      return EXIT_FAILURE;
    }
  }

  if (const int status = startup_open_sdl("zelq-block", SDL_SUBSYSTEMS); status != 0) {
    recording_destroy(recording);
    return status;
  }
  // The loop reads the clock with SDL_GetTicks and waits with SDL_Delay, and neither needs
  // the timer subsystem; SDL 1.2 keeps that subsystem as a thread waking every
  // millisecond, which on the title cost more CPU than drawing the game.
  SDL_QuitSubSystem(SDL_INIT_TIMER);
  input_open();
  input_set_mouse(options.input.no_mouse ? 0 : 1);
  sound_open();  // without audio the game runs silently
  Game game{};
  ReplayRun replayed{};
  Session session = session_start(options);
  const View view = session_view(session);
  game.display = display_create_with_view(SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_BPP, view);
  if (game.display == nullptr || game.display->screen == nullptr) {
    // Everything after this point draws through the display; there is no way on.
    display_destroy(game.display);
    const char* why = SDL_GetError();
    std::fprintf(stderr, "zelq-block: cannot open the %dx%d window%s%s\n", view.window_w,
                 view.window_h, why[0] != '\0' ? ": " : "", why);
    sound_close();
    input_close();
    SDL_Quit();
    recording_destroy(recording);
    return EXIT_FAILURE;
  }
  display_set_caption(game.display, WINDOW_CAPTION);
  // The editor is pointed at with the mouse; play hides the pointer over the picture.
  SDL_ShowCursor(options.edit_path.empty() ? SDL_DISABLE : SDL_ENABLE);
  session.display = game.display;
  input_set_view(session.choice.turn);
  FrameLoop loop = frame_loop_start(SDL_GetTicks());
  session.loop = &loop;
  random_seed(RANDOM_SEED);
  if (!options.edit_path.empty()) {
    // Keys and clicks reach the editor one by one, and Escape is the editor's to judge.
    input_set_typing(1);
    game.editor = editor_create(game.display, options.edit_path, &error);
    if (game.editor == nullptr) {
      std::fprintf(stderr, "zelq-block: %s\n", error.c_str());
      display_destroy(game.display);
      sound_close();
      input_close();
      SDL_Quit();
      recording_destroy(recording);
      return EXIT_FAILURE;
    }
  } else if (!replay_path.empty()) {
    // A replayed run still enters the ranking shown on the title, as it did when it
    // was played, but the player's ranking file is left alone. No flow is survivable:
    // the replay runs no tick and ends.
    replay_run_start(&replayed, game.display, &replay, replay_set, replay_header.draws);
    replayed.input.recording = recording;
    game.replay = &replayed;
  } else {
    game.flow = gameflow_create(game.display);  // none is survivable: every tick returns 0
    if (source == STAGE_SOURCE_SET) gameflow_use_set(game.flow, &set);
  }
  game.run.flow = game.flow;
  game.run.editor = game.editor;
  game.run.replay = game.replay;
  game.run.input.view = &game.display->view;  // follows every view change
  game.run.input.mouse = options.input.no_mouse ? 0 : 1;
  game.run.input.recording = recording;
  game.hints = options.hints == 1 ? 1 : 0;
  // A recording of the whole session holds the title's ticks as well, and a demo in
  // among them would not replay.
  game.demo = title_demo_start(session.demo != 0 && recording == nullptr && game.flow != nullptr);
  game.run.demo = &game.demo;
  ReplayControl control = replay_control_start();
  // The marker is on from the first frame.
  if (game.replay != nullptr) replay_run_act(game.replay, &control, &loop, SDL_GetTicks());

  const FrameHooks hooks{&game, hook_now, hook_sleep, hook_poll, hook_tick, hook_quit_requested,
                         hook_present};
  const std::uint32_t loop_start = SDL_GetTicks();
  for (;;) {
    if (session.paused != 0) {
      if (session_paused_step(&session) == 0) break;
      // The editor answers a close or a quit key even now; its run is over, so the
      // pause is too.
      if (session.paused != 0 && run_switch_paused(&game.run) != 0) session_handle(&session, INPUT_REQ_PAUSE);
      if (run_switch_over(&game.run) != 0) break;
    } else {
      if (frame_loop_step(&loop, hooks) == 0) break;
      session_handle(&session, run_switch_requests(&game.run, input_take_requests()));
      if (session.lost != 0) break;
    }
    if (game.replay == nullptr) continue;
    control = replay_control_apply(control, session.replay_requests, session.paused);
    session.replay_requests = 0;
    if (replay_run_act(game.replay, &control, &loop, SDL_GetTicks()) != 0) session.repaint = 1;
    // A tick stepped while paused can be the last.
    if (game.replay->over != 0) break;
  }
  // For the benchmarks: how many ticks the loop reached in how much time.
  if (const char* report = std::getenv("ZELQ_TICK_REPORT"); report != nullptr && report[0] == '1') {
    std::fprintf(stderr, "zelq-block: %d ticks in %u ms\n", static_cast<int>(loop.tick_count),
                 static_cast<unsigned>(SDL_GetTicks() - loop_start));
  }

  const GameFlow* played = game.replay != nullptr ? game.replay->flow : game.flow;
  const int recorded = recording == nullptr || recording_finish(recording, gameflow_score(played));
  recording_destroy(recording);
  replay_run_end(game.replay);
  title_demo_stop(&game.demo, game.flow);
  gameflow_destroy(game.flow);
  editor_destroy(game.editor);
  display_destroy(game.display);
  sound_close();
  input_close();
  SDL_Quit();
  return recorded != 0 && session.lost == 0 ? 0 : EXIT_FAILURE;
}
