// The helpers that run the game and the simulator for the tests: a program that never
// ends is killed after its time, and none outlives the test process that started it.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// True once process pid has ended and been reaped, or is only a zombie left to reap.
bool gone(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TEST(TestHelpers, AProgramThatNeverEndsIsKilledAfterItsTime) {
  TempWorkDir dir;
  const ProgramResult r = run_program({"/bin/sleep", "1000"}, {}, 1);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.err, "[killed: still running after 1 s]\n");
  const ProgramResult quick = run_program({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(quick.status, 3);
  EXPECT_EQ(quick.out, "out\n");
  EXPECT_EQ(quick.err, "err\n");
}

// When the test process ends first (ctest's time limit kills only it), its program goes too.
TEST(TestHelpers, AProgramEndsWithTheTestThatStartedIt) {
  TempWorkDir dir;
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t test = fork();
  if (test == 0) {
    const pid_t program = start_program({"/bin/sleep", "1000"}, {}, "out", "err");
    if (write(pipe_fds[1], &program, sizeof program) != sizeof program) _exit(1);
    _exit(0);
  }
  close(pipe_fds[1]);
  pid_t program = -1;
  ASSERT_EQ(read(pipe_fds[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
  close(pipe_fds[0]);
  ASSERT_GT(program, 0);
  int ws = 0;
  waitpid(test, &ws, 0);
  // The kill comes from the kernel when the test ends; give it time, not a race.
  bool ended = false;
  for (int i = 0; i < 3000 && !ended; ++i) {
    ended = gone(program);
    if (!ended) usleep(10000);
  }
  if (!ended) kill(program, SIGKILL);
  EXPECT_TRUE(ended) << "the program outlived its test";
}

// The tests run headless, with a HOME and XDG folders of their own, never the player's.
TEST(TestHelpers, TestsHaveTheirOwnHomeAndNoWindow) {
  EXPECT_STREQ(std::getenv("SDL_VIDEODRIVER"), "dummy");
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  const std::string temp = std::filesystem::temp_directory_path().string();
  EXPECT_EQ(std::string(home).rfind(temp + "/zelq-home-", 0), 0u) << home;
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    const char* value = std::getenv(name);
    ASSERT_NE(value, nullptr) << name;
    EXPECT_EQ(std::string(value).rfind(home, 0), 0u) << name << "=" << value;
    EXPECT_TRUE(std::filesystem::is_directory(value)) << value;
  }
}

}  // namespace
