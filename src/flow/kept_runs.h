// Every run whose score enters a five-entry ranking keeps its recording beside the
// ranking file, in the folder "runs" next to it ("data/runs" for the game's own ranking,
// "sets/NAME/runs" for a set's). The ranking file itself is untouched by this.
//
// A kept run is a whole recording (header lines, "<count> <mask>" lines and the trailer
// "# end tick N score S") that replays from the program's start to that score. Runs are
// matched to ranking entries by their trailer's score alone, never by place, so that a
// kill at any moment leaves every entry with a run that replays to its score or with
// none, never with a wrong one:
//   0. the ranking's lock is taken and the file read again and merged (another game
//      may have saved it since);
//   1. kept_run_write puts the new run in place (atomic writer, a name of its own)
//      before the ranking is saved;
//   2. the ranking is saved;
//   3. only when it was, kept_runs_prune removes every run whose score the saved
//      ranking no longer holds; then the lock goes.
// Two games on one ranking take turns under the lock, so neither drops the other's
// entries nor their runs; without a lock (none could be taken) each run is still whole,
// and a run that lost its entry is removed by the next prune.
#pragma once

#include "flow/stage_table.h"

#include <array>
#include <cstdint>
#include <string>

// A kept run larger than this is not kept (hours of play are far below it) and not read.
constexpr std::size_t KEPT_RUN_MAX_BYTES = std::size_t{4} << 20;
constexpr const char* KEPT_RUNS_FOLDER = "runs";
constexpr const char* KEPT_RUN_SUFFIX = ".run";

// "runs" beside ranking_path; "" when ranking_path is "".
std::string kept_runs_folder(const std::string& ranking_path);

// What the runs folder holds for one ranking place.
struct KeptRun {
  int place;            // 1..5
  int score;            // the entry's score
  std::string path;     // the kept run that replays to score; "" when there is none
  int stage_reached;    // from the run's "# reached stage N" line; 0 when unknown
};

// For ranking place 1..5 of hiscores (as loaded from ranking_path), the kept run that
// replays to that entry's score, or "" when there is none. Places that share a score get
// different runs while there are enough of them (the newest for the higher place).
std::string kept_run_path(const std::string& ranking_path, const Hiscores& hiscores, int place);
// The same for all five places at once.
std::array<KeptRun, HISCORE_COUNT> kept_runs_list(const std::string& ranking_path, const Hiscores& hiscores);

// Writes a finished run (text ending in its trailer with score) into the runs folder
// under a new name of its own, made with the atomic writer; makes the folder when needed.
// Call before the ranking is saved. Returns false, with one line in error, when it could
// not be written; the ranking is then saved all the same.
[[nodiscard]] bool kept_run_write(const std::string& ranking_path, const std::string& text, int score,
                                  std::string* error);
// Call only after saved was written to the ranking file, and under the ranking's lock
// (file_lock_take), so saved is what the file holds: removes every kept run its entries
// do not need (for each score, as many runs as entries hold it, the newest kept).
// Temporary files a killed write left go once stale. Never called for a ranking that
// could not be saved, so a ranking out of reach (a pipe, a link whose end is away) costs
// no run.
void kept_runs_prune(const std::string& ranking_path, const Hiscores& saved);

// The trailer's score of a kept run's text; false when it has no trailer.
bool kept_run_trailer_score(const std::string& text, int* score);
