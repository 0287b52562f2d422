// What pad 0 holds in each tick, settled between input_poll and gameflow_tick: live play
// adds the mouse's steering, a replay puts the recorded mask in place of live input, and
// a recording writes down the mask the tick is about to see.
//
// The paddle's position reaches the pointer rule from the game flow here, so the input
// module never looks into the stage. During a replay live input still arrives: quit
// works as ever, and a pause that stops the ticks stops the replay with them, because the
// recorded masks are taken only by ticks that run.
#pragma once

#include "app/recording.h"
#include "flow/gameflow.h"
#include "input/input_script.h"
#include "input/pointer.h"

#include <cstdint>

struct TickInput {
  const View* view;            // the display's view as shown now, for the mouse; not owned
  int mouse;                   // 0 with --no-mouse: no steering
  const InputScript* replay;   // none in live play; not owned
  ScriptCursor cursor;
  std::int64_t replayed;       // ticks taken from the replay
  Recording* recording;        // none when not recording; not owned
};

// Settles pad 0 for the tick about to run (after input_poll). Returns 0 when a replay
// has no tick left: the tick must not run, and the game ends.
int tick_input_prepare(TickInput* in, const GameFlow* flow, std::uint32_t now_ms);
// Nonzero once a replay has used up its recording.
int tick_input_replay_over(const TickInput* in);
