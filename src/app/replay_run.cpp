#include "app/replay_run.h"

#include <array>
#include <cstring>

#include "app/recording.h"
#include "app/run_verify.h"
#include "input/input.h"
#include "sound/sound.h"

namespace {

void hide_every_sprite(Display* display) {
  for (int i = 0; i < MAX_SPRITES; ++i) {
    if (Sprite* sprite = sprite_at(display, i)) sprite->visible = 0;
  }
}

// Everything tick 0 of the replay starts from.
int begin(ReplayRun* run) {
  run->flow = gameflow_create(run->display);
  if (run->flow == nullptr) return 0;
  // Its runs start after the draws the recording began with, as they did when played.
  run->flow->draws = run->draws;
  if (run->set != nullptr) gameflow_use_set(run->flow, run->set);
  // The run enters the ranking shown on screen, as when it was played; the file stays.
  run->flow->hiscore_saving = 0;
  hide_every_sprite(run->display);
  run_seed_generator(run->draws);
  run->input.cursor = ScriptCursor{};
  run->input.replayed = 0;
  run->over = 0;
  input_hold_pad0_forget();
  return 1;
}

}  // namespace

bool replay_recording_load(const std::string& path, StageSource* source, StageSet* set, InputScript* script,
                           RunHeader* header, std::string* error, ReplayOf of) {
  if (!recording_load(path, script, header, error)) return false;
  // Nothing to show: refused rather than a replay that ends before it begins.
  if (script->total_ticks == 0) {
    *error = path + ": the recording holds no ticks";
    return false;
  }
  std::string why;
  if (of == REPLAY_OF_RANKING && header->stages == RUN_STAGES_CODE) {
    // Matched against the ranking's own stages, which are never a code's.
    const RunHeader at_hand = run_header_for(*source == STAGE_SOURCE_SET ? set : nullptr, header->draws);
    if (!run_header_matches(*header, at_hand, &why)) {
      *error = path + ": " + why;
      return false;
    }
  }
  if (!stage_source_for_recording(*header, source, set, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}

bool replay_recording_read(const std::string& path, const StageSet* ranking_set, InputScript* script,
                           StageSet* own_set, RunHeader* header, const StageSet** played, std::string* error,
                           ReplayOf of) {
  StageSource source = ranking_set != nullptr ? STAGE_SOURCE_SET : STAGE_SOURCE_GAME;
  if (ranking_set != nullptr) *own_set = *ranking_set;
  if (!replay_recording_load(path, &source, own_set, script, header, error, of)) return false;
  *played = source == STAGE_SOURCE_SET ? own_set : nullptr;
  return true;
}

void replay_run_give_title_back(GameFlow* flow) {
  input_hold_pad0_forget();
  if (flow == nullptr) return;
  // The generator as the game left it: seeded at program start, then every number the
  // flow's runs drew. The replay's own draws are thereby undone.
  run_seed_generator(gameflow_draws(flow));
  // As after a run: the title picture again, the replay's sprites gone.
  hide_all_sprites(flow);
  flow->state = FLOW_LOAD_TITLE;
}

int replay_run_start(ReplayRun* run, Display* display, const InputScript* script, const StageSet* set,
                     std::int64_t draws) {
  *run = ReplayRun{};
  run->display = display;
  run->set = set;
  run->draws = draws;
  run->input.replay = script;
  run->input.mouse = 0;  // the recording steers
  return begin(run);
}

void replay_run_restart(ReplayRun* run) {
  if (run->input.recording != nullptr) return;  // the file would hold two runs in one
  gameflow_destroy(run->flow);
  run->flow = nullptr;
  music_stop();
  effects_stop();
  begin(run);
}

int replay_run_tick(ReplayRun* run, std::int32_t tick, std::uint32_t now_ms) {
  if (run->flow == nullptr) run->over = 1;  // nothing to replay on: the replay ends
  if (run->over != 0) return 0;
  if (tick_input_prepare(&run->input, run->flow, now_ms) == 0) {
    run->over = 1;
    return 0;
  }
  gameflow_tick(run->flow, tick);
  if (tick_input_replay_over(&run->input) != 0) run->over = 1;
  return 1;
}

int replay_run_act(ReplayRun* run, ReplayControl* control, FrameLoop* loop, std::uint32_t now_ms) {
  int changed = 0;
  if (control->restart != 0) {
    replay_run_restart(run);
    control->restart = 0;
    changed = 1;
    frame_loop_resume(loop, now_ms);  // reading the ranking again is no play time to catch up
  }
  loop->speed = control->speed;
  std::array<char, DISPLAY_NOTICE_SIZE> marker{};
  replay_marker_text(control->speed, marker.data(), marker.size());
  // A new speed shows at once, paused or not: the paused picture is drawn again with it.
  if (run->display != nullptr && std::strncmp(run->display->marker.data(), marker.data(), marker.size()) != 0) {
    changed = 1;
  }
  display_set_marker(run->display, marker.data());
  for (; control->step > 0; --control->step) {
    // Counted as the frame loop counts its ticks.
    loop->tick_count = static_cast<std::int32_t>(static_cast<std::uint32_t>(loop->tick_count) + 1u);
    if (replay_run_tick(run, loop->tick_count, now_ms) != 0) changed = 1;
  }
  return changed;
}

void replay_run_end(ReplayRun* run) {
  if (run == nullptr) return;
  gameflow_destroy(run->flow);
  run->flow = nullptr;
}
