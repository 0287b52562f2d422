// The run being played, taped in memory tick by tick (pad 0's held mask), cheap enough
// for every run; written out as a recording only when the run enters a ranking.
#pragma once

#include "input/input_script.h"

#include <cstdint>
#include <string>

struct RunTape {
  int taping;             // 1 from the start press to the run's entry into the ranking
  int faithful;           // 0 once a tick's presses differ from what its held masks give
  std::uint32_t prev_mask;  // the mask last taped
  std::uint32_t unseen;   // held bits whose press the game never saw (it came while paused),
                          // left off the tape until let go
  std::string lines;      // "<count> <mask>" lines so far
  ScriptRun pending;      // the run of equal masks not yet in lines
  std::int64_t ticks;     // ticks taped
  std::int64_t draws;     // pseudo-random numbers drawn in the session before the run
};

// Starts a tape: the two ticks that bring a freshly started game to its title, then the
// run's ticks from the tick of the start press on (the first one added).
void run_tape_start(RunTape* tape, std::int64_t draws_before);
// Adds one tick's held mask while taping, with the presses the tick saw.
void run_tape_add(RunTape* tape, std::uint32_t mask, std::uint32_t pressed);
// The whole recording: header (from run_header_format), lines, "# reached stage N" and
// the trailer with score.
std::string run_tape_text(RunTape* tape, const std::string& header, int stage_reached, int score);

