// Recording and replaying runs: the run-length writer, the recording file and the
// per-tick glue that feeds pad 0 from a replay or records it.
#include "app/recording.h"
#include "app/tick_input.h"
#include "input/input.h"
#include "input/input_script.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::uint32_t> replayed(const std::string& text) {
  InputScript script;
  ScriptError error;
  EXPECT_TRUE(input_script_parse(text.data(), text.size(), &script, &error))
      << error.line << ": " << error.message << "\n" << text;
  std::vector<std::uint32_t> out;
  ScriptCursor cursor;
  std::uint32_t mask = 0;
  while (input_script_next(script, &cursor, &mask)) out.push_back(mask);
  return out;
}

// Whatever the masks and wherever the flushes fall, the text reads back as the same
// ticks.
TEST(ScriptRun, WrittenTicksReadBackTheSame) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> masks;
    std::vector<int> flush_after;  // tick indexes after which the writer is flushed
    const char* text;
  };
  const Case cases[] = {
      {"nothing", {}, {}, ""},
      {"one run", {0, 0, 0}, {}, "3 0x000\n"},
      {"runs split where the mask changes", {0, 0x10, 0x10, 0x801, 0}, {},
       "1 0x000\n2 0x010\n1 0x801\n1 0x000\n"},
      {"a flush splits a run", {2, 2, 2, 2}, {1}, "2 0x002\n2 0x002\n"},
      {"flushing twice adds nothing", {1, 2}, {0, 0, 1, 1}, "1 0x001\n1 0x002\n"},
  };
  for (const Case& c : cases) {
    ScriptRun run;
    std::string text;
    for (std::size_t i = 0; i < c.masks.size(); ++i) {
      script_run_add(&run, c.masks[i], &text);
      for (int f : c.flush_after) {
        if (static_cast<std::size_t>(f) == i) script_run_flush(&run, &text);
      }
    }
    script_run_flush(&run, &text);
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_EQ(replayed(text), c.masks) << c.what;
  }
}

class RecordingTest : public testing::Test {
 protected:
  std::string file(const char* name) { return (dir_.path() / name).string(); }
  TempWorkDir dir_;
};

TEST_F(RecordingTest, WritesOutTwiceASecondAndEndsWithTheTrailer) {
  const std::string path = file("run.txt");
  Recording* rec = recording_create(path, 1000);
  ASSERT_NE(rec, nullptr);
  EXPECT_FALSE(std::filesystem::exists(path)) << "nothing takes FILE's place before the game runs";
  std::uint32_t now = 1000;
  recording_tick(rec, BTN_1, now += 16);
  const std::string header = read_file(path);
  EXPECT_EQ(header.rfind("# ", 0), 0u) << "a comment line comes first, on the disk at the first tick";
  // 16 ms ticks holding BTN_1: nothing new reaches the file before half a second...
  for (int i = 0; i < 30; ++i) recording_tick(rec, BTN_1, now += 16);
  EXPECT_EQ(read_file(path), header);
  // ...and everything so far does once half a second has passed.
  recording_tick(rec, BTN_1, now += 16);
  EXPECT_EQ(read_file(path), header + "32 0x010\n");
  recording_tick(rec, 0, now += 16);
  recording_tick(rec, 0, now += 16);
  EXPECT_EQ(recording_finish(rec, 4321), 1);
  recording_destroy(rec);
  const std::string text = read_file(path);
  EXPECT_EQ(text, header + "32 0x010\n2 0x000\n# end tick 34 score 4321\n");
  EXPECT_EQ(replayed(text).size(), 34u);
}

TEST_F(RecordingTest, ClockWrapStillFlushes) {
  const std::string path = file("wrap.txt");
  Recording* rec = recording_create(path, 0xfffffff0u);
  ASSERT_NE(rec, nullptr);
  recording_tick(rec, BTN_UP, 0x000001f4u);  // 516 ms later, across the wrap
  EXPECT_NE(read_file(path).find("1 0x001\n"), std::string::npos);
  recording_destroy(rec);
}

