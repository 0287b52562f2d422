// Checking a recorded run without a window: the recording's buttons replayed on the
// stages it names, by the game's own logic and nothing else, and what the replay saw set
// beside what the recording's trailer claims. The simulator's --verify and the ranking
// server both stand on this.
#pragma once

#include <cstdint>
#include <string>

// The longest run checked unless told otherwise: two hours of ticks, the ranking
// server's default too.
constexpr std::int64_t RUN_VERIFY_MAX_TICKS = 450000;

struct RunVerifyLimits {
  std::int64_t max_ticks;  // 0: no limit
};

enum RunVerifyStatus { RUN_VERIFY_OK = 0, RUN_VERIFY_UNREADABLE = 2, RUN_VERIFY_MISMATCH = 3 };

struct RunVerdict {
  int status;                          // RunVerifyStatus
  std::string error;                   // one line when status is UNREADABLE (or when stages/data differ)
  std::int64_t score, stage, ticks;    // what the replay saw (stage reached 1..10)
  bool ending;                         // the replay reached the ending
  bool has_trailer;                    // "# end tick N score S" present
  std::int64_t claimed_score, claimed_ticks;
  std::string stages;                  // "main", "set" or "code"
  std::string code;                    // the stage code for "code" runs
  std::string set_name;                // for "set" runs
  std::string digest;                  // the stages' digest named in the header
  std::int64_t draws;                  // "# draws N", 0 when absent
  // The tick at which the score last changed (0: it never did) and play_digest of the
  // game state that tick left: the play itself, however the recording spells it.
  std::int64_t score_tick;
  std::string play_digest;
};

// Seeds the C library's generator as the game does at start-up, then draws draws numbers:
// where a session stood after that many draws. Every replay of a recording starts here,
// with the draws its header names.
void run_seed_generator(std::int64_t draws);

// Replays a recording's text (header lines, "<count> <mask>" lines, trailer) with the
// logic-only path, on the stages it names, against the data in data_dir. A recording
// with no tick (empty, or comments only), more ticks than limits allow, or a "# end" line
// that does not read is UNREADABLE. Never draws,
// never loads a picture or sound, never writes a file, never touches a ranking. Seeds the
// program's generator itself (seed 1, then `draws` draws) exactly as the game does.
// Uses the input and sound modules' module-wide records, so one call at a time per
// process: the server runs each verification in a child process of its own (which also
// gives it RLIMIT_CPU for the CPU budget and isolates a crash).
RunVerdict run_verify(const std::string& recording_text, const std::string& data_dir,
                      const RunVerifyLimits& limits);
// The same, with the game's own stages as given (main_stages, from stage_set_main once)
// in place of reading them from a data folder: a server that loaded them at start
// checks every run against what it loaded, whatever happens to the files since.
struct StageSet;
RunVerdict run_verify_main(const std::string& recording_text, const StageSet& main_stages,
                           const RunVerifyLimits& limits);
// The same for a recording of a stage set: its layouts are read from stages_dir ("": a
// set run is unreadable), and must have the digest the recording names.
RunVerdict run_verify_stages(const std::string& recording_text, const std::string& data_dir,
                             const std::string& stages_dir, const RunVerifyLimits& limits);
// The same, calling observe (when not none) after every tick with the flow and the
// sprite table that tick left, for tests that hold the logic-only path against the
// drawing one. The sound log holds the tick's requests then, as in the simulator.
struct GameFlow;
struct Display;
using RunTickObserver = void (*)(void* ctx, std::int64_t tick, const GameFlow* flow, const Display* display);
RunVerdict run_verify_observed(const std::string& recording_text, const std::string& data_dir,
                               const std::string& stages_dir, const RunVerifyLimits& limits,
                               RunTickObserver observe, void* ctx);
// The verdict as one JSON line (without the line end), as zelq-block-sim --verify prints
// it: {"ok":…,"status":…,"score":…,"stage":…,"ticks":…,"ending":…,"stages":…,"digest":…}
// with "claimed_score" and "claimed_ticks" when there is a trailer, or only "ok",
// "status" and "error" when the recording could not be replayed.
std::string run_verdict_json(const RunVerdict& verdict);
