// The game's entry point: start-up, the frame loop and shutdown, each in a fixed order.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "app/frame_loop.h"
#include "app/options.h"
#include "app/session.h"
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

struct Game {
  Display* display;
  GameFlow* flow;
};

std::uint32_t hook_now(void*) { return SDL_GetTicks(); }
void hook_sleep(void*, std::uint32_t ms) { SDL_Delay(ms); }
void hook_poll(void*) { input_poll(); }
int hook_tick(void* ctx, std::int32_t tick) { return gameflow_tick(static_cast<Game*>(ctx)->flow, tick); }
int hook_quit_requested(void*) { return input_quit_requested(); }
void hook_present(void* ctx) { display_present(static_cast<Game*>(ctx)->display); }

// --help, --version and a bad command line end the program before SDL starts; returns
// the exit status then, or -1 to go on.
int answer_options(const Options& options) {
  switch (options.action) {
    case OPTIONS_HELP: std::fputs(OPTIONS_USAGE, stdout); return EXIT_SUCCESS;
    case OPTIONS_VERSION: std::puts("zelq-block " ZELQ_VERSION); return EXIT_SUCCESS;
    case OPTIONS_ERROR:
      std::fprintf(stderr, "zelq-block: %s\n%s", options.error.data(), OPTIONS_USAGE);
      return 2;
    case OPTIONS_RUN: break;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = options_parse(argc, argv);
  if (const int status = answer_options(options); status >= 0) return status;
  if (SDL_Init(SDL_SUBSYSTEMS) != 0) return -1;
  input_open();
  sound_open();  // without audio the game runs silently
  Game game{};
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
    return EXIT_FAILURE;
  }
  display_set_caption(game.display, WINDOW_CAPTION);
  SDL_ShowCursor(SDL_DISABLE);
  session.display = game.display;
  input_set_view(session.choice.turn);
  FrameLoop loop = frame_loop_start(SDL_GetTicks());
  std::srand(RANDOM_SEED);
  game.flow = gameflow_create(game.display);  // none is survivable: every tick returns 0

  const FrameHooks hooks{&game, hook_now, hook_sleep, hook_poll, hook_tick, hook_quit_requested,
                         hook_present};
  const std::uint32_t loop_start = SDL_GetTicks();
  for (;;) {
    if (session.paused != 0) {
      if (session_paused_step(&session) == 0) break;
      if (session.paused == 0) frame_loop_resume(&loop, SDL_GetTicks());
      continue;
    }
    if (frame_loop_step(&loop, hooks) == 0) break;
    session_handle(&session, input_take_requests());
  }
  // For the benchmarks: how many ticks the loop reached in how much time.
  if (const char* report = std::getenv("ZELQ_TICK_REPORT"); report != nullptr && report[0] == '1') {
    std::fprintf(stderr, "zelq-block: %d ticks in %u ms\n", static_cast<int>(loop.tick_count),
                 static_cast<unsigned>(SDL_GetTicks() - loop_start));
  }

  gameflow_destroy(game.flow);
  display_destroy(game.display);
  sound_close();
  input_close();
  SDL_Quit();
  return 0;
}
