// Shared by the benchmarks: per-iteration samples and their median, and the busy stage
// that main() builds once SDL is up.
#pragma once

#include "busy_stage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

extern BusyStage* g_busy;  // none when the renderer or the stage cannot be built

using BenchClock = std::chrono::steady_clock;

// CPU time of the calling thread. Other work on this shared 2-core machine stretches the
// wall time of a step but not the CPU time the step itself needs, so the goals are
// judged on CPU time and the wall time is reported beside it.
inline double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Times each iteration by hand, so the set-up between iterations stays out of the
// figure, and keeps every sample for the medians the goals are stated in.
class Samples {
 public:
  explicit Samples(benchmark::State& state) : state_(state) {
    wall_.reserve(1 << 16);
    cpu_.reserve(1 << 16);
  }
  void start() {
    cpu_start_ = thread_cpu_seconds();
    wall_start_ = BenchClock::now();
  }
  void stop() { stop_with_cpu(thread_cpu_seconds() - cpu_start_); }
  // For work done by a child process: its CPU time as wait4 reports it.
  void stop_with_cpu(double cpu) {
    auto wall_end = BenchClock::now();
    double wall = std::chrono::duration<double>(wall_end - wall_start_).count();
    state_.SetIterationTime(wall);
    wall_.push_back(wall);
    cpu_.push_back(cpu);
  }
  // Stores the CPU and the wall median as NAME and NAME_wall, scaled (1e6 for
  // microseconds, 1e3 for milliseconds).
  void report(const std::string& name, double scale) {
    state_.counters[name] = median(cpu_) * scale;
    state_.counters[name + "_wall"] = median(wall_) * scale;
  }

 private:
  static double median(std::vector<double>& values) {
    if (values.empty()) return 0.0;
    auto mid = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
  }
  benchmark::State& state_;
  std::vector<double> wall_;
  std::vector<double> cpu_;
  double cpu_start_ = 0.0;
  BenchClock::time_point wall_start_;
};
