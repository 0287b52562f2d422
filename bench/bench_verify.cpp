// Checking a whole run: a ten-stage bot run, kept by the simulator, replayed by the
// logic-only path (run_verify, what --verify does) and by the simulator's drawing path
// without a trace. Both are judged on CPU time, in ticks per second.
#include "bench_util.h"

#include "app/run_verify.h"
#include "flow/kept_runs.h"
#include "flow/stage_table.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A private game folder and the kept run of one bot run to the ending; made once.
struct WholeRun {
  fs::path root;
  std::string text;
  fs::path file;
  WholeRun() {
#ifdef ZELQ_SIM_PATH
    char tmpl[] = "/tmp/zelq-bench-verify-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    root = tmpl;
    std::error_code ec;
    fs::copy(fs::path(ZELQ_SOURCE_DIR) / "data", root / "data", fs::copy_options::recursive, ec);
    fs::remove(root / "data" / "hiscore.dat", ec);
    fs::remove_all(root / "data" / "runs", ec);
    { std::ofstream empty(root / "empty.txt"); }
    const std::string command = std::string(ZELQ_SIM_PATH) + " --data " + root.string() + " --input " +
                                (root / "empty.txt").string() +
                                " --bot --ticks 400000 --stop-after-ending >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    for (const auto& entry : fs::directory_iterator(root / "data" / "runs", ec)) {
      std::ifstream in(entry.path());
      std::stringstream all;
      all << in.rdbuf();
      if (all.str().find("# reached stage 10") != std::string::npos) {
        text = all.str();
        file = entry.path();
      }
    }
#endif
  }
  ~WholeRun() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
};

WholeRun& whole_run() {
  static WholeRun run;
  return run;
}

void BM_VerifyWholeRun(benchmark::State& state) {
  WholeRun& run = whole_run();
  if (run.text.empty()) {
    state.SkipWithError("no ten-stage bot run could be made");
    return;
  }
  std::int64_t ticks = 0;
  double cpu = 0.0;
  for (auto _ : state) {
    const double start = thread_cpu_seconds();
    const RunVerdict verdict = run_verify(run.text, run.root.string(), RunVerifyLimits{0});
    cpu += thread_cpu_seconds() - start;
    if (verdict.status != RUN_VERIFY_OK) state.SkipWithError(("not verified: " + verdict.error).c_str());
    ticks += verdict.ticks;
  }
  state.counters["ticks_per_run"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
  state.counters["ticks_per_s_cpu"] = static_cast<double>(ticks) / cpu;
  state.counters["cpu_ms_per_run"] = 1e3 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VerifyWholeRun)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same run through the simulator as it stood before --verify: --input, drawing
// every tick, no trace. The child's CPU time.
void BM_SimReplayWholeRun(benchmark::State& state) {
  WholeRun& run = whole_run();
  if (run.text.empty()) {
    state.SkipWithError("no ten-stage bot run could be made");
    return;
  }
  double cpu = 0.0;
  std::int64_t ticks = 0;
  for (auto _ : state) {
#ifdef ZELQ_SIM_PATH
    const pid_t pid = fork();
    if (pid == 0) {
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execl(ZELQ_SIM_PATH, ZELQ_SIM_PATH, "--data", run.root.c_str(), "--input", run.file.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    struct rusage usage {};
    int status = 0;
    wait4(pid, &status, 0, &usage);
    cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    const RunVerdict verdict = run_verify(run.text, run.root.string(), RunVerifyLimits{0});
    ticks += verdict.ticks;
#endif
  }
  state.counters["ticks_per_s_cpu"] = static_cast<double>(ticks) / cpu;
  state.counters["cpu_ms_per_run"] = 1e3 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SimReplayWholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
