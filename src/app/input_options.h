// The command-line options that choose where pad 0's input comes from:
//   --record FILE   write every tick's buttons to FILE while playing
//   --replay FILE   play FILE back instead of live input; the game ends with it
//   --no-mouse      the mouse neither steers nor presses buttons
// Parsing is a pure function over argv into a plain record.
#pragma once

#include <string>

struct InputOptions {
  std::string record_path;  // empty: no recording
  std::string replay_path;  // empty: live play
  bool no_mouse = false;
  bool help = false;        // --help: print the usage and stop
};

extern const char* const INPUT_OPTIONS_USAGE;

// How input_option_take dealt with argv[*i].
enum OptionTake : int {
  OPTION_NOT_MINE = 0,  // not one of these options; *i unchanged
  OPTION_TAKEN = 1,     // read into out; *i is on the option's last word
  OPTION_BAD = 2,       // one of these options, but malformed: error says why
};

// Reads the option at argv[*i] (with its value, if it takes one), so a parser of more
// options can hand over the ones it does not know.
OptionTake input_option_take(int argc, const char* const* argv, int* i, InputOptions* out,
                             std::string* error);

// Reads argv[1..argc-1]. Returns false with a one-line reason in error for an unknown
// option, a missing value, or an option given twice.
[[nodiscard]] bool input_options_parse(int argc, const char* const* argv, InputOptions* out,
                                       std::string* error);
