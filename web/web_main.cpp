// The game's entry point in the browser. Start-up is the desktop's, step for step; then
// the page calls zelq_frame (web/page_loop.js), which drives frame_loop_step in place of
// the desktop's while loop, since a page must hand control back to the browser after
// every frame instead of sleeping. What differs from the desktop lives here and in
// web_platform.cpp.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/browser_pacing.h"
#include "app/settings.h"
#include "app/sound_keys.h"
#include "app/frame_loop.h"
#include "app/run_marks.h"
#include "app/run_switch.h"
#include "app/run_watch.h"
#include "app/title_demo.h"
#include "app/game_setup.h"
#include "app/press_hint.h"
#include "app/set_label.h"
#include "flow/editor.h"
#include "flow/gameflow.h"
#include "flow/kept_runs.h"
#include "flow/stage_set.h"
#include "input/edit_touch.h"
#include "input/input.h"
#include "input/page_track.h"
#include "input/touch.h"
#include "render/display.h"
#include "sound/sound.h"
#include "stage/layout_text.h"
#include "stage/stage_play.h"
#include "web_platform.h"
#include "web_stage_link.h"
#include "platform/random.h"

#include <array>
#include <cstdio>

namespace {

constexpr int PAGE_KEYS_MAX = 8;  // the editor's buttons pressed between two ticks
// Where the page puts a run file the player opened, for the game to read as the desktop
// reads a recording; removed once read.
constexpr const char* WEB_PICKED_RUN = "/tmp/zelq-picked.rec";

// Lives as long as the page: the browser keeps calling run_frame until it is closed.
struct WebGame {
  Display* display;
  GameFlow* flow;
  FrameLoop loop;
  BrowserClock clock;
  BrowserIdle idle;  // whether a timer or the screen's refresh calls zelq_frame
  int hidden;        // the tab is in the background
  int blurred;       // the page lost the keyboard focus
  int asked;         // the player paused with the page's pause button
  int sound_opened;  // sound_open has been called
  int fresh_resume;  // resumed since the last tick: the click that brought the focus back
                     // is not a game button
  int playing;       // a run is under way, as last told to the page
  int touch_first;   // the page's main pointer is a finger
  TouchState touch;  // fingers and the mouse over the page
  PageTrack page_track;  // where the page shows the picture, for the pointers
  StageSet link_set;     // the stage a "#stage=" link plays
  int link_run_ended;    // 1 once the page was told the linked stage's run is over
  Editor* editor;        // "#edit": the editor runs in place of the game flow
  std::string shown_code;  // the editor's stage code as last handed to the page
  int shown_unsaved;       // and whether it was unsaved, -1 before the first time
  int editor_playing;      // the editor's F5 run is under way, as last told to the page
  EditTouch edit_touch;    // fingers and the mouse on the editor's field
  RunSwitch run;           // which of the flow and the editor each tick reaches, as on the desktop
  std::array<TypedEvent, PAGE_KEYS_MAX> page_keys;  // the editor's buttons in the page, as keys
  int page_key_count;
  int title_shown;  // the first frame was shown and the page told so
  std::uint32_t frame_now;  // SDL_GetTicks as the frame began
  RunWatch watch;   // the page's Watch: a kept run or a run file replayed from the title
  TitleDemo demo;   // the title's demo, on unless the browser keeps "demo no"
  int demo_told;    // demo.playing as last told to the page
  int speed_told;   // watch.control.speed as last told to the page
  RunMarks marks;   // the title's places that keep a run, marked over the picture
};

// The editor takes the page's fingers and mouse as clicks, except while it plays.
int editing(const WebGame* game) { return run_switch_editing(&game->run); }

// The flow whose paddle the page's fingers steer.
GameFlow* played_flow(const WebGame* game) { return run_switch_flow(&game->run); }

// What the page handed over for the editor since the last tick joins the tick's typed
// events: its buttons as keys, its fingers and mouse as the desktop mouse's clicks and
// moves, in window pixels of the display.
void hand_over_to_editor(WebGame* game) {
  for (int i = 0; i < game->page_key_count; ++i) input_typed_add(game->page_keys[i]);
  game->page_key_count = 0;
  std::array<EditPress, EDIT_PRESSES_MAX> presses{};
  const int count = edit_touch_take(&game->edit_touch, static_cast<std::uint32_t>(emscripten_get_now()),
                                    presses.data(), static_cast<int>(presses.size()));
  for (int i = 0; i < count; ++i) {
    const EditPress& press = presses[i];
    const ViewPoint at = view_frame_to_window(game->display->view, ViewPoint{press.x, press.y});
    const std::int32_t kind = press.kind == EDIT_PRESS_DOWN ? TYPED_MOUSE_DOWN
                              : press.kind == EDIT_PRESS_UP ? TYPED_MOUSE_UP
                                                            : TYPED_MOUSE_MOVE;
    const std::int32_t button = press.button == EDIT_BUTTON_PLACE ? SDL_BUTTON_LEFT
                                : press.button == EDIT_BUTTON_CLEAR ? SDL_BUTTON_RIGHT
                                                                    : 0;
    input_typed_add(TypedEvent{kind, 0, 0, button, at.x, at.y});
  }
}

int paused(const WebGame* game) { return game->hidden || game->blurred || game->asked; }

// The loop's own timing only sizes a sleep and the next batch, and the browser paces the
// frames and run_frame sizes every batch: the time the frame began serves, read once.
std::uint32_t hook_now(void* ctx) { return static_cast<WebGame*>(ctx)->frame_now; }
void hook_sleep(void*, std::uint32_t) {}
// The page's fingers and mouse join pad 0 after the poll, by the desktop mouse's rule.
void hook_poll(void* ctx) {
  auto* game = static_cast<WebGame*>(ctx);
  input_poll();
  if (game->editor != nullptr) hand_over_to_editor(game);
  TouchTick in{};
  in.paddle = gameflow_paddle_y(played_flow(game), &in.paddle_y);
  in.held = input_held(0);
  in.step = paddle_step_size(in.held);
  in.fast_step = paddle_step_size(in.held | TOUCH_FAST_BIT);
  input_touch(touch_tick(&game->touch, in));
}
int hook_tick(void* ctx, std::int32_t tick) {
  return run_switch_tick(&static_cast<WebGame*>(ctx)->run, tick, SDL_GetTicks());
}
int hook_quit_requested(void* ctx) { return run_switch_over(&static_cast<WebGame*>(ctx)->run); }
// The page always says what a cleared stage waits for: a tap where fingers come first.
void hook_present(void* ctx) {
  auto* game = static_cast<WebGame*>(ctx);
  display_set_hint(game->display, press_hint(played_flow(game), game->touch_first));
  display_set_label(game->display, set_label(&game->run).c_str());
  display_set_run_marks(game->display, run_marks_update(&game->marks, &game->run));
  display_present(game->display);
}

void set_paused(WebGame* game, int hidden, int blurred, int asked) {
  const int was_paused = paused(game);
  game->hidden = hidden;
  game->blurred = blurred;
  game->asked = asked;
  const int now_paused = paused(game);
  if (now_paused == was_paused) return;
  // Resuming starts the clock afresh: the time away is not caught up. Nothing touched
  // before or during the pause acts after it.
  if (!now_paused) {
    game->clock = browser_clock_start(SDL_GetTicks());
    touch_release_all(&game->touch);
    edit_touch_release(&game->edit_touch);
    game->fresh_resume = 1;
  }
  web_show_paused(now_paused);
}

// Whether the page's pause (request INPUT_REQ_FOCUS_LOST for a hidden tab or a lost
// focus, INPUT_REQ_PAUSE for the pause button) stops what runs, by the desktop's rule:
// editing has no clock and goes on. Either way a finger or mouse on the editor's field
// lets go, as its let-go may never come.
bool pause_stops(WebGame* game, std::uint32_t request) {
  edit_touch_release(&game->edit_touch);
  return run_switch_requests(&game->run, request) != 0;
}

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* event, void* data) {
  auto* game = static_cast<WebGame*>(data);
  if (event->hidden != 0 && !pause_stops(game, INPUT_REQ_FOCUS_LOST)) return EM_FALSE;
  set_paused(game, event->hidden, game->blurred, game->asked);
  return EM_FALSE;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void* data) {
  auto* game = static_cast<WebGame*>(data);
  if (!pause_stops(game, INPUT_REQ_FOCUS_LOST)) return EM_FALSE;
  set_paused(game, game->hidden, 1, game->asked);
  return EM_FALSE;
}

