// The game on the desktop, around the frame loop: the view and sound levels the player
// chose, the keys that change them, the remembered settings and the pause. Nothing here reaches the game
// logic; while paused no tick runs at all.
//
// Call session_start before the first video mode is set (it reads the desktop's size),
// open the display with session_view, then after every frame_loop_step hand the batch's
// requests to session_handle; while session.paused, call session_paused_step instead of
// frame_loop_step.
#pragma once

#include <cstdint>
#include <string>

#include "app/desktop.h"
#include "app/frame_loop.h"
#include "app/options.h"
#include "render/display.h"

struct Session {
  Display* display;           // borrowed
  FrameLoop* loop;            // borrowed, none in tests: its pacing restarts after a resume or a view change
  DesktopChoice choice;
  std::string settings_path;  // "" when there is nowhere to keep settings
  Settings settings;          // as loaded (or the defaults): a save keeps what it does not change
  int demo;                   // 1: the title plays a demo after a while (--demo, --no-demo, "demo")
  int demo_to_save;           // 1 until a save wrote this start's --demo choice into a file without a
                              // "demo" line; the line is never written otherwise (the player's own)
  std::uint32_t changed;      // the settings lines (SETTINGS_LINE_*) the player changed through the game:
                              // a save rewrites only these, and adds those the file lacks
  int paused;
  int repaint;                // the paused picture must be drawn again
  int lost;                   // 1 when no view could be shown: there is no window, the game must end
  std::uint32_t replay_requests;  // the replay's keys (INPUT_REQ_REPLAY) not yet taken by a replay
};

// The start-up choice from the options, the settings file (a missing one is normal; an
// unreadable one gives one line on standard error and the defaults, a skipped or unknown
// line one line each) and the desktop's current size. Puts the file's keys and the
// chosen sound levels in force (input_set_keymap, sound_set_levels).
Session session_start(const Options& options);
View session_view(const Session& session);

// The settings at path ("": none), with one line on standard error per skipped or unknown
// line, or for a file that cannot be read. loaded is 1 when the file was read, -1 when
// there is none (the defaults), 0 when it could not be read (the defaults; it should not
// be saved over).
Settings session_read_settings(const std::string& path, int* loaded);

// Acts on one batch of INPUT_REQ_* bits: the view keys (a new video mode, the choice
// saved), the sound keys (new levels in the mixer, a notice on screen, the choice saved),
// the pause key and focus loss (pause), an uncovered window (repaint); the replay's keys
// are gathered in replay_requests for whoever plays a replay. The time a view
// change or a pause took is not caught up: the loop's pacing starts again from now.
// When neither the new view nor the old one can be shown, sets lost (after one line on
// standard error); the caller ends the game without drawing again.
void session_handle(Session* session, std::uint32_t requests);

// One wait of a paused game: polls input, acts on its requests, shows the paused picture
// when it has to be drawn again and sleeps one tick's time. P, Pause or a start button
// resume. Returns 0 when the player asked to quit or the window is lost.
int session_paused_step(Session* session);
