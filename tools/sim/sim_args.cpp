/*
 * Turns the command line into a SimArgs in one pass, then checks the options against each other.
 * Rules that depend on a combination, such as what --verify allows, wait until after the loop
 * because options may come in any order. Each error puts its message in the caller's string and
 * returns false, and out may by then be partly filled, so it is only meaningful after a true
 * result.
 */
#include "sim_args.h"

#include "input/input_script.h"

#include <cstring>

// The ranges and defaults in this text are typed by hand, while most checks below use named
// constants, so a changed limit has to be changed here too.
const char* const SIM_USAGE =
    "usage: zelq-block-sim --data DIR [--input FILE] [--ticks N] [--sprites] [--trace FILE]\n"
    "                      [--shot TICK:FILE.bmp]... [--bot [--bot-miss PX] [--bot-balls N]]\n"
    "                      [--stop-after-ending] [--stages DIR | --play-code CODE]\n"
    "       zelq-block-sim --verify FILE [--data DIR] [--stages DIR] [--max-ticks N]\n"
    "  --data DIR      run in DIR (it holds data/ and ending01.png)\n"
    "  --input FILE    script of \"<count> <mask>\" lines: hold the pad-0 mask for count ticks\n"
    "                  (optional: without it no button is pressed, and --ticks is needed)\n"
    "  --ticks N       run N ticks in all (default: the script's total)\n"
    "  --sprites       add the visible sprite slots to every trace line\n"
    "  --trace FILE    write one JSON line per tick to FILE\n"
    "  --shot T:F.bmp  save the screen drawn after tick T to F.bmp (may repeat)\n"
    "  --bot           after the script, let the autoplay bot hold the pad\n"
    "  --bot-miss PX   weaker bot: its aim is off by up to PX pixels (0..256)\n"
    "  --bot-balls N   the bot keeps N balls in play (1..10, default 3)\n"
    "  --stop-after-ending  end the run once the title is back after the ending\n"
    "  --stages DIR    play the stage set in DIR with its own ranking, as the game does;\n"
    "                  the ranking is kept under --data DIR (sets/NAME/hiscore.dat)\n"
    "  --play-code CODE  play the one stage of a stage code, as the game does\n"
    "  --verify FILE   replay a recording by the game logic alone (no drawing) and print one\n"
    "                  JSON line; status 0 when its trailer's score and tick agree, 3 when\n"
    "                  they do not, 2 when it cannot be replayed (--stages: a set's folder)\n"
    "  --max-ticks N   with --verify: a recording of more ticks is not replayed (status 2);\n"
    "                  default 450000 (two hours), as the ranking server's\n";

namespace {

// A whole decimal number in 0..limit, no sign, no blanks.
bool parse_count(const char* text, std::int64_t limit, std::int64_t* value) {
  // An empty string would otherwise pass as 0, since the loop would find no bad character.
  if (*text == '\0') return false;
  std::int64_t v = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    // Checking after every digit stops a long number before it can grow towards overflow. With
    // limit 10, "12" goes 1, then 12, and is refused. The caller's value is written only on
    // success.
    if (v > limit) return false;
  }
  *value = v;
  return true;
}

// Always returns false, so a caller can store the message and leave in one statement.
bool fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

}  // namespace

