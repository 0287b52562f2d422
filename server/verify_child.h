// Replays runs in child processes of their own: run_verify uses the input and sound
// modules' process-wide records, so two replays never share a process at once; the child
// also takes the CPU budget and keeps a crash away from the server. A child is the
// server's own program started again with the word "replay-child" (main() hands such a
// start to verify_child_main before anything else), and checks many runs one after
// another: the pool in verify_pool.h keeps such children and hands them runs.
#pragma once

#include "app/run_verify.h"

#include <cstdint>
#include <string>

enum VerifyOutcome {
  VERIFY_DONE = 0,     // verdict holds the replay's findings
  VERIFY_OVER_BUDGET,  // the replay used up its CPU time
  VERIFY_TOO_SLOW,     // the replay outlived its wall-clock deadline: a busy machine, not the run
  VERIFY_BROKEN,       // the child could not be started or answered nonsense; error says how
  VERIFY_LOST,         // the child died in the middle of the run: the run may be good
};

struct VerifyResult {
  VerifyOutcome outcome;
  RunVerdict verdict;
  std::string error;
};

// Whether argv starts the program as a replay child, and that child's whole work: the
// server's main stages (main_stages_text) as the first frame on standard input, then each
// recording as one frame, each verdict as one frame of JSON on standard output (an empty
// frame: the run used up its CPU budget), until standard input ends. The child never reads
// the stage files: it checks against what the server loaded at start, or, when the frame
// does not hold stages of the digest it names, checks nothing and ends.
// A frame is its length as 8 bytes, least significant first, then that many bytes.
// Returns the program's exit status.
bool verify_child_requested(int argc, char** argv);
int verify_child_main(int argc, char** argv);

// The word after the program's name that starts it as a replay child, and the child's
// memory ceiling: a whole run's replay needs a few MiB.
constexpr const char* VERIFY_CHILD_COMMAND = "replay-child";
constexpr std::int64_t VERIFY_CHILD_MEMORY_BYTES = std::int64_t{1} << 30;

// One frame read or written whole on a blocking descriptor (the child's side); reading
// gives false at the end of input or on a frame longer than max_bytes.
[[nodiscard]] bool frame_write(int fd, const std::string& payload);
[[nodiscard]] bool frame_read(int fd, std::size_t max_bytes, std::string* payload);

// The verdict as one JSON object and back: how the child hands it to the server.
std::string verdict_to_json(const RunVerdict& v);
[[nodiscard]] bool verdict_from_json(const std::string& text, RunVerdict* v);
