// The game's command line, read into one plain record by a pure parser; main acts on it.
// Every field that is not on the command line says so, so the settings file (and then
// the defaults) can fill it in.
#pragma once

#include <array>
#include <cstdint>

#include "app/input_options.h"
#include "render/view.h"

enum OptionsAction { OPTIONS_RUN, OPTIONS_HELP, OPTIONS_VERSION, OPTIONS_KEYS, OPTIONS_ERROR };

constexpr std::int32_t OPTION_UNSET = -1;
constexpr std::int32_t OPTION_SCALE_MAX = 0;  // --scale max: the largest that fits the desktop
constexpr int OPTIONS_ERROR_SIZE = 160;

struct Options {
  OptionsAction action = OPTIONS_RUN;
  std::int32_t turn = OPTION_UNSET;        // VIEW_LANDSCAPE, VIEW_UPRIGHT or OPTION_UNSET
  std::int32_t scale = OPTION_UNSET;       // 1..8, OPTION_SCALE_MAX or OPTION_UNSET
  std::int32_t fullscreen = OPTION_UNSET;  // 1 (--fullscreen), 0 (--window) or OPTION_UNSET
  std::int32_t music = OPTION_UNSET;       // --music 0..100 or OPTION_UNSET
  std::int32_t effects = OPTION_UNSET;     // --effects 0..100 or OPTION_UNSET
  std::int32_t mute = OPTION_UNSET;        // 1 (--mute) or OPTION_UNSET
  InputOptions input;                      // --record, --replay, --no-mouse
  std::array<char, OPTIONS_ERROR_SIZE> error{};  // one line naming the fault, with OPTIONS_ERROR
};

// Reads argv[1..argc-1]. The last of two contradicting options wins (--upright then
// --landscape is landscape). --help, --version and --keys end the reading; an unknown option or
// a bad value gives OPTIONS_ERROR with the reason in error.
Options options_parse(int argc, const char* const* argv);

// The usage text for --help and after an error: options and keys.
extern const char* const OPTIONS_USAGE;
