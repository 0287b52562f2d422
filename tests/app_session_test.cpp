// The session around the frame loop on the dummy drivers: pause by key and by focus
// loss, resuming, and the view keys changing the window and the remembered settings.
#include "app/session.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "input/input.h"
#include "sound/sound.h"
#include "test_support.h"

namespace {

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl_.ok());
    input_open();
    display_ = display_create(480, 272, 32);
    ASSERT_NE(display_, nullptr);
    session_.display = display_;
    session_.choice = DesktopChoice{VIEW_LANDSCAPE, 1, 0, 1920, 1080};
    session_.settings_path = (dir_.path() / "cfg" / "zelq-block" / "settings").string();
  }
  void TearDown() override {
    display_destroy(display_);
    input_close();
  }

  TempWorkDir dir_;
  SdlSession sdl_;
  Display* display_ = nullptr;
  Session session_{};
};

TEST_F(SessionTest, PauseKeyTogglesAndFocusLossOnlyPauses) {
  struct Step {
    std::uint32_t requests;
    int paused;
  };
  const Step steps[] = {
      {INPUT_REQ_PAUSE, 1},
      {INPUT_REQ_PAUSE, 0},
      {INPUT_REQ_FOCUS_LOST, 1},
      {INPUT_REQ_FOCUS_LOST, 1},  // regaining focus is no request; losing it again keeps the pause
      {INPUT_REQ_PAUSE | INPUT_REQ_FOCUS_LOST, 1},  // resumed by P, paused again by leaving
      {INPUT_REQ_EXPOSED, 1},
  };
  for (const Step& s : steps) {
    session_handle(&session_, s.requests);
    EXPECT_EQ(session_.paused, s.paused) << s.requests;
  }
}

TEST_F(SessionTest, PausedGameResumesOnPOrAStartButtonButNotOnAnArrow) {
  struct Case {
    SDLKey key;
    int paused_after;
  };
  // Every key that starts a run resumes, as the controls table says.
  const Case cases[] = {{SDLK_UP, 1},     {SDLK_LEFT, 1},  {SDLK_m, 1},        {SDLK_p, 0},
                        {SDLK_PAUSE, 0},  {SDLK_z, 0},     {SDLK_SPACE, 0},    {SDLK_RETURN, 0},
                        {SDLK_KP_ENTER, 0}, {SDLK_x, 0},   {SDLK_c, 0},        {SDLK_v, 0}};
  for (const Case& c : cases) {
    session_handle(&session_, INPUT_REQ_PAUSE);
    ASSERT_EQ(session_.paused, 1);
    push_key(c.key, true);
    ASSERT_EQ(session_paused_step(&session_), 1);
    EXPECT_EQ(session_.paused, c.paused_after) << c.key;
    push_key(c.key, false);
    input_poll();
    session_.paused = 0;
  }
}

TEST_F(SessionTest, PausedGameResumesOnAMouseButtonUnlessTheMouseIsOff) {
  struct Case {
    Uint8 button;
    int mouse;
    int paused_after;
  };
  const Case cases[] = {{SDL_BUTTON_LEFT, 1, 0}, {SDL_BUTTON_RIGHT, 1, 0}, {SDL_BUTTON_MIDDLE, 1, 1},
                        {SDL_BUTTON_LEFT, 0, 1}};
  for (const Case& c : cases) {
    input_set_mouse(c.mouse);
    session_handle(&session_, INPUT_REQ_PAUSE);
    ASSERT_EQ(session_.paused, 1);
    for (const bool down : {true, false}) {
      SDL_Event event{};
      event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      event.button.type = event.type;
      event.button.button = c.button;
      event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      SDL_PushEvent(&event);
      if (down) {
        ASSERT_EQ(session_paused_step(&session_), 1);
        EXPECT_EQ(session_.paused, c.paused_after) << int{c.button} << " mouse " << c.mouse;
      }
    }
    input_poll();
    session_.paused = 0;
  }
  input_set_mouse(1);
}

