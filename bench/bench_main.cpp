// zelq-bench: runs the benchmarks, then prints the figures against their goals and
// writes them as JSON.
//   zelq-bench [--figures=FILE] [--cpu-figures=FILE] [Google Benchmark flags]
// --cpu-figures names the key-value file written by bench/cpu_xvfb.sh; its figures join
// the table.
#include "bench_util.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Stays null until main() has SDL up and calls busy_stage_create(), and stays null after that if
// the stage cannot be built. The benchmarks that draw or tick the stage test it first and skip
// with an error, so the process-level ones still run.
BusyStage* g_busy = nullptr;

namespace {

// Keeps what the console shows, for the summary.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // The base class prints first, so the console output stays as usual; the loop then files each
  // run under its key for main() to look up once all benchmarks are done.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions the library also passes mean, median and deviation rows. They carry the
      // same function name and arguments, so without this test they would overwrite the measured
      // entry.
      if (run.run_type != Run::RT_Iteration) continue;
      // Built from name and arguments only, because the full run name also carries suffixes such
      // as the minimum time. Arg(45) of BM_Sprite32 becomes "BM_Sprite32/45", and Args({1, 3})
      // gives "/1/3". The lookups in main() must spell keys this way. A repeated run replaces the
      // values of the one before.
      std::string key = run.run_name.function_name;
      if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
      Entry& entry = entries[key];
      entry.error = run.error_occurred;
      entry.cpu_time = run.GetAdjustedCPUTime();
      for (const auto& [name, counter] : run.counters) entry.counters[name] = counter.value;
    }
  }
  struct Entry {
    bool error = true;
    double cpu_time = 0.0;  // per iteration, in the benchmark's own unit
    std::map<std::string, double> counters;
  };
  std::map<std::string, Entry> entries;

  // NAN when the benchmark did not run or has no such counter.
  double counter(const std::string& key, const std::string& name) const {
    // find() adds no entry for an unknown key. A run that ended in an error counts as not run,
    // even if it had set some counters.
    auto it = entries.find(key);
    if (it == entries.end() || it->second.error) return NAN;
    auto c = it->second.counters.find(name);
    return c == it->second.counters.end() ? NAN : c->second;
  }
  // For benchmarks that set no counters of their own, such as BM_Sprite32. The number is in the
  // unit the benchmark was registered with, so the unit written beside it in main() has to match.
  double cpu_time(const std::string& key) const {
    auto it = entries.find(key);
    return it == entries.end() || it->second.error ? NAN : it->second.cpu_time;
  }
};

// One row of the summary. The name and unit go into the JSON unescaped, so they must hold no
// quotes or backslashes.
struct Figure {
  const char* name;
  double value;
  const char* unit;
  double goal;        // NAN: no goal, shown for comparison
  bool strict_below;  // goal is "below", else "at most"
};

// Reads whitespace-separated pairs of a key and a number, stopping at the first pair that does not
// parse; a repeated key keeps its last value. No path or an unreadable file gives an empty map,
// which later shows as "not measured".
std::map<std::string, double> read_key_values(const char* path) {
  std::map<std::string, double> values;
  if (path == nullptr) return values;
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return values;
  // Room for the 127 characters the scan below allows plus the terminating zero; change the two
  // together.
  char key[128];
  double value;
  while (std::fscanf(f, "%127s %lf", key, &value) == 2) values[key] = value;
  std::fclose(f);
  return values;
}

// The missing value is tested first because a comparison with NAN is false and would read as a
// missed goal. A value of exactly 40 misses a strict goal of 40, while exactly 20 meets an "at
// most 20" goal.
const char* verdict(const Figure& f) {
  if (std::isnan(f.value)) return "not measured";
  if (std::isnan(f.goal)) return "";
  bool met = f.strict_below ? f.value < f.goal : f.value <= f.goal;
  return met ? "met" : "MISSED";
}

