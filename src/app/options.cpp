/*
 * The command line becomes one Options record, whose action tells the caller whether to run,
 * answer a question or report an error. options_parse goes through the words once, left to right,
 * with helpers that share its index and move it onto a value they consume. Every fault passes
 * through fail, which ends the parse at once. Combinations that exclude each other are mostly
 * checked after the last word, when all options are known.
 */
#include "app/options.h"

#include <cstdio>
#include <cstring>
#include <string>

// options_synopsis cuts this text at the first line that starts with two spaces and a dash, so the
// wrapped lines of the synopsis must keep their deeper indent.
const char* const OPTIONS_USAGE =
    "usage: zelq-block [--upright | --landscape] [--scale N | --scale max]\n"
    "                  [--fullscreen | --window] [--record FILE] [--replay FILE]\n"
    "                  [--music N] [--effects N] [--mute] [--no-mouse]\n"
    "                  [--hints | --no-hints]\n"
    "                  [--watch N | --watch FILE] [--demo | --no-demo]\n"
    "                  [--stages DIR | --play-code CODE | --edit FILE]\n"
    "                  [--keys] [--print-paths] [--help] [--version]\n"
    "       zelq-block --send URL FILE --name NAME | --world URL\n"
    "  --upright      the picture turned upright: paddle at the bottom, blocks on top\n"
    "  --landscape    the picture lying on its side, as on a turned cabinet monitor\n"
    "  --scale N      every pixel shown N by N, N from 1 to 8, lowered to what fits the\n"
    "                 desktop; max: the largest that fits\n"
    "  --fullscreen   the whole desktop, the picture as large as fits, centred\n"
    "  --window       a window of the picture's size\n"
    "  --record FILE  write the buttons of every tick to FILE while you play\n"
    "  --replay FILE  play a recording back in the window; the game ends with it\n"
    "                 (with --record as well: write the replayed run to FILE again)\n"
    "  --watch N      watch the kept run of place N (1 to 5) of the ranking (with --stages,\n"
    "                 of that set's ranking); --watch FILE: watch the recording FILE\n"
    "  --demo         after 20 s on the title a kept run plays as a demo; --no-demo: never\n"
    "                 (for this start; the settings line \"demo yes|no\" keeps it)\n"
    "  --music N      music at N percent, 0 to 100\n"
    "  --effects N    sound effects at N percent, 0 to 100\n"
    "  --mute         start with the sound off (M turns it on)\n"
    "  --no-mouse     do not steer or press buttons with the mouse\n"
    "  --hints        a blinking PRESS SPACE while a cleared stage waits for a start key\n"
    "                 (the launcher's default); --no-hints: none\n"
    "  --stages DIR   play the stage set in DIR (block_01.dat .. block_10.dat) with its own ranking\n"
    "  --play-code CODE  play the one stage of a stage code, such as 1.11.111\n"
    "  --edit FILE    make or change the stage layout FILE in the stage editor\n"
    "  --keys         the keys and gamepad buttons in force, as settings lines\n"
    "  --print-paths  the folders for your ranking and settings, for the launcher\n"
    "  --help         this text; --version: the version\n"
    "  --send, --world  send a recording to a world ranking server, or print its top 20\n"
    "                 (done by zelq-block-world, installed with zelq-block-server)\n"
    "The last view, scale, fullscreen and sound choices made with the keys are remembered;\n"
    "\"key ACTION KEY...\" lines in the settings file change the keys (see the manual).\n"
    "keys: arrows move the paddle and launch, as the picture is turned\n"
    "      (upright: Left/Right move, Up launches; landscape: Up/Down move, Right launches)\n"
    "      Z, Space, Return, keypad Enter, X launch and start; C, V move fast and start\n"
    "      P or Pause pauses; P, Pause or any start key resumes\n"
    "      M mutes; [ and ] turn the music down and up, with Shift the effects\n"
    "      F10 turns the view; - and = change the scale; F11 or Alt+Enter: fullscreen\n"
    "      Escape or Q quits (Escape always)\n"
    "replay: 1, 2, 3, 4 play at x1, x2, x4, x8; P pauses; . steps one tick while paused;\n"
    "      Home plays the run again from its start\n"
    "mouse: the pointer steers, the left button launches and starts, the right one\n"
    "      moves fast; either resumes\n"
    "editor: arrows move the cursor; 1-9 place that kind; 0, Delete, Backspace clear;\n"
    "      Ctrl+Z undo, Ctrl+Y redo, Ctrl+S save, F5 play the stage, C show the code;\n"
    "      the mouse places (left), clears (right) and paints by dragging; Escape quits\n"
    "A replay takes the game's buttons from FILE; quit, pause and the view keys work.\n";

