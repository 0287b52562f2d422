// Shared by the benchmarks: per-iteration samples and their median, and the busy stage
// that main() builds once SDL is up.
#pragma once

#include "busy_stage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

extern BusyStage* g_busy;  // none when the renderer or the stage cannot be built

using BenchClock = std::chrono::steady_clock;

// Times each iteration by hand, so the set-up between iterations stays out of the figure,
// and keeps every sample for the median the goals are stated in.
class Samples {
 public:
  explicit Samples(benchmark::State& state) : state_(state) { seconds_.reserve(1 << 16); }
  void add(BenchClock::time_point start, BenchClock::time_point end) {
    double s = std::chrono::duration<double>(end - start).count();
    state_.SetIterationTime(s);
    seconds_.push_back(s);
  }
  double median() {
    if (seconds_.empty()) return 0.0;
    auto mid = seconds_.begin() + static_cast<long>(seconds_.size() / 2);
    std::nth_element(seconds_.begin(), mid, seconds_.end());
    return *mid;
  }
  // Stores the median under `name`, scaled (1e6 for microseconds, 1e3 for ms).
  void report(const char* name, double scale) { state_.counters[name] = median() * scale; }

 private:
  benchmark::State& state_;
  std::vector<double> seconds_;
};
