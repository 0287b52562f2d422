// Faults during the hi-score save: a process killed at any moment of a save, a folder
// where nothing can be created, a disk that takes no more bytes. The file on disk must
// always be one whole table, the old one or the new one.
#include "flow/gameflow.h"
#include "flow/stage_table.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <random>
#include <string>
#include <utility>

namespace {

// Two tables of different byte lengths, so a torn or short write cannot pass for either.
constexpr Hiscores OLD_TABLE = {5, 4, 3, 2, 1};
constexpr Hiscores NEW_TABLE = {2147483647, 123456789, -2147483647 - 1, 0, 990};

std::string as_file(const Hiscores& table) {
  std::string text;
  for (int entry : table) text += std::to_string(entry) + "\n";
  return text;
}

void save(const Hiscores& table) {
  GameFlow flow{};
  flow.hiscores = table;
  hiscores_save(&flow);
}

Hiscores load() {
  GameFlow flow{};
  flow.hiscores.fill(-1);
  hiscores_load(&flow);
  return flow.hiscores;
}

// Runs body in a child process and waits for it; returns its exit status and what it
// wrote to standard output (through a pipe, which no file size limit touches).
template <typename Body>
std::pair<int, std::string> in_child(Body body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {-1, ""};
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_ends[0]);
    dup2(pipe_ends[1], 1);
    body();
    std::fflush(stdout);
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(pipe_ends[0]);
  int status = -1;
  waitpid(pid, &status, 0);
  return {status, out};
}

TEST(HiscoreSaveFaults, KilledAtRandomMomentsTheFileIsAlwaysOneWholeTable) {
  TempWorkDir dir;
  save(OLD_TABLE);
  ASSERT_EQ(read_file("data/hiscore.dat"), as_file(OLD_TABLE));

  // How long one save takes here, so the kills fall before, inside and between saves.
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) save(i % 2 ? OLD_TABLE : NEW_TABLE);
  const auto save_us = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start).count() / 20;

  std::mt19937 random(20261215);
  std::uniform_int_distribution<long> moment(0, 2 * save_us + 200);
  int saw_old = 0, saw_new = 0;
  for (int kill_number = 0; kill_number < 200; ++kill_number) {
    std::fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (long n = 0;; ++n) save(n % 2 ? OLD_TABLE : NEW_TABLE);
    }
    usleep(static_cast<useconds_t>(moment(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);

    const std::string bytes = read_file("data/hiscore.dat");
    const bool whole_old = bytes == as_file(OLD_TABLE), whole_new = bytes == as_file(NEW_TABLE);
    ASSERT_TRUE(whole_old || whole_new) << "after kill " << kill_number << " the file holds:\n" << bytes;
    EXPECT_EQ(load(), whole_old ? OLD_TABLE : NEW_TABLE);
    saw_old += whole_old;
    saw_new += whole_new;
  }
  // The kills really landed among the saves, not all before the first one.
  EXPECT_GT(saw_new, 0);
  EXPECT_GT(saw_old, 0);
}

enum class Fault { FOLDER_NOT_WRITABLE, TEMP_NAME_IS_A_FOLDER, DISK_FULL };

class HiscoreSaveFailure : public ::testing::TestWithParam<Fault> {};

TEST_P(HiscoreSaveFailure, LeavesTheOldFileAsItWasAndSaysSo) {
  TempWorkDir dir;
  save(OLD_TABLE);
  const Fault fault = GetParam();
  if (fault == Fault::FOLDER_NOT_WRITABLE) {
    chmod(dir.path().c_str(), 0755);  // others may pass through, as an unprivileged user
    chmod("data", 0555);
  } else if (fault == Fault::TEMP_NAME_IS_A_FOLDER) {
    ASSERT_EQ(mkdir(HISCORE_TEMP_PATH, 0755), 0);
  }

  const auto [status, output] = in_child([fault] {
    if (fault == Fault::FOLDER_NOT_WRITABLE && geteuid() == 0) {
      // root writes anywhere; become nobody for the save.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(4);
    }
    if (fault == Fault::DISK_FULL) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
      struct rlimit limit = {0, 0};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    save(NEW_TABLE);
  });
  chmod("data", 0755);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

  EXPECT_EQ(read_file("data/hiscore.dat"), as_file(OLD_TABLE));
  EXPECT_EQ(load(), OLD_TABLE);
  EXPECT_EQ(output, "File can't open - hiscore.dat\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, HiscoreSaveFailure,
                         ::testing::Values(Fault::FOLDER_NOT_WRITABLE, Fault::TEMP_NAME_IS_A_FOLDER,
                                           Fault::DISK_FULL),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           switch (info.param) {
                             case Fault::FOLDER_NOT_WRITABLE: return std::string("FolderNotWritable");
                             case Fault::TEMP_NAME_IS_A_FOLDER: return std::string("TempNameIsAFolder");
                             case Fault::DISK_FULL: return std::string("DiskFull");
                           }
                           return std::string();
                         });

}  // namespace
