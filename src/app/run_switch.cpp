/*
 * Sends ticks, quit tests and requests to whatever the RunSwitch pointers select. For a tick the
 * replay comes first, then the editor, then the title's demo, and the plain flow last.
 */
#include "app/run_switch.h"

#include "input/input.h"

namespace {

constexpr std::uint32_t PAUSING = INPUT_REQ_PAUSE | INPUT_REQ_FOCUS_LOST;
constexpr std::uint32_t DRAG_ENDING =
    PAUSING | INPUT_REQ_TURN | INPUT_REQ_FULLSCREEN | INPUT_REQ_SCALE_UP | INPUT_REQ_SCALE_DOWN;

}  // namespace

GameFlow* run_switch_flow(const RunSwitch* run) {
  if (run->replay != nullptr) return run->replay->flow;
  return run->editor != nullptr ? run->editor->play : run->flow;
}

int run_switch_editing(const RunSwitch* run) {
  return run->editor != nullptr && run->editor->play == nullptr ? 1 : 0;
}

int run_switch_tick(RunSwitch* run, std::int32_t tick, std::uint32_t now_ms) {
  // A replay that has run out runs no more ticks; the quit test ends the game.
  if (run->replay != nullptr) {
    // Returns before tick_input_prepare, so run->input is not touched while a replay plays.
    replay_run_tick(run->replay, tick, now_ms);
    return 1;
  }
  // A 0 here skips this tick but still answers 1, so the batch goes on.
  if (tick_input_prepare(&run->input, run_switch_flow(run), now_ms) == 0) return 1;
  if (run->editor != nullptr) return editor_tick(run->editor);
  if (run->demo != nullptr) return title_demo_tick(run->demo, run->flow, tick);
  return gameflow_tick(run->flow, tick);
}

int run_switch_over(const RunSwitch* run) {
  return input_quit_requested() != 0 || tick_input_replay_over(&run->input) != 0 ||
         (run->replay != nullptr && run->replay->over != 0) || (run->editor != nullptr && run->editor->quit != 0);
}

std::uint32_t run_switch_requests(RunSwitch* run, std::uint32_t requests) {
  // Tests the bits before the filter below: with PAUSING cleared first, a focus loss while editing
  // would leave the drag open.
  if ((requests & DRAG_ENDING) != 0) editor_end_drag(run->editor);
  if (run_switch_editing(run) != 0) requests &= ~PAUSING;
  return requests;
}

int run_switch_paused(RunSwitch* run) { return editor_paused_tick(run->editor); }
