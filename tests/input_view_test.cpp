// The input module per view: arrows and sticks turned with the picture, and the keys of
// the desktop view reported as requests that never reach the game's buttons.
#include "input/input.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

// The joystick is fixed at 0, so what it steers shows on pad 0.
void push_axis(int axis, int value) {
  SDL_Event e{};
  e.type = SDL_JOYAXISMOTION;
  e.jaxis.which = 0;
  e.jaxis.axis = static_cast<Uint8>(axis);
  e.jaxis.value = static_cast<Sint16>(value);
  ASSERT_EQ(SDL_PushEvent(&e), 0);
}

void push_motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<Uint16>(x);
  e.motion.y = static_cast<Uint16>(y);
  ASSERT_EQ(SDL_PushEvent(&e), 0);
}

// state says which kind of focus the event is about, and gain whether it was won (1) or lost (0).
void push_active(Uint8 gain, Uint8 state) {
  SDL_Event e{};
  e.type = SDL_ACTIVEEVENT;
  e.active.gain = gain;
  e.active.state = state;
  ASSERT_EQ(SDL_PushEvent(&e), 0);
}

class InputViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl_.ok());
    input_open();
    input_poll();
    // Requests pile up across polls until they are taken, so any that the first poll gathered are
    // discarded here.
    input_take_requests();
  }
  void TearDown() override { input_close(); }
  SdlSession sdl_;
};

TEST_F(InputViewTest, UprightArrowsAndStickMeanWhatThePlayerSees) {
  struct Case {
    ViewTurn turn;
    SDLKey key;
    int axis, value;
    std::uint32_t bit;
  };
  // Upright, the directions are turned a quarter: Left gives BTN_UP, Up gives BTN_RIGHT, Right
  // gives BTN_DOWN and Down gives BTN_LEFT. Landscape passes them through unchanged.
  const Case cases[] = {
      {VIEW_UPRIGHT, SDLK_LEFT, 0, -32768, BTN_UP},     {VIEW_UPRIGHT, SDLK_RIGHT, 0, 32767, BTN_DOWN},
      {VIEW_UPRIGHT, SDLK_UP, 1, -32768, BTN_RIGHT},    {VIEW_UPRIGHT, SDLK_DOWN, 1, 32767, BTN_LEFT},
      {VIEW_LANDSCAPE, SDLK_LEFT, 0, -32768, BTN_LEFT}, {VIEW_LANDSCAPE, SDLK_UP, 1, -32768, BTN_UP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "turn " << c.turn << ", key " << c.key);
    input_set_view(c.turn);
    push_key(c.key, true);
    input_poll();
    EXPECT_EQ(input_held(0), c.bit);
    EXPECT_EQ(input_pressed(0), c.bit);
    // The key is let go before the stick is pushed, so that each of them has to produce the bit on
    // its own.
    push_key(c.key, false);
    input_poll();
    EXPECT_EQ(input_held(0), 0u);
    push_axis(c.axis, c.value);
    input_poll();
    EXPECT_EQ(input_held(0), c.bit);
    push_axis(c.axis, 0);
    input_poll();
    EXPECT_EQ(input_held(0), 0u);
  }
}

// The stick takes the paddle over from the mouse when it steers the paddle as the
// player sees it: the vertical axis in landscape, the horizontal one upright.
TEST_F(InputViewTest, StickSteeringThePaddleTakesOverFromThePointerInEachView) {
  struct Case {
    ViewTurn turn;
    int axis, value;
    std::uint32_t bit;
    int pointer_steers;  // after the push
  };
  // What counts is the bit the stick ends up as, not the axis number: rows giving BTN_UP or
  // BTN_DOWN take over, rows giving BTN_LEFT or BTN_RIGHT leave the pointer steering. Axis 0 at
  // -32768 is therefore 1 in landscape and 0 upright.
  const Case cases[] = {
      {VIEW_LANDSCAPE, 1, -32768, BTN_UP, 0},    {VIEW_LANDSCAPE, 1, 32767, BTN_DOWN, 0},
      {VIEW_LANDSCAPE, 0, -32768, BTN_LEFT, 1},  {VIEW_UPRIGHT, 0, -32768, BTN_UP, 0},
      {VIEW_UPRIGHT, 0, 32767, BTN_DOWN, 0},     {VIEW_UPRIGHT, 1, -32768, BTN_RIGHT, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "turn " << c.turn << ", axis " << c.axis << " at " << c.value);
    input_set_view(c.turn);
    push_motion(10, 10);  // places the pointer in the new window
    input_poll();
    // One pixel of movement is enough to make the placed pointer steer, which the rest of the row
    // relies on.
    push_motion(10, 11);
    input_poll();
    ASSERT_EQ(input_pointer().active, 1);
    push_axis(c.axis, c.value);
    input_poll();
    EXPECT_EQ(input_held(0), c.bit);
    EXPECT_EQ(input_pointer().active, c.pointer_steers);
    push_axis(c.axis, 0);
    input_poll();
  }
}