std::string options_synopsis() {
  const std::string usage = OPTIONS_USAGE;
  // Matches the "--upright" description line: the synopsis lines above it are indented further, so
  // they do not match.
  const std::size_t first_option = usage.find("\n  -");
  // The + 1 keeps the line break before the first description, so the synopsis ends with a
  // newline. Without a match the whole text is returned.
  return usage.substr(0, first_option == std::string::npos ? usage.size() : first_option + 1);
}

namespace {

// Works on its own copy, so the caller has to return or assign the result. The format takes
// exactly one string; a message that is already complete is passed as what, with "%s" as the
// format.
Options fail(Options options, const char* format, const char* what) {
  options.action = OPTIONS_ERROR;
  // A message too long for the buffer is cut short, still with its terminator.
  std::snprintf(options.error.data(), options.error.size(), format, what);
  return options;
}

// "1".."8" exactly, or "max"; OPTION_UNSET for anything else.
std::int32_t parse_scale(const char* text) {
  if (std::strcmp(text, "max") == 0) return OPTION_SCALE_MAX;
  // "10" fails on its second character, and "0" and "9" on the first. An empty text fails on the
  // first test, so text[1] is not read.
  if (text[0] >= '1' && text[0] <= '8' && text[1] == '\0') return text[0] - '0';
  return OPTION_UNSET;
}

// "0".."100" exactly; OPTION_UNSET for anything else.
std::int32_t parse_level(const char* text) {
  const std::size_t n = std::strlen(text);
  // Three digits at most keep value at 999 or below, so the sum cannot overflow.
  if (n < 1 || n > 3) return OPTION_UNSET;
  std::int32_t value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return OPTION_UNSET;
    // "75" goes 0, 7, 75. Leading zeros are accepted within the three digits, so "007" gives 7.
    value = value * 10 + (text[i] - '0');
  }
  return value <= 100 ? value : OPTION_UNSET;
}

// Reads "--NAME N" or "--NAME=N" at argv[*i] into *level; false with options failed
// when it is not that option's form. Returns false without failing when arg is another
// option (*took stays false).
bool take_level(int argc, const char* const* argv, int* i, const char* name, std::int32_t* level,
                Options* options, bool* took) {
  const char* arg = argv[*i];
  const std::size_t n = std::strlen(name);
  // The character after the name must end the word or be '=', so a longer word that merely starts
  // with the name is left for the other tests. True with *took still false means "not this
  // option".
  if (std::strncmp(arg, name, n) != 0 || (arg[n] != '\0' && arg[n] != '=')) return true;
  *took = true;
  // The '=' form leaves the index alone; the other form moves it onto the value, so the caller's
  // loop steps past it. "--music=" gives an empty value, which parse_level refuses below, while a
  // missing next word gives none.
  const char* value = arg[n] == '=' ? arg + n + 1 : (*i + 1 < argc ? argv[++*i] : nullptr);
  if (value == nullptr) {
    *options = fail(*options, "%s needs a value: 0 to 100", name);
    return false;
  }
  *level = parse_level(value);
  if (*level == OPTION_UNSET) {
    char what[96];
    // The value is cut to 60 characters so that the name and both quotes still fit in what.
    std::snprintf(what, sizeof what, "%s \"%.60s\"", name, value);
    *options = fail(*options, "bad %s: give 0 to 100", what);
    return false;
  }
  return true;
}

// --record FILE and --replay FILE: one file each, named in the next word. Returns the
// fault's message (with %s for the option), or none when the path was taken.
const char* take_path(int argc, const char* const* argv, int* i, std::string* path) {
  // The returned text is a format: options_parse hands it to fail together with the option's name.
  if (!path->empty()) return "%s is given twice";
  if (*i + 1 >= argc || argv[*i + 1][0] == '\0') return "%s needs a file name";
  *i += 1;
  *path = argv[*i];
  return nullptr;
}