void print_and_write(const std::vector<Figure>& figures, const char* json_path) {
  std::printf("\n%-40s %12s  %-6s %-10s %s\n", "figure", "value", "unit", "goal", "");
  for (const Figure& f : figures) {
    char goal[32] = "";
    if (!std::isnan(f.goal)) std::snprintf(goal, sizeof goal, "%s %g", f.strict_below ? "<" : "<=", f.goal);
    char value[32] = "-";
    if (!std::isnan(f.value)) std::snprintf(value, sizeof value, "%.3f", f.value);
    std::printf("%-40s %12s  %-6s %-10s %s\n", f.name, value, f.unit, goal, verdict(f));
  }
  if (json_path == nullptr) return;
  // A file that cannot be opened is only reported on stderr; the table is already printed and the
  // exit status does not change.
  std::FILE* out = std::fopen(json_path, "w");
  if (out == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", json_path);
    return;
  }
  std::fprintf(out, "{\n  \"figures\": [\n");
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const Figure& f = figures[i];
    std::fprintf(out, "    {\"name\": \"%s\", \"unit\": \"%s\", \"value\": ", f.name, f.unit);
    // JSON has no NAN, so a figure that was not measured is written as null.
    if (std::isnan(f.value)) std::fprintf(out, "null"); else std::fprintf(out, "%.6g", f.value);
    std::fprintf(out, ", \"goal\": ");
    if (std::isnan(f.goal)) std::fprintf(out, "null"); else std::fprintf(out, "\"%s %g\"", f.strict_below ? "<" : "<=", f.goal);
    std::fprintf(out, ", \"verdict\": \"%s\"}%s\n", verdict(f), i + 1 < figures.size() ? "," : "");
  }
  std::fprintf(out, "  ]\n}\n");
  std::fclose(out);
  std::printf("\nfigures written to %s\n", json_path);
}

}  // namespace

