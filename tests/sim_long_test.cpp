// The bot plays the shipped game from the title to the ending and back, in one long
// run of the simulator. Runs as the ctest entry sim_long_bot_run (label "long"), which
// sets ZELQ_LONG_TESTS; the sanitizer build runs it too, where any error or leak makes
// the simulator's exit status non-zero.
#include "flow/gameflow.h"
#include "sim_run_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Enough for the bot to reach the ending on the shipped stages, with room to spare.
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
  // disk otherwise): only the flow state of each line is looked at.
  ASSERT_EQ(mkfifo("trace.fifo", 0600), 0);
  const std::string command = std::string(ZELQ_SIM_BINARY) + " --data . --input empty.txt --bot" +
                              " --ticks " + std::to_string(LONG_RUN_TICKS) +
                              " --trace trace.fifo >/dev/null 2>sim-stderr.txt";
  std::FILE* sim = popen(command.c_str(), "w");
  ASSERT_NE(sim, nullptr);
  std::FILE* pipe = std::fopen("trace.fifo", "r");
  ASSERT_NE(pipe, nullptr);
  long long ticks = 0;
  long long ending_at = 0;   // first tick of the ending
  long long title_at = 0;    // first title tick after it
  int runs = 0;              // runs started before the ending
  int last_flow = -1;
  std::string line;
  char buf[65536];
  while (std::fgets(buf, sizeof buf, pipe) != nullptr) {
    line += buf;
    if (line.back() != '\n') continue;
    ++ticks;
    const int flow = flow_of(line);
    line.clear();
    if (flow == FLOW_NEW_RUN && last_flow != FLOW_NEW_RUN && ending_at == 0) ++runs;
    if (flow == FLOW_ENDING_START && ending_at == 0) ending_at = ticks;
    if (flow == FLOW_TITLE && ending_at != 0 && title_at == 0) title_at = ticks;
    last_flow = flow;
  }
  std::fclose(pipe);
  const int status = pclose(sim);
  EXPECT_EQ(status, 0) << read_file("sim-stderr.txt");
  EXPECT_EQ(ticks, LONG_RUN_TICKS);
  ASSERT_GT(ending_at, 0) << "the bot did not reach the ending in " << LONG_RUN_TICKS << " ticks";
  EXPECT_GT(title_at, ending_at + 1000) << "the ending is shown for 1000 ticks";
  std::printf("ending reached at tick %lld in run %d; title again at tick %lld\n", ending_at, runs,
              title_at);
}

}  // namespace
