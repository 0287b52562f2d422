// The one way files are replaced: under every fault the target holds the old bytes or
// the new ones in full, nothing planted beside it is followed, and no temporary file
// stays behind.
#include "platform/atomic_file.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* TARGET = "data/file";
const std::string OLD_BYTES = "the old content, longer than the new\n";
const std::string NEW_BYTES = "new\n";
constexpr const char* VICTIM_BYTES = "someone else's file\n";

// Every name in data/ but the target and what the case planted.
std::vector<std::string> leftovers(const std::vector<std::string>& planted) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("data")) {
    const std::string name = entry.path().filename().string();
    bool known = name == "file";
    for (const std::string& p : planted) known = known || name == p;
    if (!known) names.push_back(name);
  }
  return names;
}

struct FaultCase {
  const char* name;
  void (*setup)();                   // after the old file is written, as the test's user
  bool as_nobody;                    // the write runs as "nobody" (root writes anywhere)
  bool disk_full;                    // the write runs with RLIMIT_FSIZE 0
  mode_t umask;                      // the write runs with this umask
  AtomicResult result;
  bool replaced;                     // the target holds the new bytes (else the old ones)
  mode_t mode;                       // the target's permission bits afterwards; 0: not checked
  std::vector<std::string> planted;  // names in data/ the case made and the write must leave
};

void plant_victim_link(const char* at) {
  write_file("victim", VICTIM_BYTES);
  if (symlink("../victim", at) != 0) std::abort();
}

