// The busy stage's present through the desktop view: the design's window (landscape x1,
// drawn straight into the window) against the upright x3 window, turned and scaled in
// one pass. The difference is what the view adds to every frame.
#include "bench_util.h"

#include "sound/sound.h"
#include "stage/stage_draw.h"

namespace {

// range(0): VIEW_LANDSCAPE or VIEW_UPRIGHT; range(1): the scale.
void BM_PresentView(benchmark::State& state) {
  if (g_busy == nullptr) {
    state.SkipWithError("the renderer or the stage record is not built yet");
    return;
  }
  const auto turn = static_cast<ViewTurn>(state.range(0));
  const int scale = static_cast<int>(state.range(1));
  if (display_set_view(g_busy->display, view_windowed(turn, scale)) == 0) {
    state.SkipWithError("the view's video mode cannot be set");
    return;
  }
  busy_stage_reset(g_busy);
  stage_draw_play(g_busy->stage);
  Samples samples(state);
  for (auto _ : state) {
    samples.start();
    display_present(g_busy->display);
    samples.stop();
  }
  samples.report("median_ms", 1e3);
  state.SetLabel(turn == VIEW_UPRIGHT ? "upright" : "landscape");
  // The other benchmarks draw into the design's window.
  if (display_set_view(g_busy->display, view_default()) == 0) state.SkipWithError("cannot go back");
}
BENCHMARK(BM_PresentView)
    ->Args({VIEW_LANDSCAPE, 1})
    ->Args({VIEW_UPRIGHT, 3})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

}  // namespace

namespace {

// A replay watched at x8 in the upright x2 window: each frame runs eight ticks of the
// busy stage and presents once, with the REPLAY marker over the picture. Reported: the
// whole frame, and the present alone (every frame at x8 changes, so it draws whole).
void BM_WatchFrameX8(benchmark::State& state) {
  if (g_busy == nullptr) {
    state.SkipWithError("the renderer or the stage record is not built yet");
    return;
  }
  const bool present_only = state.range(0) != 0;
  if (display_set_view(g_busy->display, view_windowed(VIEW_UPRIGHT, 2)) == 0) {
    state.SkipWithError("the view's video mode cannot be set");
    return;
  }
  display_set_marker(g_busy->display, "REPLAY x8");
  Samples samples(state);
  for (auto _ : state) {
    busy_stage_reset(g_busy);
    sound_log_clear();
    if (present_only) {
      stage_draw_play(g_busy->stage);
      samples.start();
    } else {
      samples.start();
      for (int i = 0; i < 8; ++i) stage_tick(g_busy->stage);
      stage_draw_play(g_busy->stage);
    }
    // Eight ticks of play always move something: the frame is drawn whole.
    display_request_repaint(g_busy->display);
    display_present(g_busy->display);
    samples.stop();
  }
  samples.report("median_ms", 1e3);
  state.SetLabel(present_only ? "present" : "8 ticks + present");
  display_set_marker(g_busy->display, "");
  if (display_set_view(g_busy->display, view_default()) == 0) state.SkipWithError("cannot go back");
}
BENCHMARK(BM_WatchFrameX8)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
