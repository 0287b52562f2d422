/*
 * Puts a replay on the title's display and later hands the title back, with watching as the guard:
 * start refuses when it is set, act and stop do nothing when it is clear.
 */
#include "app/run_watch.h"

#include "flow/run_header.h"
#include "input/input.h"
#include "sound/sound.h"

bool run_watch_start(RunWatch* watch, GameFlow* flow, const std::string& path, std::string* error, ReplayOf of) {
  if (watch->watching != 0 || flow == nullptr) {
    *error = "a run is already on show";
    return false;
  }
  if (flow->state != FLOW_TITLE && flow->state != FLOW_LOAD_TITLE) {
    *error = "a run can be watched from the title only";
    return false;
  }
  RunHeader header;
  const StageSet* played = nullptr;
  // Reads the recording before any sound stops, so a refused file leaves the title playing as it
  // was.
  if (!replay_recording_read(path, flow->set, &watch->script, &watch->set, &header, &played, error, of)) return false;
  music_stop();
  effects_stop();
  if (replay_run_start(&watch->run, flow->display, &watch->script, played, header.draws) == 0) {
    // Cleans up here because watching is still 0 and run_watch_stop would return at once.
    replay_run_end(&watch->run);
    replay_run_give_title_back(flow);
    *error = "out of memory";
    return false;
  }
  watch->control = replay_control_start();
  watch->watching = 1;
  return true;
}

int run_watch_act(RunWatch* watch, std::uint32_t requests, int paused, FrameLoop* loop, std::uint32_t now_ms) {
  if (watch->watching == 0) return 0;
  watch->control = replay_control_apply(watch->control, requests & INPUT_REQ_REPLAY, paused);
  return replay_run_act(&watch->run, &watch->control, loop, now_ms);
}

void run_watch_stop(RunWatch* watch, GameFlow* flow, FrameLoop* loop) {
  if (watch->watching == 0) return;
  replay_run_end(&watch->run);
  music_stop();
  effects_stop();
  display_set_marker(watch->run.display, "");
  // The caller's loop outlives the run, so a speed left at another value would carry over to the
  // title.
  loop->speed = 1;
  watch->watching = 0;
  replay_run_give_title_back(flow);
}