EM_BOOL on_focus(int, const EmscriptenFocusEvent*, void* data) {
  auto* game = static_cast<WebGame*>(data);
  set_paused(game, game->hidden, 0, game->asked);
  return EM_FALSE;
}

// The volume and mute keys and the page's mute button act as on the desktop, and the
// levels are kept in the browser for the next visit.
void handle_sound_keys(WebGame* game, std::uint32_t requests) {
  requests &= SOUND_KEYS;
  if (requests == 0) return;
  const SoundLevels levels = sound_keys_apply(sound_levels(), requests);
  sound_set_levels(levels);
  display_set_notice(game->display, sound_keys_notice(levels, requests).c_str());
  web_sound_keep(settings_page_lines(levels, game->demo.on), levels.mute);
}

// The page's Share, Download and Open controls work from the editor's stage as the page
// last heard of it; it hears again whenever the stage changes.
void tell_page_the_stage(WebGame* game) {
  const std::string code = layout_format_code(game->editor->model.layout);
  const int unsaved = edit_unsaved(&game->editor->model);
  if (code == game->shown_code && unsaved == game->shown_unsaved) return;
  game->shown_code = code;
  game->shown_unsaved = unsaved;
  const std::string text = layout_format_text(game->editor->model.layout);
  EM_ASM({
    Module.zelqEditorCode = UTF8ToString($0);
    Module.zelqEditorText = UTF8ToString($1);
    Module.zelqEditorUnsaved = $2 != 0;
  }, code.c_str(), text.c_str(), unsaved);
}

