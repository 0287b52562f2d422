// The game's command line, read into one plain record by a pure parser; main acts on it.
// Every field that is not on the command line says so, so the settings file (and then
// the defaults) can fill it in.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "render/view.h"

// OPTIONS_KEYS: --keys, the bindings in force as settings lines.
// OPTIONS_PATHS: --print-paths, the player's folders as user_folders_text gives them.
enum OptionsAction { OPTIONS_RUN, OPTIONS_HELP, OPTIONS_VERSION, OPTIONS_KEYS, OPTIONS_PATHS, OPTIONS_ERROR };

constexpr std::int32_t OPTION_UNSET = -1;
constexpr std::int32_t OPTION_SCALE_MAX = 0;  // --scale max: the largest that fits the desktop
constexpr int OPTIONS_ERROR_SIZE = 160;

// Where pad 0's input comes from and goes to.
struct InputOptions {
  std::string record_path;  // --record FILE; empty: no recording
  std::string replay_path;  // --replay FILE; empty: live play
  bool no_mouse = false;    // --no-mouse: the mouse neither steers nor presses buttons
};

struct Options {
  OptionsAction action = OPTIONS_RUN;
  std::int32_t turn = OPTION_UNSET;        // VIEW_LANDSCAPE, VIEW_UPRIGHT or OPTION_UNSET
  std::int32_t scale = OPTION_UNSET;       // 1..8, OPTION_SCALE_MAX or OPTION_UNSET
  std::int32_t fullscreen = OPTION_UNSET;  // 1 (--fullscreen), 0 (--window) or OPTION_UNSET
  std::int32_t music = OPTION_UNSET;       // --music 0..100 or OPTION_UNSET
  std::int32_t effects = OPTION_UNSET;     // --effects 0..100 or OPTION_UNSET
  std::int32_t mute = OPTION_UNSET;        // 1 (--mute) or OPTION_UNSET
  std::int32_t hints = OPTION_UNSET;       // 1 (--hints), 0 (--no-hints) or OPTION_UNSET: none
  InputOptions input;                      // --record, --replay, --no-mouse
  std::string stages_dir;                  // --stages DIR: play the set in DIR; "" the game's own
  std::string play_code;                   // --play-code CODE: play that one stage; "" none
  std::string edit_path;                   // --edit FILE: the stage editor on FILE; "" none
  std::int32_t watch_place = 0;            // --watch N: the kept run of ranking place N (1..5); 0 none
  std::int32_t demo = OPTION_UNSET;        // 1 (--demo), 0 (--no-demo) or OPTION_UNSET
  std::array<char, OPTIONS_ERROR_SIZE> error{};  // one line naming the fault, with OPTIONS_ERROR
};

// Reads argv[1..argc-1]. The last of two contradicting options wins (--upright then
// --landscape is landscape). --help, --version, --keys and --print-paths end the reading; an
// unknown option or a bad value, a missing or empty file name, or --record or --replay
// given twice gives OPTIONS_ERROR with the reason in error.
// --stages, --play-code and --edit choose what is played: at most one of them; --edit
// goes without --record, --replay and --watch, and --play-code without --watch N (a code
// keeps no ranking). Pairs are checked once every word is read, so their order does not
// matter. --watch N plays place N's kept run (another number is refused: there are five
// places); --watch FILE plays FILE as --replay FILE does, and at most one of --replay
// and --watch is given.
Options options_parse(int argc, const char* const* argv);

// The usage text for --help and after an error: options and keys.
extern const char* const OPTIONS_USAGE;
// The usage text's opening "usage:" lines alone, shown after a bad command line's reason.
std::string options_synopsis();
