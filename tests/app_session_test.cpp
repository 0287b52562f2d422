// The session around the frame loop on the dummy drivers: pause by key and by focus
// loss, resuming, and the view keys changing the window and the remembered settings.
#include "app/session.h"

#include <gtest/gtest.h>

#include "input/input.h"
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

TEST_F(SessionTest, QuitWhilePausedEndsTheLoop) {
  session_handle(&session_, INPUT_REQ_PAUSE);
  push_key(SDLK_ESCAPE, true);
  EXPECT_EQ(session_paused_step(&session_), 0);
}

}  // namespace
