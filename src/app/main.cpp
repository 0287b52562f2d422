// The game's entry point: start-up, the frame loop and shutdown, each in a fixed order.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "app/frame_loop.h"
#include "app/startup.h"
#include "flow/gameflow.h"
#include "input/input.h"
#include "render/display.h"
#include "sound/sound.h"

namespace {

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

}  // namespace

int main(int, char**) {
  if (SDL_Init(SDL_SUBSYSTEMS) != 0) return -1;
  input_open();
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
    return EXIT_FAILURE;
  }
  display_set_caption(game.display, WINDOW_CAPTION);
  FrameLoop loop = frame_loop_start(SDL_GetTicks());
  std::srand(RANDOM_SEED);
  game.flow = gameflow_create(game.display);  // none is survivable: every tick returns 0

  const FrameHooks hooks{&game, hook_now, hook_sleep, hook_poll, hook_tick, hook_quit_requested,
                         hook_present};
  while (frame_loop_step(&loop, hooks) != 0) {
  }

  gameflow_destroy(game.flow);
  display_destroy(game.display);
  sound_close();
  input_close();
  SDL_Quit();
  return 0;
}
