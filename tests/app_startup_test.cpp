// How the game and the simulator start, and how they end when they cannot: SDL that does
// not start, a window that does not open, a text-mode driver nobody asked for, no sound.
#include "app/options.h"
#include "app/startup.h"
#include "sim_run_support.h"
#include "sound/sound.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif

int line_count(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// Preloading the stand-in driver puts it before the sanitizer's runtime in a sanitizer
// build, which the runtime refuses unless told otherwise.
std::vector<std::string> preloading(const char* stand_in) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {std::string("LD_PRELOAD=") + stand_in,
          std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0",
          "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
}

std::vector<std::string> without_video_mode() { return preloading(ZELQ_NO_VIDEO_MODE_LIB); }

TEST(StartupDriver, RefusesOnlyATextModeDriverNobodyAskedFor) {
  struct Case {
    const char* chosen;
    const char* requested;
    bool refused;
  };
  constexpr Case cases[] = {
      {"caca", nullptr, true},  {"aalib", nullptr, true},   {"caca", "", true},
      {"aalib", "x11", true},   {"caca", "caca", false},    {"aalib", "AAlib", false},
      {"x11", nullptr, false},  {"fbcon", nullptr, false},  {"dummy", "dummy", false},
      {nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startup_is_unasked_text_driver(c.chosen, c.requested), c.refused)
        << (c.chosen ? c.chosen : "(none)") << " / " << (c.requested ? c.requested : "(unset)");
  }
}

TEST(StartupFailure, SdlThatCannotStartEndsTheGameWithMinusOneAndOneLine) {
  TempWorkDir dir;
  const ProgramResult r = run_program({ZELQ_GAME_BINARY}, {"SDL_VIDEODRIVER=no-such-driver"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("zelq-block: cannot start SDL: ", 0), 0u) << r.err;
  EXPECT_EQ(line_count(r.err), 1) << r.err;
}

TEST(StartupFailure, WindowThatCannotOpenEndsGameAndSimulatorWithOneAndOneLine) {
  TempWorkDir dir;
  write_file("in.txt", "10 0\n");
  struct Case {
    std::vector<std::string> argv;
    const char* says;
  };
  const Case cases[] = {
      {{ZELQ_GAME_BINARY}, "zelq-block: cannot open the 480x272 window: no video mode on this test's driver\n"},
      {{ZELQ_SIM_BINARY, "--data", ".", "--input", "in.txt"},
       "zelq-block-sim: cannot open the 480x272 screen: no video mode on this test's driver\n"},
  };
  for (const Case& c : cases) {
    const ProgramResult r = run_program(c.argv, without_video_mode());
    EXPECT_EQ(r.status, 1) << c.argv[0] << "\n" << r.err;
    EXPECT_EQ(r.err, c.says);
  }
}

// A display that refuses the first connection with "try again" (EAGAIN) or drops it
// (ECONNRESET) is tried once more, quietly; two refusals, or one for another reason, end
// the game as before.
TEST(StartupFailure, DisplayThatSaysTryAgainIsTriedOnceMore) {
  TempWorkDir dir;
  write_file("run.txt", "5 0\n");
  struct Case {
    const char* name;
    int refusals;
    int error;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"no refusal", 0, EAGAIN, 0, ""},
      {"one try-again refusal: started quietly", 1, EAGAIN, 0, ""},
      {"one dropped connection: started quietly", 1, ECONNRESET, 0, ""},
      {"two try-again refusals: one retry only", 2, EAGAIN, 255, "zelq-block: cannot start SDL: Couldn't open X11 display\n"},
      {"refused for good: no retry", 1, ECONNREFUSED, 255,
       "zelq-block: cannot start SDL: Couldn't open X11 display\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> env = preloading(ZELQ_DISPLAY_REFUSED_LIB);
    env.push_back("ZELQ_TEST_REFUSALS=" + std::to_string(c.refusals));
    env.push_back("ZELQ_TEST_REFUSAL_ERRNO=" + std::to_string(c.error));
    const ProgramResult r = run_program({ZELQ_GAME_BINARY, "--replay", "run.txt"}, env);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.says);
  }
}

// With no display at all, one line and status 1, and nothing else: SDL's text drivers
// write terminal codes as they start, so they must not be started to be refused.
TEST(StartupFailure, NoDisplayGivesOneLineAndNoTerminalCodes) {
  if (access("/dev/fb0", F_OK) == 0) GTEST_SKIP() << "a framebuffer console is a graphical display";
  TempWorkDir dir;
  const ProgramResult r = run_program({ZELQ_GAME_BINARY}, {"SDL_VIDEODRIVER=", "DISPLAY=", "SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "zelq-block: no graphical display (is DISPLAY set?); to draw the game as text in the terminal, "
            "set SDL_VIDEODRIVER=caca or aalib\n");
}

// No sound device at all: the game plays on, silently, tick for tick as with sound.
TEST(NoAudioDevice, TheRunIsTheSameTickForTickWithoutSound) {
  TempWorkDir dir;
  write_file("in.txt", "9 0\n1 16\n200 0\n1 16\n100 2\n");
  std::vector<std::string> traces;
  for (const char* audio : {"SDL_AUDIODRIVER=dummy", "SDL_AUDIODRIVER=no-such-device"}) {
    const ProgramResult r = run_program(
        {ZELQ_SIM_BINARY, "--data", ZELQ_SOURCE_DIR, "--input", (dir.path() / "in.txt").string(), "--trace",
         (dir.path() / "trace.jsonl").string()},
        {"SDL_VIDEODRIVER=dummy", audio});
    ASSERT_EQ(r.status, 0) << audio << "\n" << r.err;
    traces.push_back(read_file("trace.jsonl"));
  }
  EXPECT_EQ(line_count(traces[0]), 311);
  EXPECT_EQ(traces[0], traces[1]);

  // In the game's own process: the mixer cannot open, sound is off and every request is
  // harmless (and still seen by the simulator's log).
  setenv("SDL_AUDIODRIVER", "no-such-device", 1);
  {
    SdlSession sdl(SDL_INIT_AUDIO);
    sound_open();
    EXPECT_EQ(sound_audio_ok(), 0);
    sound_log_clear();
    music_play_loop(1);
    effect_play(SE_BLOCK);
    music_play_once(MUSIC_ENDING);
    music_stop();
    EXPECT_EQ(sound_log_count(), 4);
    EXPECT_EQ(sound_next_channel(), 0);
    sound_close();
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace

namespace {

// --keys prints the bindings in force from the player's settings file, names the lines
// it skipped on standard error, and starts nothing.
TEST(Startup, KeysPrintsTheBindingsInForce) {
  TempWorkDir dir;
  std::filesystem::create_directories(dir.path() / "cfg" / "zelq-block");
  write_file("cfg/zelq-block/settings", "key left a\nkey pause escape\npad mute 9\n");
  const ProgramResult r = run_program({ZELQ_GAME_BINARY, "--keys"},
                                      {"XDG_CONFIG_HOME=" + (dir.path() / "cfg").string(),
                                       "SDL_VIDEODRIVER=no-such-driver"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("key left a\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("key pause p pause\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("key mute m\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pad mute 9\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("# quit: escape q\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("line 2 \"key pause escape\" skipped: \"escape\" cannot be bound: Escape always quits"),
            std::string::npos)
      << r.err;
}

// What --keys prints, used as the settings file, gives the same bindings; an action left
// with no key is printed empty and named on standard error.
TEST(Startup, KeysOutputIsSettingsThatReadBackTheSame) {
  TempWorkDir dir;
  std::filesystem::create_directories(dir.path() / "cfg" / "zelq-block");
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (dir.path() / "cfg").string(),
                                        "SDL_VIDEODRIVER=no-such-driver"};
  write_file("cfg/zelq-block/settings", "key right left\npad launch 4\n");
  const ProgramResult first = run_program({ZELQ_GAME_BINARY, "--keys"}, env);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("key left\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("key launch z space return enter x\n"), std::string::npos) << first.out;
  EXPECT_EQ(first.err, "zelq-block: " + (dir.path() / "cfg/zelq-block/settings").string() +
                           ": no key does \"left\" now: a \"key left KEY\" line gives it one\n");
  write_file("cfg/zelq-block/settings", first.out);
  const ProgramResult again = run_program({ZELQ_GAME_BINARY, "--keys"}, env);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, first.out);
  EXPECT_EQ(again.err, first.err);
}

// A bad command line gets one line naming the fault and the usage lines, status 2, and
// nothing on standard output.
TEST(Startup, ABadCommandLineGivesOneLineAndTheUsage) {
  TempWorkDir dir;
  const std::string synopsis = options_synopsis();
  ASSERT_EQ(synopsis.rfind("usage: zelq-block ", 0), 0u) << synopsis;
  EXPECT_EQ(synopsis.find("  --upright"), std::string::npos) << synopsis;
  EXPECT_NE(synopsis.find("[--keys] [--print-paths] [--help] [--version]\n"), std::string::npos) << synopsis;
  struct Case {
    std::vector<std::string> argv;
    const char* line;
  };
  const Case cases[] = {
      {{ZELQ_GAME_BINARY, "--frobnicate"}, "zelq-block: unknown option \"--frobnicate\"\n"},
      {{ZELQ_GAME_BINARY, "--scale", "9"}, "zelq-block: "},
  };
  for (const Case& c : cases) {
    const ProgramResult r = run_program(c.argv, {"SDL_VIDEODRIVER=no-such-driver"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), synopsis) << r.err;
  }
}

}  // namespace
// The view keys ask for a new video mode while the game runs. When that fails the old
// view comes back; when the old one cannot be had either, there is no window left to draw
// into, and the game ends at once with status 1 instead of drawing into nothing.
TEST(StartupFailure, AViewChangeThatFailsGoesBackOrEndsTheGameCleanly) {
  TempWorkDir dir;
  write_file("run.txt", "60 0\n");  // the replay ends a game that goes on
  struct Case {
    const char* modes;  // which mode changes the driver grants, in order
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"yny", 0, "zelq-block: cannot show the view asked for: no video mode on this test's driver\n"},
      {"yn", 1,
       "zelq-block: cannot show the view asked for: no video mode on this test's driver\n"
       "zelq-block: cannot show the previous view either: no video mode on this test's driver\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> env = without_video_mode();
    env.push_back(std::string("ZELQ_MODES=") + c.modes);
    env.push_back("ZELQ_PRESS_KEY=" + std::to_string(SDLK_F10));
    env.push_back("XDG_CONFIG_HOME=" + (dir.path() / "cfg").string());
    const ProgramResult r = run_program({ZELQ_GAME_BINARY, "--replay", "run.txt"}, env);
    EXPECT_EQ(r.status, c.status) << c.modes << "\n" << r.err;
    EXPECT_EQ(r.err, c.says) << c.modes;
  }
}

// A recording that was there before a game that never opened its window is still there,
// byte for byte, with nothing left beside it.
TEST(StartupFailure, AGameThatNeverStartsLeavesAnEarlierRecordingAsItWas) {
  TempWorkDir dir;
  const std::string old = "# an earlier run\n120 0x010\n# end tick 120 score 900\n";
  write_file("run.txt", old);
  const ProgramResult r = run_program({ZELQ_GAME_BINARY, "--record", "run.txt"}, without_video_mode());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(read_file("run.txt"), old);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) entries += e.path().filename() != "data";
  EXPECT_EQ(entries, 1) << "only run.txt";
}

// A recording to replay (or the simulator's script) that is far too large or no file at
// all is refused before it is read, with one line and the usage status.
TEST(StartupFailure, ScriptsTooLargeOrNotRegularFilesAreRefusedWithOneLine) {
  TempWorkDir dir;
  {
    std::FILE* f = std::fopen("huge.txt", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), (off_t{64} << 20) + 1), 0);  // sparse: no disk space
    std::fclose(f);
  }
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  struct Case {
    const char* path;
    const char* why;
  };
  const Case cases[] = {
      {"huge.txt", "larger than 64 MiB"},
      {"pipe", "not a regular file"},  // would wait for a writer forever if opened plainly
      {"/dev/zero", "not a regular file"},
      {".", "not a regular file"},
  };
  for (const Case& c : cases) {
    struct Program {
      std::vector<std::string> argv;
      const char* name;
    };
    const Program programs[] = {
        {{ZELQ_GAME_BINARY, "--replay", c.path}, "zelq-block"},
        {{ZELQ_SIM_BINARY, "--data", ".", "--input", c.path}, "zelq-block-sim"},
    };
    for (const Program& p : programs) {
      // Bounds on time and memory, so a program that waits on the pipe or reads /dev/zero
      // whole fails here instead of holding up the suite. AddressSanitizer reserves terabytes
      // of address space for its shadow at start, so under it only the time is bounded.
      std::vector<std::string> argv = {"/usr/bin/timeout", "30"};
      if (!UNDER_ADDRESS_SANITIZER) argv.insert(argv.end(), {"/usr/bin/prlimit", "--as=400000000", "--"});
      argv.insert(argv.end(), p.argv.begin(), p.argv.end());
      const ProgramResult r = run_program(argv, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
      EXPECT_EQ(r.status, 2) << p.name << " " << c.path << "\n" << r.err;
      EXPECT_EQ(r.err, std::string(p.name) + ": cannot read input script " + c.path + ": " + c.why + "\n");
    }
  }
}

// A recording with no tick to replay (empty, blank or comment lines only, counts of 0) is
// refused with one line and the usage status, as a malformed one is, instead of a replay
// that ends before it shows anything.
TEST(StartupFailure, ARecordingWithNoTicksIsRefusedWithOneLine) {
  TempWorkDir dir;
  const char* const texts[] = {"", "\n\n", "# zelq-block run 2\n# draws 0\n# end tick 0 score 0\n", "0 0\n"};
  for (const char* text : texts) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    write_file("none.rec", text);
    const ProgramResult r = run_program({"/usr/bin/timeout", "30", ZELQ_GAME_BINARY, "--replay", "none.rec"},
                                        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "zelq-block: none.rec: the recording holds no ticks\n");
  }
}

// A file the game would write or edit that is not a regular file is refused before the
// window opens with one line that says so, never with a stray system error.
TEST(StartupFailure, ARecordingOrAnEditedStageThatIsNoRegularFileIsRefusedSayingSo) {
  TempWorkDir dir;
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  std::filesystem::create_directories("folder");
  struct Case {
    const char* option;
    const char* path;
    const char* says;
  };
  const Case cases[] = {
      {"--record", "pipe", "cannot write recording pipe: not a regular file"},
      {"--record", "/dev/null", "cannot write recording /dev/null: not a regular file"},
      {"--record", "folder", "cannot write recording folder: not a regular file"},
      {"--edit", "pipe", "cannot read pipe: not a regular file"},
      {"--edit", "/dev/null", "cannot read /dev/null: not a regular file"},
      {"--edit", "folder", "cannot read folder: not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.path);
    const ProgramResult r = run_program({"/usr/bin/timeout", "30", ZELQ_GAME_BINARY, c.option, c.path},
                                        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, std::string("zelq-block: ") + c.says + "\n");
  }
}
