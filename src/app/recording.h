// --record FILE: pad 0's held mask of every tick written as an input script while the
// game runs, so the simulator and --replay can play the run again. Written out at least
// twice a second, so a game that is killed keeps what was played up to then.
#pragma once

#include "flow/run_header.h"
#include "input/input_script.h"
#include "platform/atomic_file.h"

#include <cstdint>
#include <cstdio>
#include <string>

constexpr std::uint32_t RECORDING_FLUSH_MS = 500;

struct Recording {
  std::FILE* file;
  std::string path;
  ScriptRun run;
  std::string text;            // lines not yet handed to the file
  std::uint32_t last_flush_ms;
  std::int64_t ticks;          // ticks recorded so far
  int failed;                  // 1 once a write failed; nothing more is written
  AtomicTemp temp;             // the file being written until the first tick renames it
  int committed;               // 1 once the recording has taken FILE's place
  int in_place;                // 1 when FILE's folder takes no new file: FILE is rewritten
  std::string header;          // the run's header lines (run_header_format), first in the file
};

// Starts a recording for FILE: writes the header comment into a new temporary file
// beside it, so a game that never starts leaves FILE as it was. The first tick puts the
// recording in FILE's place (a link's end for a link; a device or pipe is written
// directly). None when FILE is a folder, a file that cannot be written or in a place
// that cannot be written; errno then says why. header (run_header_format of what the
// game plays) opens the file, so a replay knows which stages and data it needs.
Recording* recording_create(const std::string& path, std::uint32_t now_ms, const std::string& header = "");
// Adds one tick's mask (the first replaces FILE); writes out and flushes when RECORDING_FLUSH_MS have passed since
// the last flush. A failed write prints one line on standard error and ends the
// recording; the game goes on.
void recording_tick(Recording* rec, std::uint32_t mask, std::uint32_t now_ms);
// Writes what is pending and the trailer "# end tick N score S", and closes the file.
// Returns 1 when the whole recording reached the file, 0 (after saying why on standard
// error) when it did not.
int recording_finish(Recording* rec, int score);
// Accepts none. Closes the file if recording_finish has not.
void recording_destroy(Recording* rec);

// Reads a recording for --replay or the simulator: its ticks and its header lines.
// Returns false with the line to show after the program's name, as input_script_load.
[[nodiscard]] bool recording_load(const std::string& path, InputScript* script, RunHeader* header,
                                  std::string* message);
