/*
 * Folds a batch's request bits into a control value, which replay_run_act later acts on.
 */
#include "app/replay_control.h"

#include <array>
#include <cstdio>

#include "input/input.h"

namespace {

struct SpeedKey {
  std::uint32_t request;
  std::int32_t speed;
};
// The slowest first, so the fastest key of a batch is the last one to count.
constexpr std::array<SpeedKey, 4> SPEED_KEYS{{
    {INPUT_REQ_SPEED_1, 1}, {INPUT_REQ_SPEED_2, 2}, {INPUT_REQ_SPEED_4, 4}, {INPUT_REQ_SPEED_8, REPLAY_SPEED_MAX}}};

}  // namespace

ReplayControl replay_control_start() { return ReplayControl{1, 0, 0}; }

ReplayControl replay_control_apply(ReplayControl control, std::uint32_t requests, int paused) {
  for (const SpeedKey& key : SPEED_KEYS) {
    // With the x2 and x8 bits both set, speed becomes 2, then 8; with neither it stays.
    if ((requests & key.request) != 0) control.speed = key.speed;
  }
  // Steps add up until replay_run_act runs them; one requested while unpaused is dropped, not
  // kept.
  if ((requests & INPUT_REQ_STEP) != 0 && paused != 0) control.step += 1;
  if ((requests & INPUT_REQ_RESTART) != 0) control.restart = 1;
  return control;
}

void replay_marker_text(std::int32_t speed, char* out, std::size_t size) {
  std::snprintf(out, size, "REPLAY x%d", static_cast<int>(speed));
}
