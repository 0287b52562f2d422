// The bot plays the shipped game from the title to the ending and back to the title, in
// one long run of the simulator. Runs as the ctest entry sim_long_bot_run (label "long"), which
// sets ZELQ_LONG_TESTS; the sanitizer build runs it too, where any error or leak makes
// the simulator's exit status non-zero.
#include "flow/gameflow.h"
#include "sim_run_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A bound far beyond the bot's way to the ending on the shipped stages; the run itself
// stops once the title is back after the ending.
constexpr long long LONG_RUN_TICKS = 200000;

int flow_of(const std::string& line) {
  const std::size_t pos = line.find("\"flow\": ");
  return pos == std::string::npos ? -1 : std::atoi(line.c_str() + pos + 8);
}

TEST(SimLongRun, BotReachesTheEndingAndReturnsToTheTitle) {
  if (std::getenv("ZELQ_LONG_TESTS") == nullptr) GTEST_SKIP() << "run it with ctest -L long";
  const std::string shipped = shipped_game_dir();
  if (shipped.empty()) GTEST_SKIP() << "the shipped data/ folder is not there yet";
  TempWorkDir dir;
  copy_shipped_game(shipped, dir.path());
  write_file("empty.txt", "");

  // The trace comes through a named pipe and is read as it is written (it would fill a
  // disk otherwise): only the flow state of each line is looked at. The pipe is opened
  // without waiting for the writer, so a simulator that dies before opening it ends the
  // test instead of blocking it.
  ASSERT_EQ(mkfifo("trace.fifo", 0600), 0);
  const int fifo = open("trace.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  const pid_t sim = start_program({ZELQ_SIM_BINARY, "--data", ".", "--input", "empty.txt", "--bot", "--ticks",
                                   std::to_string(LONG_RUN_TICKS), "--stop-after-ending", "--trace", "trace.fifo"},
                                  {}, "/dev/null", "sim-stderr.txt");
  ASSERT_GT(sim, 0);
  long long ticks = 0;
  long long ending_at = 0;   // first tick of the ending
  long long title_at = 0;    // first title tick after it
  int runs = 0;              // runs started before the ending
  int last_flow = -1;
  std::string line;
  auto take = [&](const char* bytes, ssize_t n) {
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] != '\n') {
        line += bytes[i];
        continue;
      }
      ++ticks;
      const int flow = flow_of(line);
      line.clear();
      if (flow == FLOW_NEW_RUN && last_flow != FLOW_NEW_RUN && ending_at == 0) ++runs;
      if (flow == FLOW_ENDING_START && ending_at == 0) ending_at = ticks;
      if (flow == FLOW_TITLE && ending_at != 0 && title_at == 0) title_at = ticks;
      last_flow = flow;
    }
  };
  char buf[65536];
  int wait_status = 0;
  bool ended = false;
  while (!ended) {
    const ssize_t n = read(fifo, buf, sizeof buf);
    if (n > 0) {
      take(buf, n);
      continue;
    }
    if (n < 0 && errno != EAGAIN) break;
    // No writer (not yet, or no more) or nothing written yet: has the simulator ended?
    ended = waitpid(sim, &wait_status, WNOHANG) == sim;
    if (!ended) usleep(n == 0 ? 10000 : 1000);
  }
  for (ssize_t n; (n = read(fifo, buf, sizeof buf)) > 0;) take(buf, n);  // what it wrote last
  close(fifo);
  if (!ended) waitpid(sim, &wait_status, 0);
  EXPECT_EQ(exit_status_of(wait_status), 0) << read_file("sim-stderr.txt");
  ASSERT_GT(ending_at, 0) << "the bot did not reach the ending in " << LONG_RUN_TICKS << " ticks";
  EXPECT_GT(title_at, ending_at + 1000) << "the ending is shown for 1000 ticks";
  EXPECT_EQ(ticks, title_at) << "the run goes on to the first title tick after the ending, no further";
  std::printf("ending reached at tick %lld in run %d; title again at tick %lld\n", ending_at, runs,
              title_at);
}

}  // namespace
