// Whole-process figures, measured on the simulator: the wall time from exec to the
// first drawn frame, and the peak resident memory of a long bot run.
#include "bench_util.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A private copy of the shipped data, so runs that end and save a hi-score table never
// touch the repository's own file. Made once; removed at exit.
struct DataCopy {
  fs::path root;
  fs::path input;
  DataCopy() {
    char tmpl[] = "/tmp/zelq-bench-data-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    root = tmpl;
    fs::path source = ZELQ_SOURCE_DIR;
    std::error_code ec;
    fs::copy(source / "data", root / "data", fs::copy_options::recursive, ec);
    fs::create_directories(root / "data", ec);
    fs::copy(source / "ending01.png", root / "ending01.png", ec);
    input = root / "empty.txt";
    std::FILE* f = std::fopen(input.c_str(), "w");
    if (f != nullptr) std::fclose(f);
  }
  ~DataCopy() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
};

DataCopy& data_copy() {
  static DataCopy copy;
  return copy;
}

struct ChildResult {
  int status = -1;
  long max_rss_kb = 0;
};

// Runs the simulator with these arguments, its output thrown away, and waits for it.
ChildResult run_sim(const std::vector<std::string>& args) {
  ChildResult result;
#ifdef ZELQ_SIM_PATH
  std::vector<char*> argv;
  std::string program = ZELQ_SIM_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) return result;
  struct rusage usage {};
  int status = 0;
  if (wait4(pid, &status, 0, &usage) == pid) {
    result.status = status;
    result.max_rss_kb = usage.ru_maxrss;
  }
#else
  (void)args;
#endif
  return result;
}

bool sim_available(benchmark::State& state) {
#ifdef ZELQ_SIM_PATH
  if (fs::exists(ZELQ_SIM_PATH) && !data_copy().root.empty()) return true;
#endif
  state.SkipWithError("zelq-block-sim is not built");
  return false;
}

// Start-up: the simulator runs two ticks, that is up to its first present, with every
// sound effect loaded by the sound list (the dummy audio driver still opens the mixer).
void BM_StartupToFirstFrame(benchmark::State& state) {
  if (!sim_available(state)) return;
  DataCopy& data = data_copy();
  const std::vector<std::string> args = {"--data", data.root.string(), "--input", data.input.string(),
                                         "--ticks", "2"};
  Samples samples(state);
  for (auto _ : state) {
    auto start = BenchClock::now();
    ChildResult child = run_sim(args);
    auto end = BenchClock::now();
    if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0) {
      state.SkipWithError("the simulator failed");
      return;
    }
    samples.add(start, end);
  }
  samples.report("median_ms", 1e3);
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

// Peak resident memory of a 10,000-tick run played by the simulator's bot.
void BM_PeakRssBotRun(benchmark::State& state) {
  if (!sim_available(state)) return;
  DataCopy& data = data_copy();
  const std::vector<std::string> args = {"--data", data.root.string(), "--input", data.input.string(),
                                         "--ticks", "10000", "--bot"};
  long peak_kb = 0;
  Samples samples(state);
  for (auto _ : state) {
    auto start = BenchClock::now();
    ChildResult child = run_sim(args);
    auto end = BenchClock::now();
    if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0) {
      state.SkipWithError("the simulator failed");
      return;
    }
    samples.add(start, end);
    peak_kb = std::max(peak_kb, child.max_rss_kb);
  }
  state.counters["peak_rss_mb"] = static_cast<double>(peak_kb) / 1024.0;
  samples.report("median_ms", 1e3);
}
BENCHMARK(BM_PeakRssBotRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