// Options that make no sense together, whatever their order: each stage option chooses
// what is played, and the editor plays nothing that a recording could hold or a replay
// could feed (a recording would be cut down to an empty run).
struct OptionPair {
  const char* first;
  const char* second;
  // Printed through "%s", not used as a format itself.
  const char* says;
};
constexpr const char* ONE_STAGE_OPTION = "--stages, --play-code and --edit go one at a time";
constexpr const char* EDIT_ALONE =
    "--edit plays nothing to record or replay: --record, --replay and --watch go without it";
// --watch N plays a place of a ranking, and a stage code keeps none.
constexpr const char* CODE_NO_RANKING = "--play-code CODE keeps no ranking: --watch N needs a ranking's place";
// The order within a pair does not matter, but the order of the pairs decides which message is
// shown when several apply. --stages with --watch is absent because a set has its own ranking to
// watch.
constexpr OptionPair EXCLUSIVE_PAIRS[] = {
    {"--stages", "--play-code", ONE_STAGE_OPTION}, {"--stages", "--edit", ONE_STAGE_OPTION},
    {"--play-code", "--edit", ONE_STAGE_OPTION},   {"--edit", "--record", EDIT_ALONE},
    {"--edit", "--replay", EDIT_ALONE},          {"--edit", "--watch", EDIT_ALONE},
    {"--play-code", "--watch", CODE_NO_RANKING},
};

// An empty string or a place of 0 means "not given"; the parser refuses empty values, so the two
// cannot be confused. A name without a test of its own falls through to the replay path, so a new
// name in EXCLUSIVE_PAIRS needs a line here.
bool given(const Options& options, const char* name) {
  if (std::strcmp(name, "--stages") == 0) return !options.stages_dir.empty();
  if (std::strcmp(name, "--play-code") == 0) return !options.play_code.empty();
  if (std::strcmp(name, "--edit") == 0) return !options.edit_path.empty();
  if (std::strcmp(name, "--record") == 0) return !options.input.record_path.empty();
  // So --edit with --watch FILE is caught by the --replay pair, and --play-code with --watch FILE
  // is allowed.
  if (std::strcmp(name, "--watch") == 0) return options.watch_place != 0;  // --watch FILE counts as --replay
  return !options.input.replay_path.empty();  // --replay
}

// Where the value of a stage option goes; none for any other option.
std::string* stage_option(Options* options, const char* arg) {
  if (std::strcmp(arg, "--stages") == 0) return &options->stages_dir;
  if (std::strcmp(arg, "--play-code") == 0) return &options->play_code;
  if (std::strcmp(arg, "--edit") == 0) return &options->edit_path;
  return nullptr;
}

}  // namespace

