#include "app/frame_loop.h"

#include "app/pacing.h"

#include <algorithm>

FrameLoop frame_loop_start(std::uint32_t frame_start) {
  return FrameLoop{0, frame_start, 0, 1};
}

int frame_loop_step(FrameLoop* loop, const FrameHooks& hooks) {
  void* ctx = hooks.context;
  // Usually one tick; more when the previous frame fell behind, or a replay runs fast.
  // Ticks dropped by a cut batch are not carried over.
  const std::int64_t batch =
      loop->skip_count < 0 ? 0 : (std::int64_t{loop->skip_count} + 1) * std::max(loop->speed, 1);
  for (std::int64_t i = 0; i < batch; ++i) {
    hooks.poll(ctx);
    // Wraps instead of overflowing after 2^31 ticks (about a year of play).
    loop->tick_count = static_cast<std::int32_t>(static_cast<std::uint32_t>(loop->tick_count) + 1u);
    const int result = hooks.tick(ctx, loop->tick_count);
    if (result == 0 || hooks.quit_requested(ctx) != 0) {
      loop->frame_start = hooks.now(ctx);
      break;
    }
  }
  const std::int32_t logic = elapsed_ms(loop->frame_start, hooks.now(ctx));
  hooks.present(ctx);
  const std::int32_t busy = elapsed_ms(loop->frame_start, hooks.now(ctx));
  const std::int32_t wait = pause_ms(logic);
  if (wait > 0) hooks.sleep(ctx, static_cast<std::uint32_t>(wait));
  // No poll since the batch: a quit seen in the batch is still set here.
  if (hooks.quit_requested(ctx) != 0) return 0;
  loop->frame_start = hooks.now(ctx);
  loop->skip_count = skip_count(busy);
  return 1;
}

void frame_loop_resume(FrameLoop* loop, std::uint32_t now) {
  loop->frame_start = now;
  loop->skip_count = 0;
}