TEST_F(InputViewTest, TurningReleasesHeldDirectionsButNotButtons) {
  push_key(SDLK_LEFT, true);
  push_key(SDLK_z, true);
  // The stick is never centred in this test. It sends no further event after the turn, so the last
  // check expects no direction from it.
  push_axis(1, -32768);
  input_poll();
  ASSERT_EQ(input_held(0), BTN_LEFT | BTN_UP | BTN_1);
  input_set_view(VIEW_UPRIGHT);
  // Checked without a poll in between: input_set_view itself drops the directions.
  EXPECT_EQ(input_held(0), BTN_1);
  push_key(SDLK_LEFT, false);  // the release of a key pressed before the turn
  input_poll();
  EXPECT_EQ(input_held(0), BTN_1);
}

TEST_F(InputViewTest, ViewKeysAreRequestsAndNeverButtons) {
  struct Case {
    SDLKey key;
    // Matters for Return, which asks for fullscreen with Alt held and for nothing on its own.
    SDLMod mod;
    std::uint32_t request;
  };
  const Case cases[] = {
      {SDLK_p, KMOD_NONE, INPUT_REQ_PAUSE},          {SDLK_PAUSE, KMOD_NONE, INPUT_REQ_PAUSE},
      {SDLK_F11, KMOD_NONE, INPUT_REQ_FULLSCREEN},   {SDLK_RETURN, KMOD_LALT, INPUT_REQ_FULLSCREEN},
      {SDLK_F10, KMOD_NONE, INPUT_REQ_TURN},         {SDLK_EQUALS, KMOD_NONE, INPUT_REQ_SCALE_UP},
      {SDLK_KP_PLUS, KMOD_NONE, INPUT_REQ_SCALE_UP}, {SDLK_MINUS, KMOD_NONE, INPUT_REQ_SCALE_DOWN},
      {SDLK_KP_MINUS, KMOD_NONE, INPUT_REQ_SCALE_DOWN},
      {SDLK_RETURN, KMOD_NONE, 0},  // Return alone is not a view key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << c.key);
    push_key(c.key, true, c.mod);
    input_poll();
    push_key(c.key, false, c.mod);
    input_poll();
    // Asked once the key is up again, since Return alone does press BTN_1 while it is down.
    EXPECT_EQ(input_held(0), 0u);
    EXPECT_EQ(input_quit_requested(), 0);
    EXPECT_EQ(input_take_requests(), c.request);  // once per key down, across polls
    EXPECT_EQ(input_take_requests(), 0u);
  }
}

TEST_F(InputViewTest, LosingFocusOrBeingMinimisedAsksForAPauseAndUncoveringForARepaint) {
  push_active(0, SDL_APPMOUSEFOCUS);  // the pointer leaving is not a focus loss
  // Gaining focus asks for nothing; the loss below does.
  push_active(1, SDL_APPINPUTFOCUS);
  input_poll();
  EXPECT_EQ(input_take_requests(), 0u);
  push_active(0, SDL_APPINPUTFOCUS);
  input_poll();
  EXPECT_EQ(input_take_requests(), INPUT_REQ_FOCUS_LOST);
  // Being minimised gives the same request as losing focus. The expose event lands in the same
  // poll, so both bits are expected together.
  push_active(0, SDL_APPACTIVE);
  SDL_Event expose{};
  expose.type = SDL_VIDEOEXPOSE;
  ASSERT_EQ(SDL_PushEvent(&expose), 0);
  input_poll();
  EXPECT_EQ(input_take_requests(), INPUT_REQ_FOCUS_LOST | INPUT_REQ_EXPOSED);
}

