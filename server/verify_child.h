// Replays one run in a child process of its own: run_verify uses the input and sound
// modules' process-wide records, so two replays never share a process; the child also
// takes the CPU budget (RLIMIT_CPU) and keeps a crash away from the server. The child is
// the server's own program started again with the word "replay-child": main() hands
// such a start to verify_child_main before anything else.
#pragma once

#include "app/run_verify.h"

#include <cstdint>
#include <string>

enum VerifyOutcome {
  VERIFY_DONE = 0,     // verdict holds the replay's findings
  VERIFY_OVER_BUDGET,  // the replay used up its CPU time
  VERIFY_TOO_SLOW,     // the replay outlived its wall-clock deadline: a busy machine, not the run
  VERIFY_BROKEN,       // the child died or could not be started; error says how
};

struct VerifyResult {
  VerifyOutcome outcome;
  RunVerdict verdict;
  std::string error;
};

VerifyResult verify_in_child(const std::string& recording, const std::string& data_dir, std::int64_t max_ticks,
                             std::int64_t cpu_seconds);

// Whether argv starts the program as a replay child, and that child's whole work: the
// recording on standard input, the verdict as JSON on standard output. Returns the
// program's exit status.
bool verify_child_requested(int argc, char** argv);
int verify_child_main(int argc, char** argv);

// The verdict as one JSON object and back: how the child hands it to the server.
std::string verdict_to_json(const RunVerdict& v);
[[nodiscard]] bool verdict_from_json(const std::string& text, RunVerdict* v);
