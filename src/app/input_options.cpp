/*
 * Words of the command line are read one option at a time into an InputOptions record, and a fault
 * is reported as a message in error. input_options_parse walks argv and input_option_take judges
 * each word, moving the index past a file name through take_path.
 */
#include "app/input_options.h"

#include <cstring>

const char* const INPUT_OPTIONS_USAGE =
    "usage: zelq-block [--record FILE] [--replay FILE] [--no-mouse]\n"
    "  --record FILE   write the buttons of every tick to FILE while you play\n"
    "  --replay FILE   play a recording back in the window; the game ends with it\n"
    "  --no-mouse      do not steer or press buttons with the mouse\n";

namespace {

OptionTake take_path(int argc, const char* const* argv, int* i, std::string* path,
                     std::string* error) {
  const char* name = argv[*i];
  // An empty path stands for "not given", which holds because an empty file name is refused below.
  if (!path->empty()) {
    *error = std::string(name) + " is given twice";
    return OPTION_BAD;
  }
  // The count is tested first, so argv is not read past its last word. On a fault the index stays
  // on the option.
  if (*i + 1 >= argc || argv[*i + 1][0] == '\0') {
    *error = std::string(name) + " needs a file name";
    return OPTION_BAD;
  }
  *i += 1;
  *path = argv[*i];
  return OPTION_TAKEN;
}

}  // namespace

OptionTake input_option_take(int argc, const char* const* argv, int* i, InputOptions* out,
                             std::string* error) {
  const char* arg = argv[*i];
  if (std::strcmp(arg, "--record") == 0) return take_path(argc, argv, i, &out->record_path, error);
  if (std::strcmp(arg, "--replay") == 0) return take_path(argc, argv, i, &out->replay_path, error);
  if (std::strcmp(arg, "--no-mouse") == 0) {
    out->no_mouse = true;
    return OPTION_TAKEN;
  }
  return OPTION_NOT_MINE;
}

bool input_options_parse(int argc, const char* const* argv, InputOptions* out,
                         std::string* error) {
  *out = InputOptions{};
  // The index is shared with input_option_take, which leaves it on the option's last word; the ++i
  // here then reaches the next option.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      out->help = true;
      // Reading goes on after --help, so a later bad option still makes the parse fail.
      continue;
    }
    const OptionTake took = input_option_take(argc, argv, &i, out, error);
    if (took == OPTION_BAD) return false;
    if (took == OPTION_NOT_MINE) {
      *error = std::string("unknown option ") + argv[i];
      return false;
    }
  }
  return true;
}
