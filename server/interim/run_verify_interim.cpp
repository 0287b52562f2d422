// A stand-in for the game's own run_verify until it is in the tree: replays the buttons
// headless on the main stages and reads the trailer. The build uses the game's
// src/app/run_verify.* as soon as they exist.
#include "app/run_verify.h"

#include "flow/gameflow.h"
#include "input/input.h"
#include "input/input_script.h"
#include "render/display.h"
#include "sim_events.h"
#include "sound/sound.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The steps run from cheap to costly: the text is parsed and its length checked before any of the
// game starts, and each early return leaves RUN_VERIFY_UNREADABLE with its reason in error. The
// working folder, the two SDL variables and the rand seed are changed for the whole process and
// not put back.
RunVerdict run_verify(const std::string& text, const std::string& data_dir, const RunVerifyLimits& limits) {
  RunVerdict v{};
  v.stages = "main";
  InputScript script;
  ScriptError why;
  if (!input_script_parse(text.data(), text.size(), &script, &why)) {
    v.status = RUN_VERIFY_UNREADABLE;
    v.error = "line " + std::to_string(why.line) + ": " + why.message;
    return v;
  }
  if (limits.max_ticks > 0 && script.total_ticks > limits.max_ticks) {
    v.status = RUN_VERIFY_UNREADABLE;
    v.error = "too long";
    return v;
  }
  // The claims count only when both numbers are read; otherwise has_trailer stays false and there
  // is nothing to compare the replay with.
  const char* trailer = std::strstr(text.c_str(), "# end tick ");
  long long tick = 0, score = 0;
  if (trailer != nullptr && std::sscanf(trailer, "# end tick %lld score %lld", &tick, &score) == 2) {
    v.has_trailer = true;
    v.claimed_ticks = tick;
    v.claimed_score = score;
  }
  if (chdir(data_dir.c_str()) != 0) {
    v.status = RUN_VERIFY_UNREADABLE;
    v.error = "no data";
    return v;
  }
  // Set before SDL_Init, which picks its drivers from these; the 1 replaces a value already in the
  // environment.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
  input_open();
  sound_open();
  Display* display = display_create(480, 272, 32);
  // A fixed seed, set before the game flow is made, so that what rand() gives is the same on each
  // replay.
  std::srand(1);
  GameFlow* flow = gameflow_create(display);
  flow->hiscore_saving = 0;
  ScriptCursor cursor;
  std::uint32_t held = 0;
  for (std::int64_t t = 1; t <= script.total_ticks; ++t) {
    std::uint32_t mask = 0;
    input_script_next(script, &cursor, &mask);
    // Takes the last tick's buttons and this tick's, so held must be updated only after it.
    sim_push_mask_events(held, mask);
    held = mask;
    input_poll();
    gameflow_tick(flow, static_cast<int>(t));
    display_present(display);
    // Latched: the flow may leave this state before the recording ends.
    v.ending = v.ending || flow->state == FLOW_ENDING_START;
  }
  v.score = gameflow_score(flow);
  v.stage = flow->stage_number;
  v.ticks = script.total_ticks;
  // With a trailer claiming score 5000 and a replay reaching 4990, the verdict is a mismatch.
  v.status = v.has_trailer && (v.claimed_score != v.score || v.claimed_ticks != v.ticks) ? RUN_VERIFY_MISMATCH
                                                                                           : RUN_VERIFY_OK;
  return v;
}
