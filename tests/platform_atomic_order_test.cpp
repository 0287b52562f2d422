// The order of the calls that make a replacement last: the new file's bytes reach the
// disk (fsync) before the rename puts it in place, or a crash just after the rename can
// leave an empty file under the old name. This test binary stands in for fsync and
// rename (an executable's own definitions come before the C library's) and notes each
// call while a case watches.
#include "platform/atomic_file.h"
#include "test_support.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct CallLog {
  bool watching = false;
  std::vector<std::string> calls;  // "fsync PATH" and "rename PATH" in the order made
};

CallLog& call_log() {
  static CallLog log;
  return log;
}

std::string real_path(const char* path) {
  char real[PATH_MAX];
  return realpath(path, real) != nullptr ? std::string(real) : std::string(path);
}

}  // namespace

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const auto next = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  if (call_log().watching) {
    char target[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    if (readlink(link.c_str(), target, sizeof target - 1) > 0) call_log().calls.push_back(std::string("fsync ") + target);
  }
  return next(fd);
}

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  if (call_log().watching) call_log().calls.push_back("rename " + real_path(from));
  return next(from, to);
}

namespace {

// True when the file the rename put in place was flushed, as that file, before it.
bool flushed_before_rename(const std::vector<std::string>& calls) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind("rename ", 0) != 0) continue;
    const std::string renamed = calls[i].substr(7);
    for (std::size_t j = 0; j < i; ++j) {
      if (calls[j] == "fsync " + renamed) return true;
    }
    return false;
  }
  return false;  // no rename at all
}

TEST(AtomicFileOrder, TheNewFileIsFlushedBeforeTheRenamePutsItInPlace) {
  struct Case {
    const char* name;
    void (*replace)();
  };
  const Case cases[] = {
      {"one write", [] { ASSERT_EQ(atomic_file_write("data/file", "new\n", 4, 0644), ATOMIC_DONE); }},
      {"by the rule", [] { ASSERT_EQ(atomic_file_replace("data/file", "new\n", 4), ATOMIC_DONE); }},
      {"two steps", [] {
         AtomicTemp temp;
         ASSERT_EQ(atomic_temp_open("data/file", 0644, &temp), ATOMIC_DONE);
         ASSERT_EQ(write(temp.fd, "new\n", 4), 4);
         ASSERT_EQ(atomic_temp_commit(&temp), ATOMIC_DONE);
         atomic_temp_discard(&temp);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    write_file("data/file", "old\n");
    call_log() = CallLog{true, {}};
    c.replace();
    const std::vector<std::string> calls = call_log().calls;
    call_log().watching = false;
    EXPECT_EQ(read_file("data/file"), "new\n");
    std::string shown;
    for (const std::string& call : calls) shown += call + "\n";
    EXPECT_TRUE(flushed_before_rename(calls)) << shown;
  }
}

}  // namespace
