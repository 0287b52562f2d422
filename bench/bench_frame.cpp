// One frame's work: the stage tick of the busiest stage, the present of its sprite table,
// the memory traffic floor the present is compared with, and the two drawing paths.
#include "bench_util.h"

#include "render/rotozoom.h"
#include "sound/sound.h"
#include "stage/stage_draw.h"

#include <cstring>
#include <vector>

namespace {

void BM_StageTickBusy(benchmark::State& state) {
  if (g_busy == nullptr) {
    state.SkipWithError("the renderer or the stage record is not built yet");
    return;
  }
  Samples samples(state);
  for (auto _ : state) {
    busy_stage_reset(g_busy);
    sound_log_clear();
    samples.start();
    stage_tick(g_busy->stage);
    samples.stop();
  }
  samples.report("median_us", 1e6);
}
BENCHMARK(BM_StageTickBusy)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The sprite table as the busy stage's playing tick writes it.
void draw_busy_table() {
  busy_stage_reset(g_busy);
  stage_draw_play(g_busy->stage);
}

void BM_PresentBusy(benchmark::State& state) {
  if (g_busy == nullptr) {
    state.SkipWithError("the renderer or the stage record is not built yet");
    return;
  }
  draw_busy_table();
  Samples samples(state);
  for (auto _ : state) {
    // Every frame of play moves something: the whole frame is drawn each time.
    display_request_repaint(g_busy->display);
    samples.start();
    display_present(g_busy->display);
    samples.stop();
  }
  samples.report("median_ms", 1e3);
  state.counters["blit_bytes"] = static_cast<double>(frame_blit_bytes(g_busy->display));
}
BENCHMARK(BM_PresentBusy)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The same table presented again unchanged: what a still frame (the title between two
// blinks of its prompt) costs, the comparison with the frame on screen.
void BM_PresentUnchanged(benchmark::State& state) {
  if (g_busy == nullptr) {
    state.SkipWithError("the renderer or the stage record is not built yet");
    return;
  }
  draw_busy_table();
  display_present(g_busy->display);
  display_present(g_busy->display);
  Samples samples(state);
  for (auto _ : state) {
    samples.start();
    display_present(g_busy->display);
    samples.stop();
  }
  samples.report("median_us", 1e6);
}
BENCHMARK(BM_PresentUnchanged)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// What the frame cannot avoid: clearing the 480 by 272 screen and writing as many bytes
// as its blits write.
void BM_FrameFloor(benchmark::State& state) {
  if (g_busy == nullptr) {
    state.SkipWithError("the renderer or the stage record is not built yet");
    return;
  }
  draw_busy_table();
  const std::size_t blit_bytes = frame_blit_bytes(g_busy->display);
  std::vector<std::uint32_t> screen(480 * 272);
  std::vector<char> from(blit_bytes + 1, 1), to(blit_bytes + 1);
  Samples samples(state);
  for (auto _ : state) {
    samples.start();
    std::memset(screen.data(), 0x40, screen.size() * sizeof(std::uint32_t));
    std::memcpy(to.data(), from.data(), blit_bytes);
    benchmark::ClobberMemory();
    samples.stop();
  }
  samples.report("median_ms", 1e3);
  state.counters["blit_bytes"] = static_cast<double>(blit_bytes);
}
BENCHMARK(BM_FrameFloor)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// A 32 by 32 sprite from the sheet (the large ball's cell), turned by range(0) degrees,
// or drawn through the plain path when range(0) is -1.
void BM_Sprite32(benchmark::State& state) {
  if (g_busy == nullptr) {
    state.SkipWithError("the renderer is not built yet");
    return;
  }
  Sprite sprite{};
  sprite.image_slot = IMAGE_SHEET;
  sprite.visible = 1;
  sprite.x = 200;
  sprite.y = 100;
  sprite.w = 32;
  sprite.h = 32;
  sprite.src_x = 480;
  sprite.src_y = 128;
  sprite.scale_x = 1.0f;
  sprite.scale_y = 1.0f;
  sprite.alpha = 255;
  sprite.image = image_at(g_busy->display, IMAGE_SHEET);
  const bool plain = state.range(0) < 0;
  sprite.angle = plain ? 0.0f : static_cast<float>(state.range(0));
  for (auto _ : state) {
    if (plain) {
      sprite_draw_plain(g_busy->display, &sprite);
    } else {
      sprite_draw_rotozoom(g_busy->display, &sprite);
    }
  }
  state.SetLabel(plain ? "plain" : "turned");
}
BENCHMARK(BM_Sprite32)->Arg(-1)->Arg(0)->Arg(45)->Arg(90)->Unit(benchmark::kMicrosecond);

}  // namespace