const FaultCase FAULT_CASES[] = {
    {"ReplacesWithTheModeGiven", [] {}, false, false, 022, ATOMIC_DONE, true, 0640, {}},
    {"ModeIsExactWhateverTheUmask", [] {}, false, false, 0077, ATOMIC_DONE, true, 0640, {}},
    // Names a fixed-name writer used: a link there is another user's trap, not followed.
    {"LinkAtTheOldFixedName", [] { plant_victim_link("data/file.tmp"); }, false, false, 022, ATOMIC_DONE, true, 0640,
     {"file.tmp"}},
    {"LinkAtTheOldPidName", [] { plant_victim_link("data/file.new-1"); }, false, false, 022, ATOMIC_DONE, true, 0640,
     {"file.new-1"}},
    // The target itself a link: replaced by the file, its old end untouched.
    {"TargetIsALink", [] {
       std::filesystem::remove(TARGET);
       plant_victim_link(TARGET);
     }, false, false, 022, ATOMIC_DONE, true, 0640, {}},
    {"DiskFull", [] {}, false, true, 022, ATOMIC_FAILED, false, 0644, {}},
    {"FolderNotWritable", [] {
       chmod("data", 0555);
       chmod(TARGET, 0666);
     }, true, false, 022, ATOMIC_NO_TEMP, false, 0666, {}},
    {"TargetIsAFolder", [] {
       std::filesystem::remove(TARGET);
       std::filesystem::create_directories(std::string(TARGET) + "/inside");
     }, false, false, 022, ATOMIC_FAILED, false, 0, {}},
    {"NoFolder", [] { std::filesystem::remove_all("data"); }, false, false, 022, ATOMIC_FAILED, false, 0, {}},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class AtomicFileFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(AtomicFileFaults, TheTargetIsOldOrNewInFullAndNothingIsLeftBeside) {
  const FaultCase& c = GetParam();
  TempWorkDir dir;
  chmod(dir.path().c_str(), 0755);  // others may pass through, as an unprivileged user
  write_file(TARGET, OLD_BYTES);
  chmod(TARGET, 0644);
  c.setup();

  std::fflush(stdout);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (c.as_nobody) become_nobody();
    if (c.disk_full) fill_the_disk();
    umask(c.umask);
    _exit(atomic_file_write(TARGET, NEW_BYTES.data(), NEW_BYTES.size(), 0640));
  }
  int status = -1;
  waitpid(pid, &status, 0);
  chmod("data", 0755);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), c.result);

  if (std::filesystem::is_regular_file(TARGET)) {
    EXPECT_EQ(read_file(TARGET), c.replaced ? NEW_BYTES : OLD_BYTES);
    EXPECT_FALSE(std::filesystem::is_symlink(TARGET));
    struct stat st{};
    ASSERT_EQ(stat(TARGET, &st), 0);
    if (c.mode != 0) {
      EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
  } else {
    EXPECT_FALSE(c.replaced);
  }
  if (std::filesystem::exists("victim")) {
    EXPECT_EQ(read_file("victim"), VICTIM_BYTES);
  }
  if (std::filesystem::is_directory("data")) {
    EXPECT_EQ(leftovers(c.planted), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, AtomicFileFaults, ::testing::ValuesIn(FAULT_CASES),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

// Several processes replacing the same file at once, started together: every write
// succeeds, and the file ends as one of the texts in full. Whatever the scheduler does,
// a right writer passes; a writer sharing one temporary name fails whenever two overlap.
TEST(AtomicFileConcurrent, EveryWriterSucceedsAndTheLastWholeTextWins) {
  TempWorkDir dir;
  constexpr int WRITERS = 4, WRITES = 150;
  // Texts of different lengths, so a mix of two cannot pass for either.
  std::vector<std::string> texts;
  for (int w = 0; w < WRITERS; ++w) texts.push_back(std::string(static_cast<std::size_t>(100 + 37 * w), 'a' + w) + "\n");
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> pids;
  for (int w = 0; w < WRITERS; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char byte;
      if (read(go[0], &byte, 1) != 0) _exit(2);  // waits until the parent lets all go at once
      int failed = 0;
      for (int i = 0; i < WRITES; ++i) {
        const std::string& t = texts[static_cast<std::size_t>(w)];
        failed += atomic_file_write(TARGET, t.data(), t.size(), 0644) != ATOMIC_DONE;
      }
      _exit(failed == 0 ? 0 : 1);
    }
    pids.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : pids) {
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed: " << status;
  }
  const std::string left = read_file(TARGET);
  bool whole = false;
  for (const std::string& t : texts) whole = whole || left == t;
  EXPECT_TRUE(whole) << left.size() << " bytes";
  EXPECT_EQ(leftovers({}), std::vector<std::string>{});
}

// The temporary name never takes the target past the longest name the system allows.
TEST(AtomicFileNames, AnyNameTheSystemAllowsIsWritten) {
  for (const std::size_t length : {std::size_t{1}, std::size_t{244}, std::size_t{245}, std::size_t{250},
                                   std::size_t{255}}) {
    SCOPED_TRACE(length);
    TempWorkDir dir;
    const std::string path = "data/" + std::string(length, 'n');
    write_file(path, OLD_BYTES);
    ASSERT_EQ(atomic_file_write(path, NEW_BYTES.data(), NEW_BYTES.size(), 0644), ATOMIC_DONE) << strerror(errno);
    EXPECT_EQ(read_file(path), NEW_BYTES);
    AtomicTemp temp;
    ASSERT_EQ(atomic_temp_open(path, 0644, &temp), ATOMIC_DONE) << strerror(errno);
    ASSERT_EQ(write(temp.fd, "two\n", 4), 4);
    ASSERT_EQ(atomic_temp_commit(&temp), ATOMIC_DONE);
    atomic_temp_discard(&temp);
    EXPECT_EQ(read_file(path), "two\n");
    int names = 0;
    for (const auto& entry : std::filesystem::directory_iterator("data")) names += entry.exists() ? 1 : 0;
    EXPECT_EQ(names, 1) << "a temporary file was left";
  }
}

// A chain of links is followed to its end however it is written; one that never ends is
// refused, and the links stay as they were.
TEST(AtomicFileTarget, LinksAreFollowedToTheirEndAndALoopIsRefused) {
  TempWorkDir dir;
  std::filesystem::create_directories("data/sub");
  ASSERT_EQ(symlink("sub/middle", "data/first"), 0);
  ASSERT_EQ(symlink((dir.path() / "data/end").c_str(), "data/sub/middle"), 0);
  ASSERT_EQ(atomic_file_replace("data/first", NEW_BYTES.data(), NEW_BYTES.size()), ATOMIC_DONE);
  EXPECT_EQ(read_file("data/end"), NEW_BYTES);
  EXPECT_TRUE(std::filesystem::is_symlink("data/first"));
  EXPECT_TRUE(std::filesystem::is_symlink("data/sub/middle"));

  ASSERT_EQ(symlink("loop-b", "data/loop-a"), 0);
  ASSERT_EQ(symlink("loop-a", "data/loop-b"), 0);
  errno = 0;
  EXPECT_EQ(atomic_file_replace("data/loop-a", NEW_BYTES.data(), NEW_BYTES.size()), ATOMIC_FAILED);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(std::filesystem::is_symlink("data/loop-a"));
  EXPECT_TRUE(std::filesystem::is_symlink("data/loop-b"));
}

// The two-step form a recording uses: nothing reaches the target before the commit,
// a discarded file leaves no trace, and after the commit the same descriptor goes on
// writing the target.
TEST(AtomicTemp, CommitPutsTheFileInPlaceAndWritingGoesOn) {
  TempWorkDir dir;
  write_file(TARGET, OLD_BYTES);
  AtomicTemp temp;
  ASSERT_EQ(atomic_temp_open(TARGET, 0600, &temp), ATOMIC_DONE);
  ASSERT_EQ(write(temp.fd, "first\n", 6), 6);
  atomic_temp_discard(&temp);
  EXPECT_EQ(read_file(TARGET), OLD_BYTES);
  EXPECT_EQ(leftovers({}), std::vector<std::string>{});

  ASSERT_EQ(atomic_temp_open(TARGET, 0600, &temp), ATOMIC_DONE);
  ASSERT_EQ(write(temp.fd, "first\n", 6), 6);
  EXPECT_EQ(read_file(TARGET), OLD_BYTES);
  ASSERT_EQ(atomic_temp_commit(&temp), ATOMIC_DONE);
  EXPECT_EQ(read_file(TARGET), "first\n");
  ASSERT_EQ(write(temp.fd, "second\n", 7), 7);
  EXPECT_EQ(read_file(TARGET), "first\nsecond\n");
  atomic_temp_discard(&temp);
  EXPECT_EQ(read_file(TARGET), "first\nsecond\n");
  EXPECT_EQ(leftovers({}), std::vector<std::string>{});
  struct stat st{};
  ASSERT_EQ(stat(TARGET, &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // No folder to put the temporary file in: refused at the open, nothing made.
  AtomicTemp none;
  errno = 0;
  EXPECT_EQ(atomic_temp_open("no/such/folder/file", 0600, &none), ATOMIC_FAILED);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(none.fd, -1);
  atomic_temp_discard(&none);
  atomic_temp_discard(nullptr);
}

}  // namespace