// Applies one keymap line, passed as a begin and end pointer, and returns whether it was accepted.
// The error text is dropped, so a failing caller sees just false.
bool bind(Keymap* map, const std::string& line, int number) {
  std::string error;
  return keymap_apply_line(map, line.data(), line.data() + line.size(), number, &error);
}

// The input module reads pushed key and button events through the table in force.
TEST_F(InputViewTest, BoundKeysAndButtonsInBothViews) {
  // Starts from the defaults, so actions without a line here keep their keys, as the arrow Right
  // does. A line replaces the old binding instead of adding to it: after "key left a" the Left
  // arrow gives nothing, and after "pad fast 0" button 2 no longer gives BTN_3. Directions are
  // named as the player sees them, so A gives BTN_LEFT in landscape and BTN_UP upright. Button 9
  // can carry a request although it has no game button.
  Keymap map = keymap_default();
  ASSERT_TRUE(bind(&map, "key left a", 1));
  ASSERT_TRUE(bind(&map, "key up w", 2));
  ASSERT_TRUE(bind(&map, "key pause tab", 3));
  ASSERT_TRUE(bind(&map, "key mute f1", 4));
  ASSERT_TRUE(bind(&map, "pad fast 0", 5));
  ASSERT_TRUE(bind(&map, "pad mute 9", 6));
  input_set_keymap(map);
  struct Case {
    ViewTurn turn;
    SDLKey sym;          // SDLK_UNKNOWN: the joystick button instead
    // Read just in the rows whose sym is SDLK_UNKNOWN.
    int button;
    std::uint32_t held;  // pad 0 while it is down
    std::uint32_t requests;
    int quit;
  };
  const Case cases[] = {
      {VIEW_LANDSCAPE, SDLK_a, 0, BTN_LEFT, 0, 0},
      {VIEW_UPRIGHT, SDLK_a, 0, BTN_UP, 0, 0},
      {VIEW_LANDSCAPE, SDLK_w, 0, BTN_UP, 0, 0},
      {VIEW_UPRIGHT, SDLK_w, 0, BTN_RIGHT, 0, 0},
      {VIEW_UPRIGHT, SDLK_LEFT, 0, 0, 0, 0},  // rebound away
      {VIEW_LANDSCAPE, SDLK_RIGHT, 0, BTN_RIGHT, 0, 0},
      {VIEW_UPRIGHT, SDLK_RIGHT, 0, BTN_DOWN, 0, 0},
      {VIEW_LANDSCAPE, SDLK_TAB, 0, 0, INPUT_REQ_PAUSE, 0},
      {VIEW_LANDSCAPE, SDLK_p, 0, 0, 0, 0},
      {VIEW_UPRIGHT, SDLK_F1, 0, 0, INPUT_REQ_MUTE, 0},
      {VIEW_UPRIGHT, SDLK_m, 0, 0, 0, 0},
      {VIEW_UPRIGHT, SDLK_ESCAPE, 0, 0, 0, 1},
      {VIEW_LANDSCAPE, SDLK_UNKNOWN, 0, BTN_3, 0, 0},
      {VIEW_UPRIGHT, SDLK_UNKNOWN, 2, 0, 0, 0},  // fast's buttons are 0 alone now
      {VIEW_UPRIGHT, SDLK_UNKNOWN, 1, BTN_2, 0, 0},
      {VIEW_LANDSCAPE, SDLK_UNKNOWN, 9, 0, INPUT_REQ_MUTE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "turn " << c.turn << " key " << c.sym << " button " << c.button);
    input_set_view(c.turn);
    if (c.sym != SDLK_UNKNOWN) {
      push_key(c.sym, true);
    } else {
      push_joy_button(0, c.button, true);
    }
    input_poll();
    EXPECT_EQ(input_held(0), c.held);
    // Taking the requests also empties them for the next row. The quit flag has to be read here
    // too, before the poll for the release clears it.
    EXPECT_EQ(input_take_requests(), c.requests);
    EXPECT_EQ(input_quit_requested(), c.quit);
    if (c.sym != SDLK_UNKNOWN) {
      push_key(c.sym, false);
    } else {
      push_joy_button(0, c.button, false);
    }
    input_poll();
    EXPECT_EQ(input_held(0), 0u);
  }
}

}  // namespace
