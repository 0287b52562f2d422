// The game's entry point in the browser. Start-up is the desktop's, step for step; then
// the browser's animation frames drive frame_loop_step in place of the desktop's while
// loop, since a page must hand control back to the browser after every frame instead
// of sleeping. What differs from the desktop lives here and in web_platform.cpp.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <string>

#include "app/browser_pacing.h"
#include "app/settings.h"
#include "app/sound_keys.h"
#include "app/frame_loop.h"
#include "app/game_setup.h"
#include "flow/gameflow.h"
#include "input/input.h"
#include "render/display.h"
#include "sound/sound.h"
#include "web_platform.h"

namespace {

// Lives as long as the page: the browser keeps calling run_frame until it is closed.
struct WebGame {
  Display* display;
  GameFlow* flow;
  FrameLoop loop;
  BrowserClock clock;
  int hidden;        // the tab is in the background
  int blurred;       // the page lost the keyboard focus
  int sound_opened;  // sound_open has been called
};

std::uint32_t hook_now(void*) { return SDL_GetTicks(); }
void hook_sleep(void*, std::uint32_t) {}  // the browser paces the frames
void hook_poll(void*) { input_poll(); }
int hook_tick(void* ctx, std::int32_t tick) { return gameflow_tick(static_cast<WebGame*>(ctx)->flow, tick); }
int hook_quit_requested(void*) { return input_quit_requested(); }
void hook_present(void* ctx) { display_present(static_cast<WebGame*>(ctx)->display); }

void set_paused(WebGame* game, int hidden, int blurred) {
  const int was_paused = game->hidden || game->blurred;
  game->hidden = hidden;
  game->blurred = blurred;
  const int paused = hidden || blurred;
  if (paused == was_paused) return;
  // Resuming starts the clock afresh: the time away is not caught up.
  if (!paused) game->clock = browser_clock_start(SDL_GetTicks());
  web_show_paused(paused);
}

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* event, void* data) {
  auto* game = static_cast<WebGame*>(data);
  set_paused(game, event->hidden, game->blurred);
  return EM_FALSE;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void* data) {
  auto* game = static_cast<WebGame*>(data);
  set_paused(game, game->hidden, 1);
  return EM_FALSE;
}

EM_BOOL on_focus(int, const EmscriptenFocusEvent*, void* data) {
  auto* game = static_cast<WebGame*>(data);
  set_paused(game, game->hidden, 0);
  return EM_FALSE;
}

std::string sound_lines(const SoundLevels& levels) {
  return "music " + std::to_string(levels.music) + "\neffects " + std::to_string(levels.effects) +
         "\nmute " + (levels.mute != 0 ? "yes" : "no") + "\n";
}

// The volume and mute keys and the page's mute button act as on the desktop, and the
// levels are kept in the browser for the next visit.
void handle_sound_keys(WebGame* game) {
  const std::uint32_t requests = input_take_requests() & SOUND_KEYS;
  if (requests == 0) return;
  const SoundLevels levels = sound_keys_apply(sound_levels(), requests);
  sound_set_levels(levels);
  display_set_notice(game->display, sound_keys_notice(levels, requests).c_str());
  web_sound_keep(sound_lines(levels), levels.mute);
}

void run_frame(void* data) {
  auto* game = static_cast<WebGame*>(data);
  if (game->hidden || game->blurred) return;
  // Browsers let a page make sound only once the player has pressed a key or clicked
  // in it, and opening audio is slow on a first visit; so sound is opened then, before
  // the tick that sees the key. The game's sound requests are the same either way.
  if (!game->sound_opened && web_player_has_interacted()) {
    sound_open();
    game->sound_opened = 1;
  }
  const std::int32_t due = browser_ticks_due(&game->clock, SDL_GetTicks());
  if (due == 0) return;  // nothing new to draw; the canvas keeps the last frame
  // The loop body runs skip_count + 1 ticks and then draws once.
  game->loop.skip_count = due - 1;
  const FrameHooks hooks{game, hook_now, hook_sleep, hook_poll, hook_tick, hook_quit_requested,
                         hook_present};
  // A page cannot close its own tab, so Escape and Q only cut the batch short, as
  // they do on the desktop, and the game goes on.
  frame_loop_step(&game->loop, hooks);
  handle_sound_keys(game);
  web_report_ticks(game->loop.tick_count);
}

}  // namespace

// The page's mute button: the same request as the M key.
extern "C" EMSCRIPTEN_KEEPALIVE void zelq_web_mute() { input_request(INPUT_REQ_MUTE); }

int main(int, char**) {
  if (SDL_Init(SDL_SUBSYSTEMS) != 0) {
    web_show_error("The game cannot start in this browser.");
    return -1;
  }
  input_open();
  // The page turns the canvas a quarter turn counterclockwise with CSS, scaled by whole
  // pixels without smoothing: the same picture as the desktop's upright view. So the
  // arrows and sticks are read as in that view, by the input module's own mapping.
  input_set_view(VIEW_UPRIGHT);
  // The pointer is off: the page's turned, scaled canvas does not give the window
  // coordinates the mouse steering expects, and a click on the page (such as on the
  // pause notice) must not press a game button.
  input_set_mouse(0);
  // The levels of an earlier visit; the mixer takes them when sound opens.
  const std::string saved = web_sound_saved();
  Settings kept{};
  std::string messages;
  if (settings_parse(saved.data(), saved.size(), &kept, &messages)) {
    sound_set_levels(kept.sound);
    web_sound_keep(sound_lines(kept.sound), kept.sound.mute);
  }
  auto* game = new WebGame{};
  game->display = display_create(SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_BPP);
  if (game->display == nullptr) {
    web_show_error("The game cannot draw in this browser.");
    delete game;
    input_close();
    SDL_Quit();
    return EXIT_FAILURE;
  }
  display_set_caption(game->display, WINDOW_CAPTION);
  game->loop = frame_loop_start(SDL_GetTicks());
  std::srand(RANDOM_SEED);
  web_saved_ranking_restore();  // before the flow reads the ranking
  game->flow = gameflow_create(game->display);
  game->clock = browser_clock_start(SDL_GetTicks());

  emscripten_set_visibilitychange_callback(game, EM_FALSE, on_visibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, game, EM_FALSE, on_blur);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, game, EM_FALSE, on_focus);
  // 0 frames per second: one call per animation frame of the browser. Never returns.
  emscripten_set_main_loop_arg(run_frame, game, 0, 1);
  return 0;
}
