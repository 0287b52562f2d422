// Runs the game headless from a command line, as the frame loop would but without a
// clock: same start-up, same input_poll then gameflow_tick per tick, one draw per tick.
#pragma once

#include "sim_args.h"

// Exit statuses of the simulator.
constexpr int SIM_EXIT_OK = 0;
constexpr int SIM_EXIT_FAILED = 1;  // the run could not be carried out (SDL, writing files)
constexpr int SIM_EXIT_USAGE = 2;   // bad arguments, unreadable or malformed script

// Reads the script, runs the ticks, writes the trace and screenshots. Messages go to
// standard error. Returns one of the statuses above.
int sim_run(const SimArgs& args);

// --verify: replays the recording by the game logic alone and prints the verdict as one
// JSON line. Returns RUN_VERIFY_OK (0), RUN_VERIFY_MISMATCH (3) or RUN_VERIFY_UNREADABLE (2).
int sim_verify(const SimArgs& args);

// The whole program: parses argv, prints the usage on a bad command line.
int sim_main(int argc, const char* const* argv);