int main(int argc, char** argv) {
  const char* json_path = nullptr;
  const char* cpu_path = nullptr;
  // Keeps argv[0], since the library expects the program name there, and leaves out the two flags
  // handled here, which it would otherwise reject as unrecognized.
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--figures=", 10) == 0) {
      json_path = argv[i] + 10;
    } else if (std::strncmp(argv[i], "--cpu-figures=", 14) == 0) {
      cpu_path = argv[i] + 14;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int rest_count = static_cast<int>(rest.size());
  // Takes out the flags the library knows and lowers rest_count, so whatever remains beyond the
  // program name is a mistake and ends the run.
  benchmark::Initialize(&rest_count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) return 1;

  // Set before SDL_Init, which reads them to pick its drivers. The final 1 overrides values
  // already in the environment, so no real window or sound device is used.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  g_busy = busy_stage_create();
  if (g_busy != nullptr && (!g_busy->real_sheet || !g_busy->real_picture)) {
    std::printf("note: shipped %s missing, using a stand-in of the same size and format\n",
                !g_busy->real_sheet ? "sprite sheet" : "stage picture");
  }

  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Fetched ahead because the table also derives ratios and differences from them. If either side
  // is NAN, because a filter left it out or it failed, the result is NAN too and shows as "not
  // measured".
  const double present_ms = reporter.counter("BM_PresentBusy", "median_ms");
  const double floor_ms = reporter.counter("BM_FrameFloor", "median_ms");
  const double view_x1_ms = reporter.counter("BM_PresentView/0/1", "median_ms");
  const double view_up3_ms = reporter.counter("BM_PresentView/1/3", "median_ms");
  std::map<std::string, double> cpu = read_key_values(cpu_path);
  // Tests count() first, because cpu[key] alone would insert a zero for a missing key, and zero
  // would pass as a met goal.
  auto cpu_figure = [&](const char* key) { return cpu.count(key) ? cpu[key] : NAN; };
  // Frame figures are medians of the thread's CPU time (see bench_util.h); the wall-time
  // medians beside them show how much the machine's other work stretched them.
  const std::vector<Figure> figures = {
      {"stage tick, busy stage, CPU", reporter.counter("BM_StageTickBusy", "median_us"), "us", 20, false},
      {"stage tick, busy stage, wall", reporter.counter("BM_StageTickBusy", "median_us_wall"), "us", NAN, false},
      {"present, busy stage, CPU", present_ms, "ms", 0.4, false},
      {"present, busy stage, wall", reporter.counter("BM_PresentBusy", "median_ms_wall"), "ms", NAN, false},
      {"floor: clear + blit bytes, CPU", floor_ms, "ms", NAN, false},
      {"present / floor", present_ms / floor_ms, "x", 8, false},
      {"present, unchanged frame (skipped), CPU", reporter.counter("BM_PresentUnchanged", "median_us"), "us", NAN, false},
      {"present, landscape x1 view, CPU", view_x1_ms, "ms", NAN, false},
      {"present, upright x3 view, CPU", view_up3_ms, "ms", NAN, false},
      {"upright x3 present over landscape x1", view_up3_ms - view_x1_ms, "ms", 0.5, false},
      {"bytes the busy frame's blits write", reporter.counter("BM_PresentBusy", "blit_bytes"), "B", NAN, false},
      {"32x32 sprite, plain path, CPU", reporter.cpu_time("BM_Sprite32/-1"), "us", NAN, false},
      {"32x32 sprite, turned 0, CPU", reporter.cpu_time("BM_Sprite32/0"), "us", NAN, false},
      {"32x32 sprite, turned 45, CPU", reporter.cpu_time("BM_Sprite32/45"), "us", NAN, false},
      {"32x32 sprite, turned 90, CPU", reporter.cpu_time("BM_Sprite32/90"), "us", NAN, false},
      {"start-up to first frame, wall", reporter.counter("BM_StartupToFirstFrame", "median_ms"), "ms", 100, false},
      {"start-up run (2 ticks), CPU", reporter.counter("BM_StartupToFirstFrame", "child_cpu_ms"), "ms", NAN, false},
      {"start-up run (2 ticks) with exit, wall", reporter.counter("BM_StartupToFirstFrame", "whole_run_ms"), "ms", NAN, false},
      {"peak RSS, 10000-tick bot run", reporter.counter("BM_PeakRssBotRun", "peak_rss_mb"), "MB", 40, true},
      {"10000-tick bot run, CPU", reporter.counter("BM_PeakRssBotRun", "median_ms"), "ms", NAN, false},
      {"10000-tick bot run, wall", reporter.counter("BM_PeakRssBotRun", "median_ms_wall"), "ms", NAN, false},
      {"CPU, real window, title", cpu_figure("cpu_title_percent"), "%", 2, false},
      {"CPU, real window, play", cpu_figure("cpu_play_percent"), "%", 4, false},
      {"CPU, LBreakout2 on its menu, same X server", cpu_figure("cpu_peer_menu_percent"), "%", NAN, false},
      {"title / peer menu", cpu_figure("cpu_title_percent") / cpu_figure("cpu_peer_menu_percent"), "x", 0.2, false},
      {"play / peer menu", cpu_figure("cpu_play_percent") / cpu_figure("cpu_peer_menu_percent"), "x", 0.35, false},
      {"CPU, real window, upright x3 play", cpu_figure("cpu_play_upright3_percent"), "%", 6, false},
      {"ticks/s, real window, landscape x1 play", cpu_figure("ticks_per_s_landscape1"), "/s", NAN, false},
      {"ticks/s, real window, upright x3 play", cpu_figure("ticks_per_s_upright3"), "/s", NAN, false},
      {"upright x3 ticks/s against landscape x1", 100.0 * (cpu_figure("ticks_per_s_upright3") /
                                                           cpu_figure("ticks_per_s_landscape1") - 1.0),
       "%", NAN, false},
  };
  print_and_write(figures, json_path);

  // Frees the display and its images while SDL is still up; a null pointer is accepted.
  busy_stage_destroy(g_busy);
  SDL_Quit();
  // Missed goals and skipped benchmarks still end with status 0; a script has to read the verdicts
  // from the JSON.
  return 0;
}
