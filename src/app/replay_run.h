// The game of one replay: a game flow of its own fed tick by tick from a recording, which
// can start again from its first tick at any moment. --replay, --watch and the title's
// demo play a recording through here, so all three replay a run the same way.
//
// Call replay_run_start once the display is open, replay_run_tick in place of
// gameflow_tick for every tick, and replay_run_end at the end.
#pragma once

#include <cstdint>
#include <string>

#include "app/frame_loop.h"
#include "app/replay_control.h"
#include "app/stage_source.h"
#include "app/tick_input.h"
#include "flow/gameflow.h"
#include "flow/run_header.h"
#include "input/input_script.h"
#include "render/display.h"

struct ReplayRun {
  Display* display;           // borrowed
  GameFlow* flow;             // owned; none when memory ran out
  const StageSet* set;        // borrowed; none: the game's own ten stages
  std::int64_t draws;         // generator draws before the recording's first tick
  TickInput input;            // input.replay is the recording, borrowed
  int over;                   // 1 once the recording is used up: no tick runs any more
};

// What a recording is read as: a file the player names, which may be a stage code's run
// and then plays that code; or a kept run of a ranking, which belongs to the ranking's
// stages, so a code's run there is refused as another set's is.
enum ReplayOf { REPLAY_OF_FILE = 0, REPLAY_OF_RANKING = 1 };

// Reads the recording at path for a replay on what source and set hold (the command
// line's choice, a ranking's set): its ticks into script and its header lines into header
// (recording_load); read as REPLAY_OF_FILE, a code recording switches source and set to
// its code when they hold the game's own stages (stage_source_for_recording). Returns
// false with one line in error when it cannot be read, holds no ticks (an empty file,
// comments only), or names stages or data other than those at hand.
[[nodiscard]] bool replay_recording_load(const std::string& path, StageSource* source, StageSet* set,
                                         InputScript* script, RunHeader* header, std::string* error,
                                         ReplayOf of = REPLAY_OF_FILE);

// Reads the run at path for a replay on the ranking set's stages (none: the game's own)
// into script, header and own_set: replay_recording_load from that choice. *played is the
// set to replay on: own_set (the ranking's set, or a code recording's code), or none for
// the game's own stages. Returns false with one line in error.
[[nodiscard]] bool replay_recording_read(const std::string& path, const StageSet* ranking_set, InputScript* script,
                                         StageSet* own_set, RunHeader* header, const StageSet** played,
                                         std::string* error, ReplayOf of = REPLAY_OF_FILE);
// After a replay shown in place of flow's title (a demo, a watched run): the generator
// stands where flow's own runs left it, the replay's sprites are gone and the title is
// loaded again on flow's next tick. Call once the replay's flow has ended.
void replay_run_give_title_back(GameFlow* flow);

// Starts script on display from its first tick: a new game flow (its ranking file read,
// never written), every sprite hidden, the C library's generator seeded as at program
// start and then advanced by draws. Returns 0 when no game flow could be made.
int replay_run_start(ReplayRun* run, Display* display, const InputScript* script, const StageSet* set,
                     std::int64_t draws);
// The same run from its first tick again, exactly as replay_run_start began it; music
// and effects stop. A recording being written (input.recording) is not restarted.
void replay_run_restart(ReplayRun* run);
// One tick (after input_poll): pad 0 takes the recording's next mask and the flow steps;
// now_ms paces a recording being written. Returns 0, running nothing, once the recording
// is used up; over is 1 from the tick that used it up.
int replay_run_tick(ReplayRun* run, std::int32_t tick, std::uint32_t now_ms);
// Acts on what the player asked of the replay, as replay_control_apply gathered it in
// control: a restart, the speed (into loop->speed, and the display's marker), and the
// ticks asked for while paused, each run at once and counted in loop->tick_count.
// Clears what it did. Returns 1 when the frame or the marker changed and a paused
// picture must be shown again.
int replay_run_act(ReplayRun* run, ReplayControl* control, FrameLoop* loop, std::uint32_t now_ms);
// Releases the game flow; accepts none and a run that never started.
void replay_run_end(ReplayRun* run);
