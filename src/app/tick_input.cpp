#include "app/tick_input.h"

#include "input/input.h"
#include "stage/stage_play.h"

namespace {

std::uint32_t mouse_steering(const TickInput& in, const GameFlow* flow) {
  if (in.mouse == 0 || in.view == nullptr) return 0;
  const PointerState pointer = input_pointer();
  PointerSteer steer{};
  steer.active = pointer.active;
  steer.pointer_y = pointer_track_y(*in.view, pointer.x, pointer.y);
  steer.paddle = gameflow_paddle_y(flow, &steer.paddle_y);
  steer.held = input_held(0);
  steer.step = paddle_step_size(steer.held);
  return pointer_steer(steer);
}

}  // namespace

int tick_input_prepare(TickInput* in, const GameFlow* flow, std::uint32_t now_ms) {
  if (in->replay != nullptr) {
    std::uint32_t mask = 0;
    if (!input_script_next(*in->replay, &in->cursor, &mask)) return 0;
    in->replayed += 1;
    input_hold_pad0(mask);
  } else {
    input_steer(mouse_steering(*in, flow));
  }
  if (in->recording != nullptr) {
    // What is written is what the tick sees: keys, sticks and mouse combined, and
    // pressed worked out from held alone, as a replay will work it out.
    const std::uint32_t held = input_held(0);
    input_hold_pad0(held);
    recording_tick(in->recording, held, now_ms);
  }
  return 1;
}

int tick_input_replay_over(const TickInput* in) {
  return in->replay != nullptr && in->replayed >= in->replay->total_ticks ? 1 : 0;
}