// The editor's F5 run began or ended: nothing held goes from one to the other, and the
// page's Play button says what it does now.
void follow_editor_play(WebGame* game) {
  const int playing = game->editor->play != nullptr ? 1 : 0;
  if (playing == game->editor_playing) return;
  game->editor_playing = playing;
  touch_release_all(&game->touch);
  edit_touch_release(&game->edit_touch);
  EM_ASM({ if (Module.zelqEditorPlaying) Module.zelqEditorPlaying($0 != 0); }, playing);
}

// A .dat file the player picked in the page, read as the stage loader reads it, takes
// the place of the stage shown as one change: Undo brings the player's own back, and
// only Save keeps it.
void open_picked_file(WebGame* game) {
  const int size = EM_ASM_INT({
    var bytes = Module.zelqOpenBytes;
    return bytes instanceof Uint8Array ? Math.min(bytes.length, $0) : -1;
  }, static_cast<int>(LAYOUT_TEXT_MAX_BYTES + 1));
  if (size < 0) return;
  std::string text(static_cast<std::size_t>(size), '\0');
  EM_ASM({
    HEAPU8.set(Module.zelqOpenBytes.subarray(0, $1), $0);
    Module.zelqOpenBytes = undefined;
  }, text.data(), size);
  const StageLayout layout = layout_parse_text(text.data(), text.size());
  editor_replace_layout(game->editor, layout,
                        layout_text_is_standard(text.data(), text.size())
                            ? "OPENED: SAVE KEEPS IT, UNDO TAKES IT BACK"
                            : "OPENED, NOT A STANDARD LAYOUT: SAVE REWRITES IT");
}

// A run that just ended is the page's to send to a world ranking (world.js), entered
// in the ranking here or not; the flow keeps none of it once handed over. A run that
// cannot be sent is handed over empty, so the page stops offering the one before it.
void offer_finished_run(WebGame* game) {
  GameFlow* flow = game->flow;
  if (flow == nullptr || flow->finished_run_ended == 0) return;
  EM_ASM({ if (Module.zelqRunFinished) Module.zelqRunFinished(UTF8ToString($0)); }, flow->finished_run.c_str());
  flow->finished_run = std::string();
  flow->finished_run_ended = 0;
}

