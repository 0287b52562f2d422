// Faults during the hi-score save: a process killed at any moment of a save, folders and
// files that cannot be written, a disk that takes no more bytes, linked score files. The
// file on disk must always be one whole table, the old one or the new one.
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
#include <ostream>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// Leftover temporary files beside the ranking: every name that is not the file itself.
std::vector<std::string> leftovers(const char* folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos) names.push_back(name);
  }
  return names;
}

// A child saving the two tables by turns tells the parent after each save it finished;
// the parent waits for a chosen number of them, then kills the child after a random
// pause shorter than one save, so the kills fall before, inside and between saves
// however loaded the machine is. Kills go on until both tables have been seen (within
// a bound), so the outcome does not hang on the scheduler.
TEST(HiscoreSaveFaults, KilledAtRandomMomentsTheFileIsAlwaysOneWholeTable) {
  TempWorkDir dir;
  save(OLD_TABLE);
  ASSERT_EQ(read_file("data/hiscore.dat"), as_file(OLD_TABLE));

  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) save(i % 2 ? OLD_TABLE : NEW_TABLE);
  save(OLD_TABLE);
  const auto save_us = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start).count() / 21;

  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> saves_first(0, 2);
  std::uniform_int_distribution<long> moment(0, save_us);
  constexpr int MIN_KILLS = 100, MAX_KILLS = 2000;
  int saw_old = 0, saw_new = 0, kills = 0;
  for (; kills < MAX_KILLS && (kills < MIN_KILLS || saw_old == 0 || saw_new == 0); ++kills) {
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    std::fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(done[0]);
      for (long n = 0;; ++n) {
        save(n % 2 ? OLD_TABLE : NEW_TABLE);
        if (write(done[1], "s", 1) != 1) _exit(1);
      }
    }
    close(done[1]);
    char byte;
    for (int waited = saves_first(random); waited > 0; --waited) ASSERT_EQ(read(done[0], &byte, 1), 1);
    usleep(static_cast<useconds_t>(moment(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(done[0]);

    const std::string bytes = read_file("data/hiscore.dat");
    const bool whole_old = bytes == as_file(OLD_TABLE), whole_new = bytes == as_file(NEW_TABLE);
    ASSERT_TRUE(whole_old || whole_new) << "after kill " << kills << " the file holds:\n" << bytes;
    EXPECT_EQ(load(), whole_old ? OLD_TABLE : NEW_TABLE);
    saw_old += whole_old;
    saw_new += whole_new;
    // A killed save may leave its temporary file: that is the only trace it may leave.
    for (const std::string& name : leftovers("data")) {
      EXPECT_EQ(name.rfind("hiscore.dat.tmp-", 0), 0u) << name;
      std::filesystem::remove(std::filesystem::path("data") / name);
    }
  }
  // The kills really landed among the saves, not all before the first one.
  EXPECT_GT(saw_new, 0) << kills << " kills";
  EXPECT_GT(saw_old, 0) << kills << " kills";
}

// One save under each condition of the folder, the file and the disk. The save runs in
// a child process, as the unprivileged user "nobody" where permissions matter (root
// writes anywhere).
struct SaveCase {
  const char* name;
  void (*setup)();  // in the test's working directory, as the test's user, after OLD_TABLE is saved
  bool as_nobody;
  bool disk_full;
  bool saved;        // NEW_TABLE on disk and no message; else OLD_TABLE and the message
  const char* kept;  // the file whose bytes must be the old table
  mode_t mode;       // the permission bits the file must have afterwards (0: any)
  bool shorter;      // the file starts with the longer table and the shorter is saved
};

const SaveCase SAVE_CASES[] = {
    {"FolderAndFileNotWritable", [] {
       chmod("data", 0555);
       chmod(HISCORE_PATH, 0644);
     }, true, false, false, HISCORE_PATH, 0644, false},
    // What the temporary file was once called, taken by a folder, or by a link another
    // user planted to have the table written over a file of theirs: neither is touched.
    {"OldTempNameIsAFolder", [] { mkdir("data/hiscore.dat.tmp", 0755); }, false, false, true, HISCORE_PATH, 0,
     false},
    {"OldTempNameIsALink", [] {
       write_file("victim.txt", "not a ranking\n");
       if (symlink("../victim.txt", "data/hiscore.dat.tmp") != 0) std::abort();
     }, false, false, true, HISCORE_PATH, 0, false},
    {"DiskFull", [] {}, false, true, false, HISCORE_PATH, 0, false},
    {"NoDataFolder", [] {
       std::filesystem::remove_all("data");
       write_file("data", as_file(OLD_TABLE));
     }, false, false, false, "data", 0, false},
    // A read-only file keeps its table and its mode, even for root and in a writable folder.
    {"FileReadOnly", [] { chmod(HISCORE_PATH, 0444); }, false, false, false, HISCORE_PATH, 0444, false},
    {"FileReadOnlyAsNobody", [] {
       chmod("data", 0777);
       chmod(HISCORE_PATH, 0444);
     }, true, false, false, HISCORE_PATH, 0444, false},
    // One score file shared by several users in a folder they cannot write: rewritten in place.
    {"SharedFileInAFolderNotWritable", [] {
       chmod("data", 0555);
       chmod(HISCORE_PATH, 0666);
     }, true, false, true, HISCORE_PATH, 0666, true},
    {"PermissionBitsKept", [] { chmod(HISCORE_PATH, 0640); }, false, false, true, HISCORE_PATH, 0640, false},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class HiscoreSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(HiscoreSave, WritesTheWholeNewTableOrKeepsTheOldFileAndSaysSo) {
  const SaveCase& c = GetParam();
  TempWorkDir dir;
  chmod(dir.path().c_str(), 0755);  // others may pass through, as an unprivileged user
  const Hiscores& before = c.shorter ? NEW_TABLE : OLD_TABLE;
  const Hiscores& after = c.shorter ? OLD_TABLE : NEW_TABLE;
  save(before);
  c.setup();

  const auto [status, output] = in_child([&c, &after] {
    if (c.as_nobody) become_nobody();
    if (c.disk_full) fill_the_disk();
    save(after);
  });
  struct stat st{};
  const int stat_result = stat(c.kept, &st);
  chmod("data", 0755);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

  EXPECT_EQ(read_file(c.kept), as_file(c.saved ? after : before));
  EXPECT_EQ(output, c.saved ? "" : "File can't open - hiscore.dat\n");
  if (c.mode != 0) {
    ASSERT_EQ(stat_result, 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
  if (c.saved) {
    EXPECT_EQ(load(), after);
  }
  if (std::filesystem::is_directory("data")) {
    const std::vector<std::string> left = leftovers("data");
    const bool planted = std::filesystem::exists(std::filesystem::symlink_status("data/hiscore.dat.tmp"));
    EXPECT_EQ(left.size(), planted ? 1u : 0u) << "a temporary file was left behind";
  }
  if (std::filesystem::exists("victim.txt")) {
    EXPECT_EQ(read_file("victim.txt"), "not a ranking\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Conditions, HiscoreSave, ::testing::ValuesIn(SAVE_CASES),
                         [](const ::testing::TestParamInfo<SaveCase>& info) {
                           return std::string(info.param.name);
                         });

// A linked score file (kept elsewhere, or shared): the table goes to the link's end, the
// link stays a link, and the temporary file sits beside the target.
TEST(HiscoreSaveLinks, TheTableGoesToTheLinksTargetAndTheLinkStays) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link path -> what it names
    const char* target;
    bool target_exists;
  };
  TempWorkDir dir;
  const std::string abs_target = (dir.path() / "elsewhere/absolute.dat").string();
  const Case cases[] = {
      {"relative", {{HISCORE_PATH, "../elsewhere/scores.dat"}}, "elsewhere/scores.dat", true},
      {"absolute", {{HISCORE_PATH, abs_target}}, "elsewhere/absolute.dat", true},
      {"chain", {{HISCORE_PATH, "middle.dat"}, {"data/middle.dat", "../elsewhere/end.dat"}},
       "elsewhere/end.dat", true},
      {"dangling", {{HISCORE_PATH, "../elsewhere/new.dat"}}, "elsewhere/new.dat", false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all("data");
    std::filesystem::remove_all("elsewhere");
    std::filesystem::create_directories("data");
    std::filesystem::create_directories("elsewhere");
    if (c.target_exists) write_file(c.target, as_file(OLD_TABLE));
    for (const auto& [link, names] : c.links) ASSERT_EQ(symlink(names.c_str(), link.c_str()), 0) << c.name;

    testing::internal::CaptureStdout();
    save(NEW_TABLE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    EXPECT_EQ(read_file(c.target), as_file(NEW_TABLE)) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(HISCORE_PATH)) << c.name;
    EXPECT_EQ(load(), NEW_TABLE) << c.name;
    for (const char* folder : {"data", "elsewhere"}) EXPECT_TRUE(leftovers(folder).empty()) << c.name;
  }
}

}  // namespace
