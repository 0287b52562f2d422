// The game's entry point in the browser. Start-up is the desktop's, step for step; then
// the browser's animation frames drive frame_loop_step in place of the desktop's while
// loop, since a page must hand control back to the browser after every frame instead
// of sleeping. What differs from the desktop lives here and in web_platform.cpp.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>

#include "app/browser_pacing.h"
#include "app/frame_loop.h"
#include "app/game_setup.h"
#include "flow/editor.h"
#include "flow/gameflow.h"
#include "flow/stage_set.h"
#include "input/input.h"
#include "render/display.h"
#include "sound/sound.h"
#include "web_platform.h"
#include "web_stage_link.h"

#include <cstdio>
#include <string>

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
  StageSet link_set;     // the stage a "#stage=" link plays
  int link_run_ended;    // 1 once the page was told the linked stage's run is over
  Editor* editor;        // "#edit": the editor runs in place of the game flow
  std::string shown_code;  // the editor's stage code as last handed to the page
};

std::uint32_t hook_now(void*) { return SDL_GetTicks(); }
void hook_sleep(void*, std::uint32_t) {}  // the browser paces the frames
void hook_poll(void*) { input_poll(); }
int hook_tick(void* ctx, std::int32_t tick) {
  auto* game = static_cast<WebGame*>(ctx);
  if (game->editor != nullptr) return editor_tick(game->editor);
  return gameflow_tick(game->flow, tick);
}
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

// The page's Share, Download and Open controls work from the editor's stage as the page
// last heard of it; it hears again whenever the stage changes.
void tell_page_the_stage(WebGame* game) {
  const std::string code = layout_format_code(game->editor->model.layout);
  if (code == game->shown_code) return;
  game->shown_code = code;
  const std::string text = layout_format_text(game->editor->model.layout);
  EM_ASM({ Module.zelqEditorCode = UTF8ToString($0); Module.zelqEditorText = UTF8ToString($1); },
         code.c_str(), text.c_str());
}

// A .dat file the player picked in the page: written to its own file and opened there,
// so neither the saved stage nor a linked one is overwritten before Ctrl+S.
void open_picked_file(WebGame* game) {
  if (EM_ASM_INT({ return typeof Module.zelqOpenText == 'string' ? 1 : 0; }) == 0) return;
  const std::string text = emscripten_run_script_string("Module.zelqOpenText");
  EM_ASM({ Module.zelqOpenText = undefined; });
  constexpr const char* PICKED_PATH = "/saved/picked.dat";
  if (std::FILE* file = std::fopen(PICKED_PATH, "wb")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  std::string error;
  Editor* editor = editor_create(game->display, PICKED_PATH, &error);
  if (editor == nullptr) {
    web_show_error(error.c_str());
    return;
  }
  editor_destroy(game->editor);
  game->editor = editor;
}

void after_frame(WebGame* game) {
  if (game->editor != nullptr) {
    if (game->editor->quit != 0) {
      web_link_editor_closed();
      return;
    }
    open_picked_file(game);
    tell_page_the_stage(game);
    return;
  }
  // A linked stage's run is over once its flow is back on the title.
  if (game->flow != nullptr && game->flow->set != nullptr && game->flow->set_entered != 0 &&
      game->flow->state == FLOW_TITLE && game->link_run_ended == 0) {
    game->link_run_ended = 1;
    web_link_run_ended();
  }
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
  web_report_ticks(game->loop.tick_count);
  after_frame(game);
}

}  // namespace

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
  std::string code;
  const WebLinkMode link = web_link_read(&code);
  std::string error;
  if (link == WEB_LINK_PLAY) {
    if (stage_set_from_code(code, &game->link_set, &error)) {
      gameflow_use_set(game->flow, &game->link_set);
    } else {
      web_link_broken(error.c_str());
    }
  } else if (link == WEB_LINK_EDIT) {
    const char* path = WEB_STAGE_PATH;
    if (!code.empty()) {
      // A linked stage opens in its own file: the player's saved stage stays as it is.
      StageLayout layout;
      if (layout_parse_code(code.data(), code.size(), &layout, &error)) {
        path = WEB_LINKED_STAGE_PATH;
        const std::string text = layout_format_text(layout);
        if (std::FILE* file = std::fopen(path, "wb")) {
          std::fwrite(text.data(), 1, text.size(), file);
          std::fclose(file);
        }
      } else {
        web_link_broken(error.c_str());
      }
    }
    game->editor = editor_create(game->display, path, &error);
    if (game->editor != nullptr) {
      input_set_typing(1);
    } else {
      web_show_error(error.c_str());
    }
  }
  game->clock = browser_clock_start(SDL_GetTicks());

  emscripten_set_visibilitychange_callback(game, EM_FALSE, on_visibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, game, EM_FALSE, on_blur);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, game, EM_FALSE, on_focus);
  // 0 frames per second: one call per animation frame of the browser. Never returns.
  emscripten_set_main_loop_arg(run_frame, game, 0, 1);
  return 0;
}