// Returns true when the run can go ahead or when help was asked for, so the caller has to look at
// help first: in that case the required options have not been checked.
bool sim_args_parse(int argc, const char* const* argv, SimArgs* out, std::string* error) {
  *out = SimArgs{};
  bool have_data = false;
  bool have_input = false;
  bool have_trace = false;
  bool others = false;  // an option --verify does not take
  bool max_ticks_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    // An option with a value must be listed here and also have a branch in the chain below. The
    // chain's last branch takes whatever is left to be --shot, so an option listed only here would
    // be parsed as a screenshot.
    const bool takes_value =
        opt == "--data" || opt == "--input" || opt == "--ticks" || opt == "--trace" || opt == "--verify" ||
        opt == "--shot" || opt == "--bot-miss" || opt == "--bot-balls" || opt == "--stages" ||
        opt == "--play-code" || opt == "--max-ticks";
    // Help ends the parsing at once, so later arguments are not looked at, but an error earlier on
    // the line is still reported first.
    if (opt == "--help" || opt == "-h") {
      out->help = true;
      return true;
    }
    // Only noted for now, since --verify may still follow.
    others = others || !(opt == "--data" || opt == "--verify" || opt == "--stages" || opt == "--max-ticks");
    max_ticks_given = max_ticks_given || opt == "--max-ticks";
    if (opt == "--sprites") {
      out->sprites = true;
      continue;
    }
    if (opt == "--bot") {
      out->bot = true;
      continue;
    }
    if (opt == "--stop-after-ending") {
      out->stop_after_ending = true;
      continue;
    }
    if (!takes_value) return fail(error, "unknown argument \"" + opt + "\"");
    if (i + 1 >= argc) return fail(error, opt + " needs a value");
    // Takes the next argument whatever it looks like, so "--data --bot" sets the folder to
    // "--bot", and steps i past it.
    const char* value = argv[++i];
    if (opt == "--verify") {
      // An empty path stands for "not given", here and after the loop, which is why an empty value
      // is refused.
      if (!out->verify_path.empty()) return fail(error, "--verify given twice");
      if (*value == '\0') return fail(error, "--verify needs a non-empty value");
      out->verify_path = value;
    } else if (opt == "--max-ticks") {
      // parse_count accepts 0, so the lower bound is tested separately. Given twice, the last
      // value wins.
      if (!parse_count(value, SIM_MAX_TICKS_LIMIT, &out->max_ticks) || out->max_ticks < 1) {
        return fail(error, std::string("--max-ticks \"") + value + "\" is not a whole number from 1 to " +
                               std::to_string(SIM_MAX_TICKS_LIMIT));
      }
    } else if (opt == "--stages" || opt == "--play-code") {
      if (*value == '\0') return fail(error, opt + " needs a non-empty value");
      (opt == "--stages" ? out->stages_dir : out->play_code) = value;
      // Tested after each of the two is stored, so the clash is caught in either order. Repeating
      // the same option just replaces its value.
      if (!out->stages_dir.empty() && !out->play_code.empty()) {
        return fail(error, "--stages and --play-code go one at a time");
      }
    } else if (opt == "--data" || opt == "--input" || opt == "--trace") {
      // Three options share this branch: the reference picks the matching flag, and dest below
      // picks the matching path.
      bool& seen = opt == "--data" ? have_data : (opt == "--input" ? have_input : have_trace);
      if (seen) return fail(error, opt + " given twice");
      if (*value == '\0') return fail(error, opt + " needs a non-empty value");
      seen = true;
      std::string& dest =
          opt == "--data" ? out->data_dir : (opt == "--input" ? out->input_path : out->trace_path);
      dest = value;
    } else if (opt == "--ticks") {
      // Relies on ticks being negative in a fresh SimArgs; the same test after the loop tells
      // whether it was given, so 0 remains a valid count.
      if (out->ticks >= 0) return fail(error, "--ticks given twice");
      if (!parse_count(value, SCRIPT_MAX_TICKS, &out->ticks)) {
        return fail(error, std::string("--ticks \"") + value + "\" is not a whole number from 0 to " +
                               std::to_string(SCRIPT_MAX_TICKS));
      }
    } else if (opt == "--bot-miss") {
      std::int64_t px = 0;
      if (!parse_count(value, BOT_MISS_MAX_PX, &px)) {
        return fail(error, std::string("--bot-miss \"") + value + "\" is not a whole number from 0 to " +
                               std::to_string(BOT_MISS_MAX_PX));
      }
      out->bot_miss_px = static_cast<std::int32_t>(px);
    } else if (opt == "--bot-balls") {
      std::int64_t n = 0;
      if (!parse_count(value, 10, &n) || n < 1) {
        return fail(error, std::string("--bot-balls \"") + value + "\" is not a whole number from 1 to 10");
      }
      out->bot_balls = static_cast<int>(n);
    } else {  // --shot TICK:FILE
      // Splits at the first colon, so the path may contain more: "120:C:/a.bmp" is tick 120 and
      // path "C:/a.bmp".
      const char* colon = std::strchr(value, ':');
      SimShot shot{};
      const std::string tick(value, colon != nullptr ? static_cast<std::size_t>(colon - value)
                                                     : std::strlen(value));
      // Without a colon the whole value was copied into tick, so the null test has to come first,
      // before colon[1] is read. A value like ":a.bmp" leaves tick empty, which parse_count
      // refuses.
      if (colon == nullptr || colon[1] == '\0' || !parse_count(tick.c_str(), SCRIPT_MAX_TICKS, &shot.tick) ||
          shot.tick < 1) {
        return fail(error, std::string("--shot \"") + value +
                               "\" is not TICK:FILE.bmp with a tick of 1 or more");
      }
      shot.path = colon + 1;
      // Shots are kept in the order given, neither sorted by tick nor checked for duplicates.
      out->shots.push_back(shot);
    }
  }
  // Verifying has its own rules and returns before the ones below: the data folder falls back to
  // the current one, and no tick count is asked for.
  if (!out->verify_path.empty()) {
    if (others) return fail(error, "--verify takes only --data, --stages and --max-ticks");
    if (!have_data) out->data_dir = ".";
    return true;
  }
  // Refused rather than ignored, because an ordinary run is bounded by --ticks or the script.
  if (max_ticks_given) return fail(error, "--max-ticks goes with --verify");
  if (!have_data) return fail(error, "--data DIR is required");
  // With no script no button is pressed, so there is no script's total to run.
  if (!have_input && out->ticks < 0) return fail(error, "--ticks N is needed without --input FILE");
  return true;
}
