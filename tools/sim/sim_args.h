// The simulator's command line:
//   zelq-block-sim --data DIR [--input FILE] [--ticks N] [--sprites] [--trace FILE]
//                  [--shot TICK:FILE.bmp]... [--bot [--bot-miss PX] [--bot-balls N]]
//                  [--stop-after-ending] [--stages DIR | --play-code CODE]
//   zelq-block-sim --verify FILE [--data DIR] [--stages DIR] [--max-ticks N]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/run_verify.h"

struct SimShot {
  std::int64_t tick;  // 1-based tick after whose draw the screen is saved
  std::string path;   // .bmp file
};

struct SimArgs {
  std::string data_dir;
  std::string input_path;      // empty: no script, no button pressed
  std::string verify_path;     // --verify: check this recording and print one JSON line
  std::int64_t max_ticks = RUN_VERIFY_MAX_TICKS;  // --max-ticks: a longer recording is not replayed
  std::string trace_path;      // empty: no trace
  std::int64_t ticks = -1;     // -1: the script's total
  bool sprites = false;
  bool bot = false;
  std::int32_t bot_miss_px = 0;  // --bot-miss: the bot's aim is off by up to this
  int bot_balls = 0;             // --bot-balls: balls the bot keeps in play (1..10); 0: its own
  bool stop_after_ending = false;  // end at the first title tick after the ending
  std::string stages_dir;      // --stages: play the set in DIR, as the game does
  std::string play_code;       // --play-code: play this one stage, as the game does
  bool help = false;           // --help: print the usage and stop
  std::vector<SimShot> shots;  // in command-line order
};

// The largest --max-ticks, as the ranking server's.
constexpr std::int64_t SIM_MAX_TICKS_LIMIT = 2147483647;
// The largest --bot-miss: the whole height of the field.
constexpr std::int64_t BOT_MISS_MAX_PX = 256;

extern const char* const SIM_USAGE;

// Reads argv[1..argc-1]. Returns false with a one-line reason in error when the command
// line is not valid (unknown option, missing or malformed value, missing --data, neither
// --input nor --ticks, or --verify with an option it does not take, --max-ticks without --verify). --verify needs no
// --data: the working directory then holds data/.
[[nodiscard]] bool sim_args_parse(int argc, const char* const* argv, SimArgs* out,
                                  std::string* error);