// What FILE held stays until the game really runs: a run that never starts (no window,
// refused at start-up) leaves it byte for byte, and nothing beside it.
TEST_F(RecordingTest, AnExistingFileIsReplacedOnlyAtTheFirstTick) {
  struct Case {
    const char* name;
    int ticks;       // ticks recorded before the end; -1: never finished
    bool replaced;   // FILE holds the new recording afterwards
    bool folder_ro;  // FILE's folder takes no new file (as nobody): FILE is rewritten in place
    bool link;       // FILE is a link to rec/kept.txt: the link stays, its end is replaced
  };
  const Case cases[] = {
      {"never started", -1, false, false, false},
      {"started and finished", 3, true, false, false},
      {"finished at once", 0, true, false, false},
      {"never started, folder not writable", -1, false, true, false},
      {"started, folder not writable", 3, true, true, false},
      {"never started, a link", -1, false, false, true},
      {"started, a link", 3, true, false, true},
  };
  // Longer than any new recording here, so old bytes left after the new end would show.
  std::string old = "# an earlier run, which is longer than the new one will be\n";
  for (int i = 0; i < 40; ++i) old += "40 0x010\n1 0x020\n";
  chmod(dir_.path().c_str(), 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(file("rec"));
    const std::string path = file("rec/run.txt");
    const std::string written = c.link ? file("rec/kept.txt") : path;
    write_file(written, old);
    chmod(written.c_str(), 0666);
    if (c.link) {
      ASSERT_EQ(symlink("kept.txt", path.c_str()), 0);
    }
    if (c.folder_ro) chmod(file("rec").c_str(), 0555);
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (c.folder_ro) become_nobody();
      Recording* rec = recording_create(path, 0);
      if (rec == nullptr) _exit(4);
      for (int t = 0; t < c.ticks; ++t) recording_tick(rec, BTN_1, static_cast<std::uint32_t>(t));
      const int ok = c.ticks < 0 ? 1 : recording_finish(rec, 7);
      recording_destroy(rec);
      _exit(ok == 1 ? 0 : 5);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    chmod(file("rec").c_str(), 0755);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string now = read_file(written);
    EXPECT_EQ(std::filesystem::is_symlink(path), c.link);
    if (c.replaced) {
      EXPECT_EQ(now.rfind("# zelq-block recording", 0), 0u) << now;
      EXPECT_EQ(replayed(now).size(), static_cast<std::size_t>(c.ticks));
      const std::string end = "# end tick " + std::to_string(c.ticks) + " score 7\n";
      // The end line is the file's last: nothing of the old run is left after it.
      ASSERT_GE(now.size(), end.size());
      EXPECT_EQ(now.substr(now.size() - end.size()), end) << now;
    } else {
      EXPECT_EQ(now, old);
    }
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(file("rec"))) {
      entries += e.path() != path && e.path() != written;
    }
    EXPECT_EQ(entries, 0) << "a temporary file was left beside FILE";
    std::filesystem::remove_all(file("rec"));
  }
}

TEST_F(RecordingTest, FailuresAreReported) {
  errno = 0;
  EXPECT_EQ(recording_create(file("no/such/folder/run.txt"), 0), nullptr);
  EXPECT_EQ(errno, ENOENT);
  recording_destroy(nullptr);
  EXPECT_EQ(recording_finish(nullptr, 0), 0);

  // A device is not a regular file: refused before the run, as every file the game
  // writes. (A disk full from the first line on is in the one-rule table.)
  errno = 0;
  EXPECT_EQ(recording_create("/dev/full", 0), nullptr);
  EXPECT_EQ(errno, EINVAL);

  // A disk that fills up later: said once on standard error, and the end is not a
  // success.
  const std::string path = file("fills.txt");
  Recording* rec = recording_create(path, 0);
  ASSERT_NE(rec, nullptr);
  recording_tick(rec, BTN_2, 0);  // the run has started: the file is in place
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  std::fclose(rec->file);
  rec->file = full;  // the disk is full from here on
  testing::internal::CaptureStderr();
  for (std::uint32_t t = 0; t < 3000; t += 16) recording_tick(rec, BTN_2, t);
  EXPECT_EQ(recording_finish(rec, 0), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "zelq-block: cannot write recording " + path + ": No space left on device\n");
  recording_destroy(rec);
}

class TickInputTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl_.ok());
    input_open();
    input_poll();
  }
  void TearDown() override { input_close(); }
  TempWorkDir dir_;
  SdlSession sdl_;
};

// A replay feeds pad 0 the recorded masks whatever the keys do, and says when it is over.
TEST_F(TickInputTest, ReplayStandsInForLiveInputUntilItEnds) {
  InputScript script;
  ScriptError error;
  const std::string text = "2 0x10\n0 0x20\n1 0x11\n";
  ASSERT_TRUE(input_script_parse(text.data(), text.size(), &script, &error));
  TickInput in{};
  in.replay = &script;
  struct Expect { std::uint32_t held, pressed; };
  const Expect ticks[] = {{BTN_1, BTN_1}, {BTN_1, 0}, {BTN_1 | BTN_UP, BTN_UP}};
  push_key(SDLK_x, true);  // live keys are not seen
  for (const Expect& e : ticks) {
    EXPECT_EQ(tick_input_replay_over(&in), 0);
    input_poll();
    ASSERT_EQ(tick_input_prepare(&in, nullptr, 0), 1);
    EXPECT_EQ(input_held(0), e.held);
    EXPECT_EQ(input_pressed(0), e.pressed);
  }
  EXPECT_EQ(tick_input_replay_over(&in), 1);
  input_poll();
  EXPECT_EQ(tick_input_prepare(&in, nullptr, 0), 0) << "no tick left to run";
}

// Live play with the mouse left alone sees exactly what the input module sees, tick for
// tick: the glue adds nothing.
TEST_F(TickInputTest, LivePlayWithoutTheMouseChangesNothing) {
  TickInput in{};
  in.mouse = 1;
  const std::vector<std::pair<SDLKey, bool>> events = {
      {SDLK_UP, true}, {SDLK_x, true}, {SDLK_UP, false}, {SDLK_x, false}, {SDLK_DOWN, true}};
  for (const auto& [key, down] : events) {
    push_key(key, down);
    input_poll();
    const std::uint32_t held = input_held(0);
    const std::uint32_t pressed = input_pressed(0);
    ASSERT_EQ(tick_input_prepare(&in, nullptr, 0), 1);
    EXPECT_EQ(input_held(0), held);
    EXPECT_EQ(input_pressed(0), pressed);
  }
}

// What a recording writes is what the tick saw, and replaying it gives the same ticks.
TEST_F(TickInputTest, RecordingWritesWhatTheTickSees) {
  const std::string path = (dir_.path() / "rec.txt").string();
  Recording* rec = recording_create(path, 0);
  ASSERT_NE(rec, nullptr);
  TickInput in{};
  in.mouse = 1;
  in.recording = rec;
  std::vector<std::uint32_t> seen;
  const std::vector<std::pair<SDLKey, bool>> events = {
      {SDLK_RETURN, true}, {SDLK_UP, true}, {SDLK_RETURN, false}, {SDLK_c, true}, {SDLK_UP, false}};
  for (const auto& [key, down] : events) {
    push_key(key, down);
    input_poll();
    ASSERT_EQ(tick_input_prepare(&in, nullptr, 0), 1);
    seen.push_back(input_held(0));
  }
  ASSERT_EQ(recording_finish(rec, 0), 1);
  recording_destroy(rec);
  const std::vector<std::uint32_t> expected = {BTN_1, BTN_1 | BTN_UP, BTN_UP, BTN_UP | BTN_3, BTN_3};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(replayed(read_file(path)), expected);
}

}  // namespace
