// What a recording says about itself, in comment lines the input-script reader skips:
//   # zelq-block run 2
//   # stages main <digest> | # stages set NAME <digest> | # stages code CODE
//   # data <digest>
//   # draws N
// and, at its end, the trailer "# end tick N score S". A recording without these lines
// (every one made before they existed) is still read, and replays as it always did.
//
// The digests are FNV-1a 64 over what changes play: the stages' digest over the layouts
// played (as the stage loader reads them, so a file's line ends do not count) and their
// stage numbers; the data digest over the stage table (each stage's launch and top
// speeds). Pictures and sounds stay out, so new artwork spoils no recording.
#pragma once

#include "flow/stage_set.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int RUN_FORMAT = 2;
// No session draws this many numbers; a header asking for more is refused.
constexpr std::int64_t RUN_DRAWS_MAX = 1000000000;

enum RunStagesKind { RUN_STAGES_NONE, RUN_STAGES_MAIN, RUN_STAGES_SET, RUN_STAGES_CODE };

struct RunHeader {
  int format = 0;                       // 2 with "# zelq-block run 2"; 0 for an old recording
  RunStagesKind stages = RUN_STAGES_NONE;
  std::string set_name;                 // RUN_STAGES_SET
  std::string code;                     // RUN_STAGES_CODE
  std::string stages_digest;            // RUN_STAGES_MAIN and RUN_STAGES_SET
  std::string data_digest;              // "" when the line is missing
  std::int64_t draws = 0;               // numbers drawn in the session before the first tick
  bool has_trailer = false;
  std::int64_t trailer_ticks = 0;
  std::int64_t trailer_score = 0;
};

// Reads the header lines and the trailer from a recording's text (any bytes; lines that
// are not comments are left to the input-script reader). Returns false with one line in
// error for a known line that is malformed or a format newer than RUN_FORMAT.
[[nodiscard]] bool run_header_parse(const char* text, std::size_t len, RunHeader* out, std::string* error);
// The header lines for header (each ended by '\n').
std::string run_header_format(const RunHeader& header);

// FNV-1a 64 of the set's stages in play order, as 16 lowercase hex digits.
std::string stage_set_digest(const StageSet& set);
// The game's own ten stages as the stage loader reads them from "data/block_NN.dat" in
// game_dir ("": the working directory); a missing file is a stage without blocks, as in
// play. Played as a set, they play exactly as the game's own stages.
StageSet stage_set_main(const std::string& game_dir);
// FNV-1a 64 of the stage table, as 16 lowercase hex digits.
std::string stage_data_digest();

// The header for a run on set (none: the game's own stages) with draws before it; a set
// of one stage entered at once (a stage code or a stage link) is written as its code.
RunHeader run_header_for(const StageSet* set, std::int64_t draws);

// Whether what is at hand (from run_header_for) plays what the recording names. Returns
// true for a recording without a stages line. Otherwise false, with one line in error
// saying what differs, when the stages or the data are not the same.
[[nodiscard]] bool run_header_matches(const RunHeader& recorded, const RunHeader& at_hand, std::string* error);