// The first word that asks for an answer or is wrong settles the result: after --help nothing more
// is read and no pair is checked, but a fault before it wins. Repeated switches, levels, scales
// and stage options take the last value, whereas a second --record or --replay is an error.
Options options_parse(int argc, const char* const* argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      options.action = OPTIONS_HELP;
      return options;
    }
    if (std::strcmp(arg, "--version") == 0) {
      options.action = OPTIONS_VERSION;
      return options;
    }
    if (std::strcmp(arg, "--keys") == 0) {
      options.action = OPTIONS_KEYS;
      return options;
    }
    if (std::strcmp(arg, "--print-paths") == 0) {
      options.action = OPTIONS_PATHS;
      return options;
    }
    bool took = false;
    // Both calls share the index. Once --music has taken "50" from the next word, the --effects
    // call looks at "50", finds no match and leaves took as it is. A false return means options
    // already holds the error.
    if (!take_level(argc, argv, &i, "--music", &options.music, &options, &took) ||
        !take_level(argc, argv, &i, "--effects", &options.effects, &options, &took)) {
      return options;
    }
    // The index is already on the last word used, and arg still names the option, so the tests
    // below must be skipped.
    if (took) continue;
    if (std::strcmp(arg, "--mute") == 0) {
      options.mute = 1;
    } else if (std::strcmp(arg, "--upright") == 0) {
      options.turn = VIEW_UPRIGHT;
    } else if (std::strcmp(arg, "--landscape") == 0) {
      options.turn = VIEW_LANDSCAPE;
    } else if (std::strcmp(arg, "--fullscreen") == 0) {
      options.fullscreen = 1;
    } else if (std::strcmp(arg, "--window") == 0) {
      options.fullscreen = 0;
    } else if (std::strcmp(arg, "--scale") == 0 || std::strncmp(arg, "--scale=", 8) == 0) {
      // Reading arg[7] is within the word: "--scale" has seven characters, so it is either the
      // terminator or the '='.
      const char* value = arg[7] == '=' ? arg + 8 : (i + 1 < argc ? argv[++i] : nullptr);
      if (value == nullptr) return fail(options, "%s needs a value: 1 to 8 or max", "--scale");
      options.scale = parse_scale(value);
      if (options.scale == OPTION_UNSET) {
        return fail(options, "bad --scale \"%.60s\": give 1 to 8 or max", value);
      }
    } else if (std::strcmp(arg, "--record") == 0 || std::strcmp(arg, "--replay") == 0) {
      const bool record = std::strcmp(arg, "--record") == 0;
      // Checked here as well as under --watch, so the clash is found in either order. After
      // --watch FILE the place is still 0, and it is take_path that refuses the second path.
      if (!record && options.watch_place != 0) return fail(options, "%s", "--replay and --watch go one at a time");
      std::string& path = record ? options.input.record_path : options.input.replay_path;
      if (const char* fault = take_path(argc, argv, &i, &path); fault != nullptr) {
        return fail(options, fault, arg);
      }
    } else if (std::strcmp(arg, "--watch") == 0) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return fail(options, "%s needs a place 1 to 5 or a file name", arg);
      // --watch FILE is stored as a replay path, so this also refuses a second --watch of either
      // form.
      if (!options.input.replay_path.empty() || options.watch_place != 0) {
        return fail(options, "%s", "--replay and --watch go one at a time");
      }
      const char* value = argv[++i];
      // Only a single digit from 1 to 5 is a place. "6" or "12" consists of digits alone and is
      // refused below, while "run.rec" or "./12" holds another character and is taken as a file.
      if (value[0] >= '1' && value[0] <= '5' && value[1] == '\0') {
        options.watch_place = value[0] - '0';
      } else if (std::strspn(value, "0123456789") == std::strlen(value)) {
        // A number is a place asked for, not a file: say which places there are.
        char what[96];
        // The fixed text is 55 characters and each copy of the value at most 20, so 95 and the
        // terminator just fill what. Longer wording needs a larger buffer.
        std::snprintf(what, sizeof what, "bad --watch \"%.20s\": places are 1 to 5 (a file named so: ./%.20s)", value,
                      value);
        // The finished message holds the user's own text, so it goes in as the argument and not as
        // the format.
        return fail(options, "%s", what);
      } else {
        options.input.replay_path = value;
      }
    } else if (std::strcmp(arg, "--demo") == 0 || std::strcmp(arg, "--no-demo") == 0) {
      // The third character tells the two apart: 'd' in "--demo", 'n' in "--no-demo".
      options.demo = arg[2] == 'd' ? 1 : 0;
    } else if (std::strcmp(arg, "--no-mouse") == 0) {
      options.input.no_mouse = true;
    } else if (std::strcmp(arg, "--hints") == 0 || std::strcmp(arg, "--no-hints") == 0) {
      options.hints = arg[2] == 'h' ? 1 : 0;
    } else if (std::string* value = stage_option(&options, arg)) {
      // value points into options itself, so the assignment below fills the field that
      // stage_option picked.
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return fail(options, "%s needs a value", arg);
      *value = argv[++i];
    } else {
      // A bare word without dashes ends up here too, as no option takes loose arguments.
      return fail(options, "unknown option \"%.80s\"", arg);
    }
  }
  // Run after the loop so that the order of the options makes no difference. The first pair with
  // both sides given ends the parse.
  for (const OptionPair& pair : EXCLUSIVE_PAIRS) {
    if (given(options, pair.first) && given(options, pair.second)) return fail(options, "%s", pair.says);
  }
  return options;
}
