// Whole-process figures, measured on the simulator: the wall time from exec to the
// first drawn frame, and the peak resident memory of a long bot run.
#include "bench_util.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  double cpu_seconds = 0.0;  // user + system time of the child
};

// Starts the simulator with these arguments, its output thrown away; -1 on failure.
pid_t spawn_sim(const std::vector<std::string>& args) {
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
  return pid;
#else
  (void)args;
  return -1;
#endif
}

ChildResult reap(pid_t pid) {
  ChildResult result;
  struct rusage usage {};
  int status = 0;
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    result.status = status;
    result.max_rss_kb = usage.ru_maxrss;
    result.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  }
  return result;
}

ChildResult run_sim(const std::vector<std::string>& args) { return reap(spawn_sim(args)); }

bool exited_cleanly(const ChildResult& child) { return WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0; }

double median_of(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool sim_available(benchmark::State& state) {
#ifdef ZELQ_SIM_PATH
  if (fs::exists(ZELQ_SIM_PATH) && !data_copy().root.empty()) return true;
#endif
  state.SkipWithError("zelq-block-sim is not built");
  return false;
}

// Start-up: from the fork of the simulator to its first drawn frame. The simulator saves
// the screen after tick 1's present into a FIFO (--shot 1:FIFO); the first bytes that
// arrive there mark the moment. Every sound effect of the list is loaded before that
// (the dummy audio driver still opens the mixer). The whole two-tick run, shutdown
// included, is reported beside it.
void BM_StartupToFirstFrame(benchmark::State& state) {
  if (!sim_available(state)) return;
  DataCopy& data = data_copy();
  const fs::path fifo = data.root / "first-frame.bmp";
  if (!fs::exists(fifo) && mkfifo(fifo.c_str(), 0600) != 0) {
    state.SkipWithError("cannot make a FIFO");
    return;
  }
  const std::vector<std::string> args = {"--data", data.root.string(), "--input", data.input.string(),
                                         "--ticks", "2", "--shot", "1:" + fifo.string()};
  std::vector<double> first_frame, whole_run, child_cpu;
  for (auto _ : state) {
    const auto start = BenchClock::now();
    // Opened without blocking so a simulator that dies early cannot hang the benchmark.
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const pid_t pid = spawn_sim(args);
    double first = -1.0;
    char buffer[65536];
    while (fd >= 0 && pid > 0) {
      struct pollfd wait_for{fd, POLLIN, 0};
      if (poll(&wait_for, 1, 20) > 0) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0 && first < 0) first = std::chrono::duration<double>(BenchClock::now() - start).count();
        if (n == 0 && first >= 0) break;  // the writer closed the shot
        if (n > 0 || (n < 0 && errno == EAGAIN)) continue;
      }
      int status = 0;
      if (waitpid(pid, &status, WNOHANG | WNOWAIT) == pid) break;  // ended (reaped below)
    }
    if (fd >= 0) close(fd);
    ChildResult child = reap(pid);
    const double whole = std::chrono::duration<double>(BenchClock::now() - start).count();
    if (first < 0) {
      state.SkipWithError("the simulator drew no frame");
      return;
    }
    state.SetIterationTime(first);
    first_frame.push_back(first);
    whole_run.push_back(whole);
    child_cpu.push_back(child.cpu_seconds);
  }
  state.counters["median_ms"] = median_of(first_frame) * 1e3;
  state.counters["whole_run_ms"] = median_of(whole_run) * 1e3;
  state.counters["child_cpu_ms"] = median_of(child_cpu) * 1e3;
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
    samples.start();
    ChildResult child = run_sim(args);
    if (!exited_cleanly(child)) {
      state.SkipWithError("the simulator failed");
      return;
    }
    samples.stop_with_cpu(child.cpu_seconds);
    peak_kb = std::max(peak_kb, child.max_rss_kb);
  }
  state.counters["peak_rss_mb"] = static_cast<double>(peak_kb) / 1024.0;
  samples.report("median_ms", 1e3);
}
BENCHMARK(BM_PeakRssBotRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
