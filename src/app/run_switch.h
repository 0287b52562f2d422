// What runs in the window and how each tick reaches it: the game flow, or the stage
// editor in its place (whose F5 run is a game flow of its own). The desktop's loop and
// the page's both tick, pause and quit through here, so the two cannot come to differ.
//
// Each tick: input_poll (and whatever the platform adds to pad 0), then run_switch_tick.
// Every batch's requests pass run_switch_requests before the platform acts on them.
#pragma once

#include <cstdint>

#include "app/replay_run.h"
#include "app/tick_input.h"
#include "app/title_demo.h"
#include "flow/editor.h"
#include "flow/gameflow.h"

struct RunSwitch {
  GameFlow* flow;   // the game's flow; none when the editor runs. Not owned
  Editor* editor;   // --edit or "#edit": the editor in place of the flow. Not owned
  TickInput input;  // pad 0's mouse, replay and recording, settled before every tick
  ReplayRun* replay;  // --replay, --watch: a run played back in place of both. Not owned
  TitleDemo* demo;    // the title's demo on the flow, or none. Not owned
};

// The flow being played now: a replay's, the game's, the editor's F5 run, or none while
// editing.
GameFlow* run_switch_flow(const RunSwitch* run);
// Nonzero while the editor takes the pointers as clicks: editing, not playing.
int run_switch_editing(const RunSwitch* run);
// One tick of whatever runs, pad 0 settled first by the mouse's rule (the editor's F5 run
// steers as the game does). Returns 0 when the batch must end: the editor was left, or
// there is no flow.
int run_switch_tick(RunSwitch* run, std::int32_t tick, std::uint32_t now_ms);
// Nonzero once the game is over: a quit request, a replay used up, the editor left.
int run_switch_over(const RunSwitch* run);
// A batch's INPUT_REQ_* bits as the platform should act on them. Editing has no clock:
// the pause key and a focus loss pause only the game and the editor's F5 run. A pause, a
// focus loss or a view change ends the editor's drag, whose let-go may never arrive.
std::uint32_t run_switch_requests(RunSwitch* run, std::uint32_t requests);
// Call after each poll while the game stands paused. The editor still answers the
// close button, SIGTERM and its quit keys then: its F5 run ends, and a close asks to
// quit as ever. Returns 1 when the editor answered and the pause must end.
int run_switch_paused(RunSwitch* run);