void after_frame(WebGame* game) {
  offer_finished_run(game);
  if (game->editor != nullptr) {
    if (game->editor->quit != 0) {
      web_link_editor_closed();
      return;
    }
    follow_editor_play(game);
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

// The pictures and tunes a run needs, in the order it needs them: each stage's picture,
// then its tune, stage by stage, then the ending's; last the other ending picture, which
// a stage link followed later needs and the offline copy keeps. Files already read are
// left out by the page.
std::string stream_order(const GameFlow* flow) {
  std::array<std::string, MUSIC_SLOTS> music{};
  if (std::FILE* list = std::fopen("data/sounddat.lst", "r")) {
    char piece[SOUND_LIST_BUFFER];
    while (std::fgets(piece, sizeof piece, list) != nullptr) {
      const SoundListEntry entry = sound_list_parse(piece);
      if (entry.kind == SOUND_LIST_MUSIC) music[static_cast<std::size_t>(entry.number)] = entry.path.data();
    }
    std::fclose(list);
  }
  std::string order;
  const auto add = [&order](const std::string& path) {
    if (!path.empty()) order += path + "\n";
  };
  for (int stage = 1; stage <= STAGE_COUNT; ++stage) {
    if (flow != nullptr) add(flow->stage_pictures[static_cast<std::size_t>(stage - 1)].data());
    add(music[static_cast<std::size_t>(stage)]);
  }
  const char* ending = gameflow_ending_path(flow);
  add(ending);
  add(music[MUSIC_ENDING]);
  add(std::strcmp(ending, ENDING_PATH) == 0 ? ENDING_SET_PATH : ENDING_PATH);
  return order;
}

// What came in since the last frame takes the place it was missing from.
void take_arrivals(WebGame* game) {
  for (std::string path = web_take_arrived(); !path.empty(); path = web_take_arrived()) {
    display_load_missing(game->display, path.c_str());
    sound_music_arrived(path.c_str());
  }
}

// The page hears how the watched run stands (whether one is on show, its ticks so far,
// its speed) and whether the title's demo plays. A new speed, whatever set it (a key, a
// button, a new watch), is told as it happens, so the page shows the speed the replay has.
void report_watch(WebGame* game) {
  const int speed = game->watch.control.speed;
  EM_ASM({
    Module.zelqWatching = $0 != 0;
    Module.zelqWatchTicks = $1;
    Module.zelqWatchSpeed = $2;
    Module.zelqDemoPlaying = $3 != 0;
    if ($4 && Module.zelqWatchSpeedChanged) Module.zelqWatchSpeedChanged();
  }, game->watch.watching, static_cast<int>(game->watch.run.input.replayed), speed, game->demo.playing,
     speed != game->speed_told ? 1 : 0);
  game->demo_told = game->demo.playing;
  game->speed_told = speed;
}

void stop_watching(WebGame* game) {
  run_watch_stop(&game->watch, game->flow, &game->loop);
  game->run.replay = nullptr;
  game->demo.idle = 0;  // the title's quiet starts now
  touch_release_all(&game->touch);
  report_watch(game);
  EM_ASM({ if (Module.zelqWatchEnded) Module.zelqWatchEnded(); });
}

// A batch's replay keys reach the watched run as the desktop's loop hands them to its
// replay; at its last tick the run ends and the page goes back to its list. Returns 1
// when the frame changed.
int follow_watch(WebGame* game, std::uint32_t requests, int paused_now) {
  if (game->watch.watching == 0) return 0;
  const int changed = run_watch_act(&game->watch, requests, paused_now, &game->loop, SDL_GetTicks());
  if (game->watch.run.over != 0) {
    stop_watching(game);
    return 1;
  }
  report_watch(game);
  return changed;
}

// P or Pause (the pause action), as on the desktop: pauses a game or the editor's F5
// run; editing has no clock to stop.
int wants_pause(const WebGame* game, std::uint32_t requests) {
  return (requests & INPUT_REQ_PAUSE) != 0 && !editing(game) ? 1 : 0;
}

// A notice over the paused picture (a volume key's) is shown at once and goes when its
// time is up, as over the desktop's paused window. The picture under it is the one the
// pause froze: no tick, and the hint's blink stands where it was.
void present_paused_notice(WebGame* game) {
  Display* display = game->display;
  if (display->notice[0] == '\0') return;
  display_notice_age(display);
  if (display_draw_frame(display) != 0) display_show(display);
}

// A pause the player asked for still reads the keys, as the desktop's does: P again or a
// start button plays on. One lost with the focus or the tab waits for them to come back.
void run_paused_frame(WebGame* game) {
  if (game->hidden || game->blurred) return;
  input_poll();
  // The editor's Close and its quit keys end its F5 run even now, as on the desktop.
  if (game->editor != nullptr) hand_over_to_editor(game);
  if (run_switch_paused(&game->run) != 0) {
    set_paused(game, game->hidden, game->blurred, 0);
    return;
  }
  const std::uint32_t requests = run_switch_requests(&game->run, input_take_requests());
  handle_sound_keys(game, requests);
  // Read before a step: the stepped tick holds the recorded buttons on pad 0, and a start
  // button the run pressed is no press of the player's.
  const bool resume = wants_pause(game, requests) || (input_pressed(0) & BTN_START_MASK) != 0;
  // A watched run steps one tick per full stop while it stands paused.
  if (follow_watch(game, requests, 1) != 0) display_present(game->display);
  if (resume) {
    set_paused(game, game->hidden, game->blurred, 0);
    return;
  }
  present_paused_notice(game);
}

// When the page calls the next frame: 0 at the screen's next refresh, else after that
// many milliseconds, when the next tick is due.
int next_frame(const WebGame* game) {
  if (game->idle.idle == 0) return 0;
  return paused(game) ? FRAME_MS : browser_next_tick_ms(game->clock);
}

int run_frame(WebGame* game) {
  if (paused(game)) {
    run_paused_frame(game);
    return next_frame(game);
  }
  // Browsers let a page make sound only once the player has pressed a key or clicked
  // in it, and opening audio is slow on a first visit; so sound is opened then, before
  // the tick that sees the key. The game's sound requests are the same either way.
  if (!game->sound_opened && web_player_has_interacted()) {
    sound_open();
    game->sound_opened = 1;
  }
  game->frame_now = SDL_GetTicks();
  const std::int32_t due = browser_ticks_due(&game->clock, game->frame_now);
  if (due == 0) return next_frame(game);  // nothing new to draw; the canvas keeps the last frame
  take_arrivals(game);
  // The loop body runs skip_count + 1 ticks and then draws once.
  game->loop.skip_count = due - 1;
  const FrameHooks hooks{game, hook_now, hook_sleep, hook_poll, hook_tick, hook_quit_requested,
                         hook_present};
  // A page cannot close its own tab, so Escape and Q only cut the batch short, as
  // they do on the desktop, and the game goes on.
  frame_loop_step(&game->loop, hooks);
  const std::uint32_t requests = run_switch_requests(&game->run, input_take_requests());
  handle_sound_keys(game, requests);
  if (wants_pause(game, requests)) set_paused(game, game->hidden, game->blurred, 1);
  follow_watch(game, requests, paused(game));
  if (game->demo.playing != game->demo_told) report_watch(game);
  game->fresh_resume = 0;
  const int drawn = web_take_frame_drawn();
  if (drawn != 0 && game->title_shown == 0) {
    game->title_shown = 1;
    web_title_shown(stream_order(game->flow));
  }
  browser_idle_step(&game->idle, drawn);
  web_report_ticks(game->loop.tick_count);
  // The editor's F5 run counts too: the screen stays awake while it plays.
  const GameFlow* flow = played_flow(game);
  const int playing = flow != nullptr && flow->state >= FLOW_NEW_RUN && flow->state <= FLOW_ENDING ? 1 : 0;
  if (playing != game->playing) web_report_playing(playing);
  game->playing = playing;
  after_frame(game);
  return next_frame(game);
}

}  // namespace

// One frame of the game, called by the page's loop (web/page_loop.js) for as long as the
// page is open. Returns when the page calls it next: 0 at the screen's next refresh,
// else after that many milliseconds.
extern "C" EMSCRIPTEN_KEEPALIVE int zelq_frame(WebGame* game) { return run_frame(game); }

// The page's mute button: the same request as the M key.
extern "C" EMSCRIPTEN_KEEPALIVE void zelq_web_mute() { input_request(INPUT_REQ_MUTE); }

// What the page hands over (page.js). Each takes the game main gave the page.
extern "C" {

// One pointer event: kind a TouchEventKind, device a TouchKind, position in device pixels
// of the page, time in ms. Ignored while paused, and a press that arrives with the click
// that brought the focus back is not a game button.
// button is the page's number of a mouse button (0 main, 2 secondary). In the editor,
// the pointers edit the stage (input/edit_touch.h) except while its F5 run plays.
EMSCRIPTEN_KEEPALIVE void zelq_pointer(WebGame* game, int kind, int device, int id, int x, int y,
                                       std::uint32_t ms, int button) {
  if (game == nullptr || paused(game)) return;
  if (kind < TOUCH_DOWN || kind > TOUCH_LEAVE || device < TOUCH_FINGER || device > TOUCH_MOUSE) return;
  if (kind == TOUCH_DOWN && game->fresh_resume) return;
  const ViewPoint at = page_track_point(game->page_track, x, y);
  const TouchEvent event{static_cast<TouchEventKind>(kind), static_cast<TouchKind>(device), id, at.x, at.y, ms};
  if (editing(game)) {
    edit_touch_event(&game->edit_touch, event, button);
  } else {
    touch_event(&game->touch, event);
  }
}

// One of the editor's buttons in the page (stage_link.js): 0 Play, or Stop while the
// stage plays; 1 Undo; 2 Redo; 3 Save; 4 Close. Each is the key the desktop uses for it,
// so it follows the same rules (Close warns once about unsaved changes, as Escape does).
EMSCRIPTEN_KEEPALIVE void zelq_editor_button(WebGame* game, int which) {
  if (game == nullptr || game->editor == nullptr || game->page_key_count >= PAGE_KEYS_MAX) return;
  constexpr std::array<TypedEvent, 5> KEYS{{{TYPED_KEY, SDLK_F5, KMOD_NONE, 0, 0, 0},
                                            {TYPED_KEY, SDLK_z, KMOD_LCTRL, 0, 0, 0},
                                            {TYPED_KEY, SDLK_y, KMOD_LCTRL, 0, 0, 0},
                                            {TYPED_KEY, SDLK_s, KMOD_LCTRL, 0, 0, 0},
                                            {TYPED_KEY, SDLK_ESCAPE, KMOD_NONE, 0, 0, 0}}};
  if (which < 0 || which >= static_cast<int>(KEYS.size())) return;
  TypedEvent key = KEYS[static_cast<std::size_t>(which)];
  if (which == 0 && game->editor->play != nullptr) key.sym = SDLK_ESCAPE;
  game->page_keys[game->page_key_count++] = key;
}

// Where the page shows the upright picture: device pixels per frame pixel in 1/1024 (any
// scale, fractions too) and its top-left corner in device pixels; device_per_css is the
// page's device pixels per page pixel in 1/1024.
EMSCRIPTEN_KEEPALIVE void zelq_layout(WebGame* game, int shown, int left, int top, int device_per_css) {
  if (game == nullptr) return;
  game->page_track = page_track(shown, left, top, device_per_css);
  touch_set_layout(&game->touch, game->page_track.track, game->page_track.tap_slop);
  edit_touch_set_layout(&game->edit_touch, game->page_track.track, game->page_track.tap_slop);
}

// The page's pause button (1) and the tap on the "Paused" notice (0).
EMSCRIPTEN_KEEPALIVE void zelq_pause(WebGame* game, int on) {
  if (game == nullptr) return;
  if (on != 0 && !pause_stops(game, INPUT_REQ_PAUSE)) return;
  // The notice's tap also brings back a lost focus.
  set_paused(game, game->hidden, on != 0 ? game->blurred : 0, on != 0 ? 1 : 0);
}

// The page's Watch list: the kept runs of the ranking on show, one JSON object a place
// ({"place", "score", "stage", "path"}; path "" when that place keeps no run), as
// Module.zelqRuns.
EMSCRIPTEN_KEEPALIVE void zelq_runs(WebGame* game) {
  if (game == nullptr || game->flow == nullptr) return;
  std::string list = "[";
  for (const KeptRun& kept : kept_runs_list(gameflow_ranking_path(game->flow), game->flow->hiscores)) {
    if (list.size() > 1) list += ",";
    // The paths are the game's own names ("data/runs/" and digits): nothing to escape.
    list += "{\"place\":" + std::to_string(kept.place) + ",\"score\":" + std::to_string(kept.score) +
            ",\"stage\":" + std::to_string(kept.stage_reached) + ",\"path\":\"" + kept.path + "\"}";
  }
  list += "]";
  EM_ASM({ Module.zelqRuns = JSON.parse(UTF8ToString($0)); }, list.c_str());
}

// Watch: place 1..5 plays that place's kept run; 0 the run file the page put at
// WEB_PICKED_RUN. A run that cannot be watched says why on the page's status line.
EMSCRIPTEN_KEEPALIVE void zelq_watch(WebGame* game, int place) {
  if (game == nullptr || game->flow == nullptr || game->editor != nullptr) return;
  title_demo_stop(&game->demo, game->flow);  // the title comes back, with its ranking
  std::string path = WEB_PICKED_RUN;
  if (place != 0) path = kept_run_path(gameflow_ranking_path(game->flow), game->flow->hiscores, place);
  std::string error = "place " + std::to_string(place) + " of the ranking has no kept run";
  const ReplayOf of = place != 0 ? REPLAY_OF_RANKING : REPLAY_OF_FILE;
  if (!path.empty() && run_watch_start(&game->watch, game->flow, path, &error, of)) {
    game->run.replay = &game->watch.run;
    touch_release_all(&game->touch);
    // Shown from its first tick, at x1, with the marker; not paused.
    follow_watch(game, 0, 0);
    game->clock = browser_clock_start(SDL_GetTicks());
    set_paused(game, game->hidden, game->blurred, 0);
    EM_ASM({ if (Module.zelqWatchStarted) Module.zelqWatchStarted(); });
  } else {
    EM_ASM({ if (Module.zelqWatchRefused) Module.zelqWatchRefused(UTF8ToString($0)); }, error.c_str());
  }
  if (place == 0) std::remove(WEB_PICKED_RUN);
}

// The watch bar's buttons, as the desktop's keys: 0..3 x1, x2, x4, x8; 4 Pause and Play
// (P); 5 Step (the full stop); 6 Restart (Home); 7 Stop, which ends the run at once.
EMSCRIPTEN_KEEPALIVE void zelq_watch_button(WebGame* game, int which) {
  if (game == nullptr || game->watch.watching == 0) return;
  constexpr std::array<std::uint32_t, 7> REQUESTS{INPUT_REQ_SPEED_1, INPUT_REQ_SPEED_2, INPUT_REQ_SPEED_4,
                                                  INPUT_REQ_SPEED_8, INPUT_REQ_PAUSE,   INPUT_REQ_STEP,
                                                  INPUT_REQ_RESTART};
  if (which == static_cast<int>(REQUESTS.size())) {
    stop_watching(game);
    set_paused(game, game->hidden, game->blurred, 0);
    return;
  }
  if (which < 0 || which > static_cast<int>(REQUESTS.size())) return;
  input_request(REQUESTS[static_cast<std::size_t>(which)]);
}

// A gamepad came or went: the joysticks are opened again as they are now.
EMSCRIPTEN_KEEPALIVE void zelq_pads_changed(WebGame* game) {
  if (game == nullptr) return;
  input_reopen_joysticks();
}

}  // extern "C"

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
  // SDL's own mouse is off: the page hands every finger and the mouse over itself, in
  // device pixels of the page (zelq_pointer), which the touch rule maps along the track.
  input_set_mouse(0);
  // The levels of an earlier visit; the mixer takes them when sound opens.
  const std::string saved = web_sound_saved();
  Settings kept{};
  std::string messages;
  // The title's demo is on unless the browser keeps "demo no"; a first start writes its
  // "demo yes", as the launcher asks for the demo on the desktop's first start.
  int demo = 1;
  if (settings_parse(saved.data(), saved.size(), &kept, &messages)) {
    sound_set_levels(kept.sound);
    demo = kept.demo != 0 ? 1 : 0;
    web_sound_keep(settings_page_lines(kept.sound, demo), kept.sound.mute);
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
  // The page turns the canvas upright: the game's notices are written to read that way.
  display_set_read_upright(game->display, 1);
  game->loop = frame_loop_start(SDL_GetTicks());
  random_seed(RANDOM_SEED);
  web_saved_ranking_restore();  // before the flow reads the ranking
  web_keeper_install();         // hears of the saves of the page's other tabs from now on
  game->touch_first = EM_ASM_INT({ return window.matchMedia && window.matchMedia('(pointer: coarse)').matches ? 1 : 0; });
  if (game->touch_first != 0) web_use_touch_sheet();  // before the flow loads the sheet
  game->flow = gameflow_create(game->display);
  if (game->flow != nullptr) game->flow->finished_run_wanted = 1;  // the page's Send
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
    game->editor = editor_create(game->display, WEB_STAGE_PATH, &error, WEB_EDITOR_WORDS);
    if (game->editor != nullptr) {
      input_set_typing(1);
      // How much of a picked file Open reads: what the loader can reach, and one byte
      // more, which tells a longer file apart.
      EM_ASM({ Module.zelqLayoutReadBytes = $0; }, static_cast<int>(LAYOUT_TEXT_MAX_BYTES + 1));
      // A linked stage is shown over the player's own as one change: Undo brings that
      // back, and nothing is kept until Save.
      StageLayout layout;
      if (!code.empty()) {
        if (layout_parse_code(code.data(), code.size(), &layout, &error)) {
          editor_replace_layout(game->editor, layout, "LINKED STAGE: SAVE KEEPS IT, UNDO TAKES IT BACK");
        } else {
          web_link_broken(error.c_str());
        }
      }
    } else {
      web_show_error(error.c_str());
    }
  }
  game->run.flow = game->flow;
  game->run.editor = game->editor;
  // A stage link's run and the editor have no title to wait on.
  game->demo = title_demo_start(demo != 0 && link == WEB_LINK_NONE);
  game->run.demo = &game->demo;
  // The page's fingers and mouse steer through the touch rule (hook_poll), not SDL's mouse.
  game->run.input.view = &game->display->view;
  game->run.input.mouse = 0;
  game->clock = browser_clock_start(SDL_GetTicks());
  game->touch = touch_start();
  game->page_track = page_track(PAGE_SCALE_ONE, 0, 0, PAGE_SCALE_ONE);
  game->edit_touch = edit_touch_start();
  game->shown_unsaved = -1;
  // How much of an opened run file the page hands over: what the recording reader takes,
  // and one byte more, which it refuses as too large.
  EM_ASM({ Module.zelqRunReadBytes = $0; }, static_cast<double>(SCRIPT_MAX_BYTES + 1));
  web_page_attach(game);

  emscripten_set_visibilitychange_callback(game, EM_FALSE, on_visibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, game, EM_FALSE, on_blur);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, game, EM_FALSE, on_focus);
  // The page calls zelq_frame from now on, first at the screen's next refresh. main
  // returns, but the game lives on: the page is its loop.
  web_loop_start(game);
  return 0;
}
