// How the game and the simulator start, and how they end when they cannot: SDL that does
// not start, a window that does not open, a text-mode driver nobody asked for, no sound.
#include "app/startup.h"
#include "sim_run_support.h"
#include "sound/sound.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

int line_count(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// Preloading the stand-in driver puts it before the sanitizer's runtime in a sanitizer
// build, which the runtime refuses unless told otherwise.
std::vector<std::string> without_video_mode() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {std::string("LD_PRELOAD=") + ZELQ_NO_VIDEO_MODE_LIB,
          std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0",
          "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
}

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

}  // namespace
