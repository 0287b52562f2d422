// The simulator's input script: lines of "<count> <mask>", each holding a pad-0
// button mask for count ticks. Parsing is a pure function over the file's bytes so
// tests and fuzzers can feed it anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Bits the simulator can synthesise: BTN_UP..BTN_4 from keys, BTN_5..BTN_8 from
// joystick 0's buttons 4..7.
constexpr std::uint32_t SIM_MASK_BITS = 0xfff;
// The tick count is a signed 32-bit number in the game, so no run may be longer.
constexpr std::int64_t SIM_MAX_TICKS = 2147483647;

struct ScriptStep {
  std::int64_t count;  // ticks to hold the mask, 0 or more
  std::uint32_t mask;  // only SIM_MASK_BITS set
};

struct SimScript {
  std::vector<ScriptStep> steps;
  std::int64_t total_ticks = 0;  // sum of the counts, at most SIM_MAX_TICKS
};

struct ScriptError {
  int line = 0;         // 1-based line of the fault
  std::string message;  // what is wrong with it, without the file name
};

// Reads a whole script. Blank lines and lines whose first non-blank character is '#'
// are skipped; every other line must be two fields, a decimal count and a mask
// written in decimal (leading zeros allowed, never octal) or in hex with 0x. Returns
// false and fills error for the first malformed line; out is then unspecified.
[[nodiscard]] bool sim_script_parse(const char* text, std::size_t len, SimScript* out,
                                    ScriptError* error);

// Walks a script tick by tick; after the last step every tick holds mask 0.
struct ScriptCursor {
  std::size_t step = 0;
  std::int64_t used = 0;  // ticks already taken from steps[step]
};
// Takes the next tick's mask. Returns false, with mask 0, once the script is used up.
bool sim_script_next(const SimScript& script, ScriptCursor* cursor, std::uint32_t* mask);
