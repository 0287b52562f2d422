// Watching a run from the title, in place of the game flow, and the title back after it:
// the page's Watch. The run replays through ReplayRun, with the desktop's replay keys
// (replay_control), and ends by itself at its last tick. The game's own flow stands still
// meanwhile and keeps its ranking, and the generator its next run draws from is given back
// as the watch found it.
//
// Call run_watch_start from the title; while watching is 1, hand the run to the run switch
// (RunSwitch.replay = &watch->run) and every batch's replay requests to run_watch_act; call
// run_watch_stop at its end (over) or when the player stops it.
#pragma once

#include <cstdint>
#include <string>

#include "app/frame_loop.h"
#include "app/replay_control.h"
#include "app/replay_run.h"
#include "flow/gameflow.h"
#include "flow/stage_set.h"
#include "input/input_script.h"

struct RunWatch {
  int watching;           // 1 while a run is on show
  InputScript script;     // the run on show
  StageSet set;           // the stages it plays on, when not the game's own
  ReplayRun run;
  ReplayControl control;  // its speed and what the player asked of it
};

// Starts the recording at path on flow's display, read for flow's ranking (its set, or
// the game's own stages) as --replay reads it, or as --watch N reads a kept run (of
// REPLAY_OF_RANKING). Only from the title: a run under way is never cut short. Returns
// false, with one line in error, when nothing is on show: not on the title, or the
// recording cannot be read or names other stages or data.
[[nodiscard]] bool run_watch_start(RunWatch* watch, GameFlow* flow, const std::string& path, std::string* error,
                                   ReplayOf of = REPLAY_OF_FILE);
// One batch's INPUT_REQ_* bits (only the replay's keys count), with the pause as the
// platform holds it: the speed, one tick per step while paused, a restart, as
// replay_run_act does them. Returns 1 when the frame changed and a paused picture must
// be shown again. Nothing while not watching.
int run_watch_act(RunWatch* watch, std::uint32_t requests, int paused, FrameLoop* loop, std::uint32_t now_ms);
// Ends the run on show: its sound and marker gone, the ticks at x1 again, and flow's title
// back as it was. Nothing while not watching.
void run_watch_stop(RunWatch* watch, GameFlow* flow, FrameLoop* loop);
