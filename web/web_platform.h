// The page around the game: the saved ranking in the browser's storage, what the page
// shows beside the canvas and what the page tells the game. Every function here is safe to call before the page
// has finished loading and does nothing the game logic could notice.
#pragma once

#include <string>

// Call once before the game flow is created. Copies the ranking saved by an earlier
// visit (read from IndexedDB before main ran) over the starting "data/hiscore.dat".
void web_saved_ranking_restore();

// Makes Module.zelqKeep(done): copies the IndexedDB-backed folder to lasting storage,
// one copy at a time, and calls done(null) once the copy holding the files written so
// far succeeded, else done(error); Module.zelqKeepFailure(error) is the reason in
// capitals. From then on, the files another tab of the page keeps are read back
// between copies. Call at the start, before either; calling again does nothing.
void web_keeper_install();

// Where fingers come first, the sheet the game loads as "data/parts00.png" is the one
// whose title prompt asks for a tap ("data/parts00-touch.png", the same rectangles). Call
// before the game flow is created.
void web_use_touch_sheet();

// Nonzero once the player has pressed a key, clicked or touched the page.
int web_player_has_interacted();

// Shows or hides the page's "paused" notice.
void web_show_paused(int paused);

// Shows a one-line reason on the page when the game cannot start.
void web_show_error(const char* message);

// Hands the game to the page (page.js), which passes it back with every pointer event,
// layout, pause and gamepad change, and sends its layout now.
void web_page_attach(void* game);

// Tells the page whether a run is under way (1) or not (0), so it keeps the screen awake
// only then. Call when it changes.
void web_report_playing(int playing);

// Nonzero when a frame was copied to the page since the previous call.
int web_take_frame_drawn();

// Publishes the ticks run so far as Module.zelqTicks, for the page's tests.
void web_report_ticks(int tick_count);

// The sound levels kept by an earlier visit, as settings lines ("music N", "effects N",
// "mute yes|no"); "" when there are none or the browser keeps nothing.
std::string web_sound_saved();
// Keeps the sound settings lines for the next visit (localStorage) and publishes the mute
// as Module.zelqMuted and on the page's mute button.
void web_sound_keep(const std::string& lines, int muted);

// The title is on show: the page registers its offline copy now and fetches, one after
// another, the pictures and tunes that were left out of the first download, in the order
// paths lists them (one a line). Call once.
void web_title_shown(const std::string& paths);

// One picture or tune the page fetched since the last call, now readable at its path
// like any of the game's files; "" when none came. Call after each frame until "".
std::string web_take_arrived();

// Starts the page's loop (web/page_loop.js): from the screen's next refresh on, the page
// calls zelq_frame(game) and then again when that asks, for as long as the page is open.
extern "C" void web_loop_start(void* game);
