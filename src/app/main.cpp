// The game's entry point: start-up, the frame loop and shutdown, each in a fixed order.
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/frame_loop.h"
#include "app/input_options.h"
#include "app/recording.h"
#include "app/startup.h"
#include "app/tick_input.h"
#include "flow/gameflow.h"
#include "input/input.h"
#include "render/display.h"
#include "sound/sound.h"

namespace {

constexpr Uint32 SDL_SUBSYSTEMS = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK;
static_assert(SDL_SUBSYSTEMS == 0x231);
constexpr int SCREEN_WIDTH = 480;
constexpr int SCREEN_HEIGHT = 272;
constexpr int SCREEN_BPP = 32;
constexpr const char* WINDOW_CAPTION = "ZELQ - block";
constexpr unsigned RANDOM_SEED = 1;  // every run draws the same pseudo-random sequence

constexpr int EXIT_USAGE = 2;  // bad command line, unreadable or malformed recording

struct Game {
  Display* display;
  GameFlow* flow;
  TickInput input;
};

std::uint32_t hook_now(void*) { return SDL_GetTicks(); }
void hook_sleep(void*, std::uint32_t ms) { SDL_Delay(ms); }
void hook_poll(void*) { input_poll(); }
int hook_tick(void* ctx, std::int32_t tick) {
  Game* game = static_cast<Game*>(ctx);
  // A replay that has run out runs no more ticks; the quit test below ends the game.
  if (tick_input_prepare(&game->input, game->flow, SDL_GetTicks()) == 0) return 1;
  return gameflow_tick(game->flow, tick);
}
int hook_quit_requested(void* ctx) {
  return input_quit_requested() != 0 || tick_input_replay_over(&static_cast<Game*>(ctx)->input) != 0;
}
void hook_present(void* ctx) { display_present(static_cast<Game*>(ctx)->display); }

}  // namespace

int main(int argc, char** argv) {
  InputOptions options;
  std::string error;
  if (!input_options_parse(argc, argv, &options, &error)) {
    std::fprintf(stderr, "zelq-block: %s\n%s", error.c_str(), INPUT_OPTIONS_USAGE);
    return EXIT_USAGE;
  }
  if (options.help) {
    std::fputs(INPUT_OPTIONS_USAGE, stdout);
    return 0;
  }
  InputScript replay;
  if (!options.replay_path.empty() && !input_script_load(options.replay_path, &replay, &error)) {
    std::fprintf(stderr, "zelq-block: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  Recording* recording = nullptr;
  if (!options.record_path.empty()) {
    // Before the window opens, so a path that cannot be written costs nothing.
    recording = recording_create(options.record_path, 0);
    if (recording == nullptr) {
      std::fprintf(stderr, "zelq-block: cannot write recording %s: %s\n",
                   options.record_path.c_str(), std::strerror(errno));
      return EXIT_FAILURE;
    }
  }

  if (const int status = startup_open_sdl("zelq-block", SDL_SUBSYSTEMS); status != 0) {
    recording_destroy(recording);
    return status;
  }
  input_open();
  input_set_mouse(options.no_mouse ? 0 : 1);
  sound_open();  // without audio the game runs silently
  Game game{};
  game.display = display_create(SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_BPP);
  if (game.display == nullptr || game.display->screen == nullptr) {
    // Everything after this point draws through the display; there is no way on.
    display_destroy(game.display);
    const char* why = SDL_GetError();
    std::fprintf(stderr, "zelq-block: cannot open the %dx%d window%s%s\n", SCREEN_WIDTH,
                 SCREEN_HEIGHT, why[0] != '\0' ? ": " : "", why);
    sound_close();
    input_close();
    SDL_Quit();
    recording_destroy(recording);
    return EXIT_FAILURE;
  }
  display_set_caption(game.display, WINDOW_CAPTION);
  FrameLoop loop = frame_loop_start(SDL_GetTicks());
  std::srand(RANDOM_SEED);
  game.flow = gameflow_create(game.display);  // none is survivable: every tick returns 0
  game.input.view = POINTER_LANDSCAPE;
  game.input.mouse = options.no_mouse ? 0 : 1;
  game.input.recording = recording;
  if (!options.replay_path.empty()) {
    game.input.replay = &replay;
    // A replayed run still enters the ranking shown on the title, as it did when it
    // was played, but the player's ranking file is left alone.
    if (game.flow != nullptr) game.flow->hiscore_saving = 0;
  }

  const FrameHooks hooks{&game, hook_now, hook_sleep, hook_poll, hook_tick, hook_quit_requested,
                         hook_present};
  while (frame_loop_step(&loop, hooks) != 0) {
  }

  const int recorded = recording == nullptr || recording_finish(recording, gameflow_score(game.flow));
  recording_destroy(recording);
  gameflow_destroy(game.flow);
  display_destroy(game.display);
  sound_close();
  input_close();
  SDL_Quit();
  return recorded != 0 ? 0 : EXIT_FAILURE;
}
