// Input scripts: lines of "<count> <mask>", each holding a pad-0 button mask for count
// ticks. The simulator reads them as its input, the game writes them with --record and
// plays them back with --replay. Reading and writing are pure functions over text so
// tests and fuzzers can feed them anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The twelve button bits BTN_UP..BTN_8; the simulator synthesises BTN_UP..BTN_4 from
// keys and BTN_5..BTN_8 from joystick 0's buttons 4..7.
constexpr std::uint32_t SCRIPT_MASK_BITS = 0xfff;
// The tick count is a signed 32-bit number in the game, so no run may be longer.
constexpr std::int64_t SCRIPT_MAX_TICKS = 2147483647;

struct ScriptStep {
  std::int64_t count;  // ticks to hold the mask, 0 or more
  std::uint32_t mask;  // only SCRIPT_MASK_BITS set
};

struct InputScript {
  std::vector<ScriptStep> steps;
  std::int64_t total_ticks = 0;  // sum of the counts, at most SCRIPT_MAX_TICKS
};

struct ScriptError {
  int line = 0;         // 1-based line of the fault
  std::string message;  // what is wrong with it, without the file name
};

// Reads a whole script. Blank lines and lines whose first non-blank character is '#'
// are skipped; every other line must be two fields, a decimal count and a mask
// written in decimal (leading zeros allowed, never octal) or in hex with 0x. Returns
// false and fills error for the first malformed line; out is then unspecified.
[[nodiscard]] bool input_script_parse(const char* text, std::size_t len, InputScript* out,
                                    ScriptError* error);

// Far above any real recording (hours of play take a few MiB); a larger file is refused
// before it is read, and so is anything but a regular file (a device, a pipe).
constexpr std::size_t SCRIPT_MAX_BYTES = std::size_t{64} << 20;

// Reads the script file at path whole, as input_script_load does, without parsing it.
// On failure returns false with message "cannot read input script PATH: REASON".
[[nodiscard]] bool input_script_read_text(const std::string& path, std::string* text, std::string* message);

// Reads and parses the script file at path. On failure returns false with message set to
// the line to show after the program's name: "cannot read input script PATH: REASON" or
// "PATH:LINE: WHAT".
[[nodiscard]] bool input_script_load(const std::string& path, InputScript* out,
                                     std::string* message);

// Walks a script tick by tick; after the last step every tick holds mask 0.
struct ScriptCursor {
  std::size_t step = 0;
  std::int64_t used = 0;  // ticks already taken from steps[step]
};
// Takes the next tick's mask. Returns false, with mask 0, once the script is used up.
bool input_script_next(const InputScript& script, ScriptCursor* cursor, std::uint32_t* mask);

// Writes a tick-by-tick mask sequence as run-length lines. A run is written out when the
// mask changes or when flushed; a flushed run that goes on starts a new line, which
// reads back as the same ticks.
struct ScriptRun {
  std::uint32_t mask = 0;
  std::int64_t count = 0;  // ticks of the pending run, not yet written
};
// Adds one tick holding mask, appending the pending run's line to out when mask ends it.
void script_run_add(ScriptRun* run, std::uint32_t mask, std::string* out);
// Appends the pending run's line, if any, to out; nothing is pending afterwards.
void script_run_flush(ScriptRun* run, std::string* out);