TEST_F(SessionTest, ViewKeysChangeTheWindowAndAreRemembered) {
  session_handle(&session_, INPUT_REQ_TURN);
  EXPECT_EQ(display_->window->w, 272);
  EXPECT_EQ(display_->window->h, 480);
  session_handle(&session_, INPUT_REQ_SCALE_UP);
  EXPECT_EQ(display_->window->w, 544);
  const std::string saved = read_file(session_.settings_path);
  EXPECT_NE(saved.find("view upright\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("scale 2\n"), std::string::npos) << saved;
  // Upright now: Left is the game's up.
  push_key(SDLK_LEFT, true);
  input_poll();
  EXPECT_EQ(input_held(0), BTN_UP);
}

// The pause holds the music and the effects where they are; resuming, by the pause key or
// by a start button, lets them go on.
TEST_F(SessionTest, SoundStopsWhilePausedAndGoesOnAfterwards) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
  write_file("data/long.wav", wav_bytes(22050 * 5));  // five seconds: still playing in a test
  write_file("data/sounddat.lst", "M001 data/long.wav\nS000 data/long.wav\n");
  sound_open();
  ASSERT_EQ(sound_audio_ok(), 1);
  music_play_loop(1);
  effect_play(0);
  for (SDLKey resume_key : {SDLK_p, SDLK_z}) {
    SCOPED_TRACE(resume_key);
    session_handle(&session_, INPUT_REQ_PAUSE);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    EXPECT_EQ(Mix_Paused(-1), 1);
    push_key(resume_key, true);
    ASSERT_EQ(session_paused_step(&session_), 1);
    EXPECT_EQ(session_.paused, 0);
    EXPECT_EQ(Mix_PausedMusic(), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_Paused(-1), 0);
    push_key(resume_key, false);
    input_poll();
  }
  sound_close();
}

// A view change (a new video mode, the settings flushed twice), a sound key (the settings
// flushed) or a pause is no play time: the loop's pacing starts again afterwards instead
// of catching up with ticks.
TEST_F(SessionTest, AViewChangeOrAResumeOwesNoCatchUpTicks) {
  struct Case {
    const char* name;
    std::uint32_t requests;
  };
  const Case cases[] = {
      {"turn", INPUT_REQ_TURN},
      {"scale up", INPUT_REQ_SCALE_UP},
      {"fullscreen", INPUT_REQ_FULLSCREEN},
      {"pause and resume", INPUT_REQ_PAUSE},
      {"music down", INPUT_REQ_MUSIC_DOWN},
      {"mute", INPUT_REQ_MUTE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameLoop loop = frame_loop_start(SDL_GetTicks() - 100000u);  // the frame began long ago...
    loop.skip_count = 2;                   // ...and ticks are owed
    loop.tick_count = 77;
    session_.loop = &loop;
    const std::uint32_t before = SDL_GetTicks();
    session_handle(&session_, c.requests);
    if (session_.paused != 0) session_handle(&session_, INPUT_REQ_PAUSE);
    EXPECT_GE(loop.frame_start, before);
    EXPECT_LE(loop.frame_start, SDL_GetTicks());
    EXPECT_EQ(loop.skip_count, 0);
    EXPECT_EQ(loop.tick_count, 77);  // the count goes on
  }
  sound_set_levels(SoundLevels{});
  // Nothing asked: the pacing is left alone.
  const std::uint32_t long_ago = SDL_GetTicks() - 100000u;
  FrameLoop loop = frame_loop_start(long_ago);
  loop.skip_count = 2;
  session_.loop = &loop;
  session_handle(&session_, INPUT_REQ_EXPOSED);
  EXPECT_EQ(loop.frame_start, long_ago);
  EXPECT_EQ(loop.skip_count, 2);
  session_.loop = nullptr;
}

// The "demo" line is the player's: one edited while the game runs stays through the
// game's next save (here the mute key's). Only a file without one takes this start's
// --demo, with the first save, once.
TEST_F(SessionTest, ADemoLineEditedWhileTheGameRunsStaysThroughItsSaves) {
  struct Case {
    const char* what;
    const char* at_start;  // none: no file
    int option;
    const char* first_save;  // the demo line after the first save, "" for none
  };
  const Case cases[] = {
      {"the file's own line", "demo yes\n", OPTION_UNSET, "demo yes\n"},
      {"the file's line and --no-demo for this start", "demo yes\n", 0, "demo yes\n"},
      {"the launcher's --demo on a first start", nullptr, 1, "demo yes\n"},
      {"nothing said", nullptr, OPTION_UNSET, ""},
  };
  const char* was = std::getenv("XDG_CONFIG_HOME");
  const std::string old = was != nullptr ? was : "";
  const std::string config = (dir_.path() / "cfg").string();
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(config);
    if (c.at_start != nullptr) {
      std::filesystem::create_directories(std::filesystem::path(session_.settings_path).parent_path());
      write_file(session_.settings_path, c.at_start);
    }
    Options options;
    options.demo = c.option;
    Session session = session_start(options);
    session.display = display_;
    session_handle(&session, INPUT_REQ_MUTE);
    std::string saved = read_file(session_.settings_path);
    const bool has_line = saved.find("demo ") != std::string::npos;
    EXPECT_EQ(has_line, c.first_save[0] != '\0') << saved;
    if (has_line) {
      EXPECT_NE(saved.find(c.first_save), std::string::npos) << saved;
    }
    // The player edits the file while the game runs; the next save keeps the edit.
    const std::size_t at = saved.find("demo ");
    saved = at == std::string::npos ? saved + "demo no\n" : saved.replace(at, saved.find('\n', at) - at + 1, "demo no\n");
    write_file(session_.settings_path, saved);
    session_handle(&session, INPUT_REQ_MUTE);
    const std::string again = read_file(session_.settings_path);
    EXPECT_NE(again.find("demo no\n"), std::string::npos) << again;
    EXPECT_EQ(again.find("demo yes"), std::string::npos) << again;
    EXPECT_NE(again.find("mute no\n"), std::string::npos) << "the mute key's own line is saved: " << again;
  }
  if (was != nullptr) {
    setenv("XDG_CONFIG_HOME", old.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  sound_set_levels(SoundLevels{});
}

// Every line the player edits in the settings file while the game runs, and does not
// change through the game, stays through the game's next save; the line the game's key
// changed is written.
TEST_F(SessionTest, ALineEditedWhileTheGameRunsStaysUnlessTheGameChangedIt) {
  struct Case {
    const char* from;      // the line as the file had it at the start
    const char* to;        // the player's edit while the game runs
    std::uint32_t key;     // what the player then changes through the game
    const char* written;   // the line that key writes
  };
  const Case cases[] = {
      {"view landscape", "view upright", INPUT_REQ_MUTE, "mute yes"},
      {"scale 1", "scale 3", INPUT_REQ_MUTE, "mute yes"},
      {"fullscreen no", "fullscreen yes", INPUT_REQ_MUTE, "mute yes"},
      {"music 100", "music 40", INPUT_REQ_MUTE, "mute yes"},
      {"effects 100", "effects 30", INPUT_REQ_MUTE, "mute yes"},
      {"mute no", "mute yes", INPUT_REQ_MUSIC_DOWN, "music 90"},
      {"music 100", "music 40", INPUT_REQ_TURN, "view upright"},
      {"mute no", "mute yes", INPUT_REQ_SCALE_UP, "scale 2"},
      {"demo yes", "demo no", INPUT_REQ_MUTE, "mute yes"},
      {"key launch z", "key launch x", INPUT_REQ_MUTE, "mute yes"},
      {"pad launch 0", "pad launch 1", INPUT_REQ_MUTE, "mute yes"},
      {"# mine", "# still mine", INPUT_REQ_MUTE, "mute yes"},
      {"colour blue", "colour red", INPUT_REQ_MUTE, "mute yes"},
  };
  const std::string start_text =
      "view landscape\nscale 1\nfullscreen no\nmusic 100\neffects 100\nmute no\ndemo yes\n"
      "key launch z\npad launch 0\n# mine\ncolour blue\n";
  const char* was = std::getenv("XDG_CONFIG_HOME");
  const std::string old = was != nullptr ? was : "";
  const std::string config = (dir_.path() / "cfg").string();
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(std::filesystem::path(session_.settings_path).parent_path());
    write_file(session_.settings_path, start_text);
    Session session = session_start(Options{});
    session.display = display_;
    session.choice.desktop_w = 1920;  // not the test window's size: room for scale 2
    session.choice.desktop_h = 1080;
    std::string edited = start_text;
    const std::string from = std::string(c.from) + "\n";
    ASSERT_NE(edited.find(from), std::string::npos);
    edited.replace(edited.find(from), from.size(), std::string(c.to) + "\n");
    write_file(session_.settings_path, edited);
    session_handle(&session, c.key);
    std::string saved(1, '\n');  // every line then starts after a newline, the first too
    saved += read_file(session_.settings_path);
    EXPECT_NE(saved.find(std::string("\n") + c.to + "\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(std::string("\n") + c.from + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find(std::string(c.written) + "\n"), std::string::npos) << saved;
    if (c.key == INPUT_REQ_TURN) session_handle(&session, INPUT_REQ_TURN);
    if (c.key == INPUT_REQ_SCALE_UP) session_handle(&session, INPUT_REQ_SCALE_DOWN);
  }
  if (was != nullptr) {
    setenv("XDG_CONFIG_HOME", old.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  sound_set_levels(SoundLevels{});
  input_set_view(VIEW_LANDSCAPE);
}

TEST_F(SessionTest, QuitWhilePausedEndsTheLoop) {
  session_handle(&session_, INPUT_REQ_PAUSE);
  push_key(SDLK_ESCAPE, true);
  EXPECT_EQ(session_paused_step(&session_), 0);
}

}  // namespace

namespace {

TEST_F(SessionTest, SoundKeysSetTheMixerShowANoticeAndAreRememberedWithTheOtherLines) {
  std::filesystem::create_directories(std::filesystem::path(session_.settings_path).parent_path());
  write_file(session_.settings_path, "key launch a\nfuture setting 3\nmusic 50\n");
  int loaded = 0;
  session_.settings = session_read_settings(session_.settings_path, &loaded);
  ASSERT_EQ(loaded, 1);
  session_.choice.sound = session_.settings.sound;
  session_handle(&session_, INPUT_REQ_MUTE);
  EXPECT_EQ(sound_levels(), (SoundLevels{50, 100, 1}));
  EXPECT_STREQ(display_->notice.data(), "MUTE");
  EXPECT_EQ(read_file(session_.settings_path),
            "key launch a\nfuture setting 3\nmusic 50\nview landscape\nscale 1\nfullscreen no\neffects 100\nmute yes\n");
  session_handle(&session_, INPUT_REQ_MUTE | INPUT_REQ_PAUSE);
  EXPECT_EQ(session_.paused, 1);
  EXPECT_EQ(sound_levels(), (SoundLevels{50, 100, 0}));
  EXPECT_STREQ(display_->notice.data(), "SOUND ON");
  // While paused the keys still work and the notice counts down in the waits.
  push_key(SDLK_RIGHTBRACKET, true, KMOD_LSHIFT);
  ASSERT_EQ(session_paused_step(&session_), 1);
  EXPECT_EQ(sound_levels(), (SoundLevels{50, 100, 0}));  // at the top already
  EXPECT_STREQ(display_->notice.data(), "EFFECTS 100");
  push_key(SDLK_RIGHTBRACKET, false, KMOD_LSHIFT);
  push_key(SDLK_LEFTBRACKET, true);
  ASSERT_EQ(session_paused_step(&session_), 1);
  EXPECT_EQ(sound_levels(), (SoundLevels{40, 100, 0}));
  EXPECT_NE(read_file(session_.settings_path).find("music 40\n"), std::string::npos);
  sound_set_levels(SoundLevels{});
}

}  // namespace

namespace {

// The demo: --demo and --no-demo win for one start; the file's line stays as written;
// a file without one keeps this start's choice with the next save (the launcher's first
// start), and with neither there is no demo and nothing to save.
TEST(SessionDemo, OptionBeatsTheFileAndOnlyAFileWithoutALineTakesTheOption) {
  struct Case {
    const char* file;  // none: no settings file
    int option;
    int demo;   // in force
    int saved;  // settings.demo, what a save writes
  };
  const int U = OPTION_UNSET;
  const Case cases[] = {
      {nullptr, U, 0, -1}, {nullptr, 1, 1, 1},     {nullptr, 0, 0, 0},        {"demo yes\n", U, 1, 1},
      {"demo yes\n", 0, 0, 1}, {"demo no\n", 1, 1, 0}, {"scale 2\n", 1, 1, 1}, {"scale 2\n", U, 0, -1},
  };
  SdlSession sdl;
  ASSERT_TRUE(sdl.ok());
  const char* was = std::getenv("XDG_CONFIG_HOME");
  const std::string old = was != nullptr ? was : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file != nullptr ? c.file : "(no file)") + " option " + std::to_string(c.option));
    TempWorkDir dir;
    const std::string config = (dir.path() / "cfg").string();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (c.file != nullptr) {
      std::filesystem::create_directories(dir.path() / "cfg" / "zelq-block");
      write_file((dir.path() / "cfg" / "zelq-block" / "settings").string(), c.file);
    }
    Options options;
    options.demo = c.option;
    const Session session = session_start(options);
    EXPECT_EQ(session.demo, c.demo);
    EXPECT_EQ(session.settings.demo, c.saved);
  }
  if (was != nullptr) {
    setenv("XDG_CONFIG_HOME", old.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
