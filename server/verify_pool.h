// A pool of replay children (see verify_child.h): starting one costs far more than a
// replay, so each is kept for many runs, one at a time, and replaced after a fault, a
// run past its deadline, or worker_runs runs. A child is started only when a run finds
// none free, so at most as many live as runs are replayed at once.
#pragma once

#include "verify_child.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

struct VerifyWorker {
  pid_t pid = -1;
  int to_child = -1;    // the runs go out here
  int from_child = -1;  // the verdicts come back here
  std::int64_t runs = 0;
};

struct VerifyPoolConfig {
  std::string stages_text;  // main_stages_text of the stages loaded at start: each child's first frame
  std::int64_t max_ticks;
  std::int64_t cpu_seconds;  // each run's budget
  std::int64_t worker_runs;  // runs a child checks before it is replaced
};

class VerifyPool {
 public:
  explicit VerifyPool(VerifyPoolConfig config) : config_(std::move(config)) {}
  ~VerifyPool();
  VerifyPool(const VerifyPool&) = delete;
  VerifyPool& operator=(const VerifyPool&) = delete;

  // Replays one run in a free child; never waits past the run's wall-clock deadline
  // (4 x the CPU budget + 10 s). Safe to call from many threads at once.
  VerifyResult verify(const std::string& recording);

 private:
  VerifyPoolConfig config_;
  std::mutex mutex_;
  std::vector<VerifyWorker> idle_;
};
