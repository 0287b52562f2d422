// Which places of the ranking on the title keep a run that can be watched (--watch N, the
// page's Watch): a small mark beside each such score, drawn by the display's output step
// (display_set_run_marks), never into the sprite table, so the frames are the same with or
// without it.
//
// Call run_marks_update for every frame about to be shown and hand its answer to
// display_set_run_marks.
#pragma once

#include <cstdint>

#include "app/run_switch.h"
#include "flow/stage_table.h"

struct RunMarks {
  const GameFlow* flow;   // the flow whose title was up at the last look; none when none was
  Hiscores ranking;       // that title's ranking at the last look
  std::uint32_t places;   // bit p - 1 set for place p with a kept run
};

// The places to mark for the frame about to be shown: while run_switch_flow's title is up
// (its start delay too), not under the title's demo and not in a replay, the places of
// its ranking that keep a run (kept_runs_list); 0 on every other screen. The runs folder
// is read when the title comes up or its ranking changes, not with every frame.
std::uint32_t run_marks_update(RunMarks* marks, const RunSwitch* run);
