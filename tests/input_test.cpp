/*
 * Drives the input module through SDL's own event queue and checks what its queries report after
 * each input_poll. Tables of Ev values become SDL events in push, and run plays a Case step by
 * step: queue a step's events, poll once, compare both pads and the quit flag. Tests that must
 * call something between polls, such as input_steer or input_hold_pad0, push and poll for
 * themselves. The queue and the module's state outlast a single case, so SetUp and run open the
 * module and then poll once before anything is checked. Expectations within a case build on the
 * steps before it.
 */
#include "input/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace {

// One queued SDL event, described compactly for the tables below.
struct Ev {
  enum Kind { KEY_DOWN, KEY_UP, AXIS, JOY_DOWN, JOY_UP, HAT, MOUSE_DOWN, MOUSE_UP, MOTION,
              LEAVE, ENTER, QUIT } kind;
  int device = 0;  // joystick device index
  int code = 0;    // key symbol, axis or button number; pointer x
  int value = 0;   // axis value; for joystick buttons the event's state field; pointer y
};

Ev key_down(int sym) { return {Ev::KEY_DOWN, 0, sym, 0}; }
Ev key_up(int sym) { return {Ev::KEY_UP, 0, sym, 0}; }
Ev axis(int device, int number, int value) { return {Ev::AXIS, device, number, value}; }
// The state travels in value instead of being derived from the kind in push, so a table can also
// write an Ev by hand whose type and state disagree, as {Ev::JOY_DOWN, 0, 1, SDL_RELEASED} does.
Ev joy_down(int device, int button) { return {Ev::JOY_DOWN, device, button, SDL_PRESSED}; }
Ev joy_up(int device, int button) { return {Ev::JOY_UP, device, button, SDL_RELEASED}; }
Ev mouse_down(int button) { return {Ev::MOUSE_DOWN, 0, button, 0}; }
Ev mouse_up(int button) { return {Ev::MOUSE_UP, 0, button, 0}; }
Ev motion(int x, int y) { return {Ev::MOTION, 0, x, y}; }
Ev leave() { return {Ev::LEAVE}; }
Ev enter() { return {Ev::ENTER}; }

// Queues one event without polling. SDL copies the event, so the local may go out of scope. The
// assertion at the end returns from push alone; the calling test records the failure and carries
// on.
void push(const Ev& ev) {
  SDL_Event e{};
  switch (ev.kind) {
    case Ev::KEY_DOWN:
    case Ev::KEY_UP:
      e.type = ev.kind == Ev::KEY_DOWN ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.state = ev.kind == Ev::KEY_DOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = static_cast<SDLKey>(ev.code);
      e.key.keysym.mod = KMOD_LSHIFT;  // modifiers must not matter
      // The same character is sent whatever the key, so a module that went by the character
      // instead of keysym.sym would miss the tables' expectations.
      e.key.keysym.unicode = 'A';
      break;
    case Ev::AXIS:
      e.type = SDL_JOYAXISMOTION;
      e.jaxis.which = static_cast<Uint8>(ev.device);
      e.jaxis.axis = static_cast<Uint8>(ev.code);
      // Sint16 spans exactly -32768 to 32767, the two extremes the tables use; a larger number
      // would not arrive as written.
      e.jaxis.value = static_cast<Sint16>(ev.value);
      break;
    case Ev::JOY_DOWN:
    case Ev::JOY_UP:
      e.type = ev.kind == Ev::JOY_DOWN ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
      e.jbutton.which = static_cast<Uint8>(ev.device);
      e.jbutton.button = static_cast<Uint8>(ev.code);
      e.jbutton.state = static_cast<Uint8>(ev.value);
      break;
    case Ev::HAT:
      e.type = SDL_JOYHATMOTION;
      e.jhat.which = static_cast<Uint8>(ev.device);
      // Ev's value is not used for a hat: it is sent pushed up, a direction that would show as a
      // button bit if hats were read.
      e.jhat.value = SDL_HAT_UP;
      break;
    case Ev::MOUSE_DOWN:
    case Ev::MOUSE_UP:
      e.type = ev.kind == Ev::MOUSE_DOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.button = static_cast<Uint8>(ev.code);
      e.button.state = ev.kind == Ev::MOUSE_DOWN ? SDL_PRESSED : SDL_RELEASED;
      break;
    case Ev::MOTION:
      // Just the absolute position is filled in; the relative movement stays 0 from the
      // initialiser, so movement has to be recognised by comparing positions.
      e.type = SDL_MOUSEMOTION;
      e.motion.x = static_cast<Uint16>(ev.code);
      e.motion.y = static_cast<Uint16>(ev.value);
      break;
    case Ev::LEAVE:
    case Ev::ENTER:
      e.type = SDL_ACTIVEEVENT;
      e.active.gain = ev.kind == Ev::ENTER ? 1 : 0;
      // Mouse focus alone is named, so entering and leaving say nothing about keyboard focus or a
      // minimised window.
      e.active.state = SDL_APPMOUSEFOCUS;
      break;
    case Ev::QUIT:
      e.type = SDL_QUIT;
      break;
  }
  ASSERT_EQ(SDL_PushEvent(&e), 0);
}

// The events queued before one input_poll, and what the queries must say after it.
struct Step {
  // Rows are brace lists in member order: events, held0, pressed0, held1, pressed1, quit. Whatever
  // a row leaves out is expected to be 0, so {{}} means no events and everything released, and a
  // quit needs the four masks written before it.
  std::vector<Ev> events;
  std::uint32_t held0 = 0, pressed0 = 0;
  std::uint32_t held1 = 0, pressed1 = 0;
  int quit = 0;
};

// The steps run in order on one open module, so a key put down in the first step is still down in
// the second unless an event releases it.
struct Case {
  const char* name;
  std::vector<Step> steps;
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failure here returns before input_open, and gtest then skips the test body.
    ASSERT_TRUE(sdl_.ok());
    input_open();
    input_poll();  // start every case from an empty queue
  }
  void TearDown() override { input_close(); }

  // Each case starts from released buttons, a centred stick and an empty queue.
  void run(const Case& c) {
    // SetUp or the case before left the module open, so it is closed first. Some cases end with
    // something still down: "repeated key-down changes nothing" leaves BTN_4 held, and without the
    // reopening the next case would start with it.
    input_close();
    input_open();
    input_poll();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      // The whole step is queued before the single poll, which is what makes its events fall
      // within one tick.
      for (const Ev& ev : s.events) push(ev);
      input_poll();
      // Polls are counted from 1 in the message. The trace lasts to the end of this iteration and
      // so labels the five checks below it.
      SCOPED_TRACE(::testing::Message() << c.name << ", poll " << i + 1);
      EXPECT_EQ(input_held(0), s.held0);
      EXPECT_EQ(input_pressed(0), s.pressed0);
      EXPECT_EQ(input_held(1), s.held1);
      EXPECT_EQ(input_pressed(1), s.pressed1);
      EXPECT_EQ(input_quit_requested() != 0, s.quit != 0);
    }
  }

  // As a member it is built before SetUp and destroyed after TearDown, so SDL is still up when
  // input_close runs.
  SdlSession sdl_;
};

TEST_F(InputTest, EveryKeyAndJoystickButtonSetsItsBit) {
  // pad is the pad the bit must appear on; the other pad is checked to stay at 0.
  struct Source { Ev down, up; int pad; std::uint32_t bit; };
  const Source sources[] = {
      {key_down(SDLK_UP), key_up(SDLK_UP), 0, BTN_UP},
      {key_down(SDLK_DOWN), key_up(SDLK_DOWN), 0, BTN_DOWN},
      {key_down(SDLK_LEFT), key_up(SDLK_LEFT), 0, BTN_LEFT},
      {key_down(SDLK_RIGHT), key_up(SDLK_RIGHT), 0, BTN_RIGHT},
      {key_down(SDLK_z), key_up(SDLK_z), 0, BTN_1},
      {key_down(SDLK_SPACE), key_up(SDLK_SPACE), 0, BTN_1},
      {key_down(SDLK_x), key_up(SDLK_x), 0, BTN_2},
      {key_down(SDLK_c), key_up(SDLK_c), 0, BTN_3},
      {key_down(SDLK_v), key_up(SDLK_v), 0, BTN_4},
      {key_down(SDLK_RETURN), key_up(SDLK_RETURN), 0, BTN_1},
      {key_down(SDLK_KP_ENTER), key_up(SDLK_KP_ENTER), 0, BTN_1},
      {mouse_down(SDL_BUTTON_LEFT), mouse_up(SDL_BUTTON_LEFT), 0, BTN_1},
      {mouse_down(SDL_BUTTON_RIGHT), mouse_up(SDL_BUTTON_RIGHT), 0, BTN_3},
      {joy_down(0, 0), joy_up(0, 0), 0, BTN_1},
      {joy_down(0, 3), joy_up(0, 3), 0, BTN_4},
      {joy_down(0, 7), joy_up(0, 7), 0, BTN_8},
      {joy_down(1, 0), joy_up(1, 0), 1, BTN_1},
      {joy_down(1, 4), joy_up(1, 4), 1, BTN_5},
      {axis(0, 1, -32768), axis(0, 1, 0), 0, BTN_UP},
      {axis(0, 1, 32767), axis(0, 1, 0), 0, BTN_DOWN},
      {axis(0, 0, -32768), axis(0, 0, 0), 0, BTN_LEFT},
      {axis(1, 0, 32767), axis(1, 0, 0), 1, BTN_RIGHT},
  };
  for (const Source& s : sources) {
    const std::uint32_t on0 = s.pad == 0 ? s.bit : 0;
    const std::uint32_t on1 = s.pad == 1 ? s.bit : 0;
    // Three polls for each source: down, nothing, up. For joystick 1's button 4, on0 is 0 and on1
    // is BTN_5, so pad 1 expects held and pressed, then held alone, then neither. Each source gets
    // its own run, so the several that share BTN_1 cannot cover for one another.
    run({"source", {{{s.down}, on0, on0, on1, on1}, {{}, on0, 0, on1, 0}, {{s.up}}}});
  }
}

TEST_F(InputTest, KeyHeldForTenTicksIsPressedOnTheFirstOnly) {
  // The key goes down once and no release follows. Polls 2 to 10 find an empty queue, so held has
  // to come from what the module remembers.
  push(key_down(SDLK_x));
  for (int tick = 1; tick <= 10; ++tick) {
    input_poll();
    EXPECT_EQ(input_held(0), BTN_2) << tick;
    // Asked twice: a query has no side effects.
    EXPECT_EQ(input_pressed(0), tick == 1 ? BTN_2 : 0u) << tick;
    EXPECT_EQ(input_pressed(0), tick == 1 ? BTN_2 : 0u) << tick << ", asked again";
    EXPECT_EQ(input_held(0), BTN_2) << tick << ", asked again";
  }
}

// Pressed follows from comparing a device's bits between polls, not from counting key-downs: C
// released and pressed again inside one poll ends as it began, so pressed is 0. The keyboard keeps
// one bit per button, not per key, which is why releasing Space drops BTN_1 with Z still down. An
// axis has no memory of where it was within a poll: 30000 followed by 0 counts as centred, unlike
// the key taps in the next test.
TEST_F(InputTest, ChangesWithinOnePollAndSharedBits) {
  const Case cases[] = {
      {"release and press again: held, not pressed",
       {{{key_down(SDLK_c)}, BTN_3, BTN_3}, {{key_up(SDLK_c), key_down(SDLK_c)}, BTN_3, 0}}},
      {"repeated key-down changes nothing",
       {{{key_down(SDLK_v)}, BTN_4, BTN_4}, {{key_down(SDLK_v)}, BTN_4, 0}}},
      {"Space release clears BTN_1 though Z is down",
       {{{key_down(SDLK_z), key_down(SDLK_SPACE)}, BTN_1, BTN_1}, {{key_up(SDLK_SPACE)}}}},
      {"key and stick keep separate UP bits",
       {{{key_down(SDLK_UP)}, BTN_UP, BTN_UP},
        {{axis(0, 1, -30000)}, BTN_UP, BTN_UP},  // new in the stick mask: pressed again
        {{key_up(SDLK_UP)}, BTN_UP, 0},
        {{axis(0, 1, 0)}}}},
      {"last event of each axis decides",
       {{{axis(0, 0, 30000), axis(0, 0, -30000), axis(0, 1, 30000)},
         BTN_LEFT | BTN_DOWN, BTN_LEFT | BTN_DOWN},
        {{axis(0, 1, 30000)}, BTN_LEFT | BTN_DOWN, 0}}},
      {"stick flicked out and back within one poll leaves no trace",
       {{{axis(0, 1, 30000), axis(0, 1, 0)}}}},
      {"keyboard never feeds pad 1, joystick 1 never feeds pad 0",
       {{{key_down(SDLK_x), joy_down(1, 1)}, BTN_2, BTN_2, BTN_2, BTN_2},
        {{key_up(SDLK_x)}, 0, 0, BTN_2, 0},
        {{joy_up(1, 1)}}}},
  };
  for (const Case& c : cases) run(c);
}

// A key or button pressed and released between two polls (quicker than a tick) is
// pressed and held for one tick, then let go.
TEST_F(InputTest, QuickTapCountsForOneTick) {
  // A release that follows its press in the same poll takes effect one poll late. With the right
  // button held, a left click gives BTN_1 | BTN_3 held and BTN_1 pressed, and the next poll,
  // without any event, is back to BTN_3. After a tap the key counts as up, so C going down again
  // on the following poll is pressed a second time, whereas a held C released and pressed again is
  // not.
  const Case cases[] = {
      {"key tap", {{{key_down(SDLK_z), key_up(SDLK_z)}, BTN_1, BTN_1}, {{}}, {{}}}},
      {"left click", {{{mouse_down(SDL_BUTTON_LEFT), mouse_up(SDL_BUTTON_LEFT)}, BTN_1, BTN_1}, {{}}, {{}}}},
      {"right click", {{{mouse_down(SDL_BUTTON_RIGHT), mouse_up(SDL_BUTTON_RIGHT)}, BTN_3, BTN_3}, {{}}}},
      {"left click while the right button is held",
       {{{mouse_down(SDL_BUTTON_RIGHT)}, BTN_3, BTN_3},
        {{mouse_down(SDL_BUTTON_LEFT), mouse_up(SDL_BUTTON_LEFT)}, BTN_1 | BTN_3, BTN_1},
        {{}, BTN_3, 0},
        {{mouse_up(SDL_BUTTON_RIGHT)}}}},
      {"joystick button tap on each pad",
       {{{joy_down(0, 2), joy_up(0, 2), joy_down(1, 5), joy_up(1, 5)}, BTN_3, BTN_3, BTN_6, BTN_6}, {{}}}},
      {"tap while another key is held",
       {{{key_down(SDLK_UP)}, BTN_UP, BTN_UP},
        {{key_down(SDLK_x), key_up(SDLK_x)}, BTN_UP | BTN_2, BTN_2},
        {{}, BTN_UP, 0},
        {{key_up(SDLK_UP)}}}},
      {"tap, then pressed again on the next poll: a new press",
       {{{key_down(SDLK_c), key_up(SDLK_c)}, BTN_3, BTN_3}, {{key_down(SDLK_c)}, BTN_3, BTN_3}, {{}, BTN_3, 0}}},
      {"down, up, down within one poll: held on",
       {{{key_down(SDLK_v), key_up(SDLK_v), key_down(SDLK_v)}, BTN_4, BTN_4}, {{}, BTN_4, 0}, {{key_up(SDLK_v)}}}},
      {"two taps within one poll are one",
       {{{key_down(SDLK_z), key_up(SDLK_z), key_down(SDLK_SPACE), key_up(SDLK_SPACE)}, BTN_1, BTN_1}, {{}}}},
      {"a held key let go is no tap", {{{key_down(SDLK_x)}, BTN_2, BTN_2}, {{key_up(SDLK_x)}}}},
  };
  for (const Case& c : cases) run(c);
}

// The threshold itself still counts as centred: 20000 gives nothing and 20001 gives a direction,
// the same on the negative side. Axes 0 and 1, buttons 0 to 7 and joysticks 0 and 1 are the ones
// that feed the pads here. In the last case a down event marked released must not press, and an up
// event marked pressed must not release, so BTN_2 stays held until the proper joy_up.
TEST_F(InputTest, ThresholdsAndIgnoredEvents) {
  const Case cases[] = {
      {"exactly -20000 is centred", {{{axis(0, 0, -20000), axis(0, 1, -20000)}}}},
      {"exactly 20000 is centred", {{{axis(0, 0, 20000), axis(0, 1, 20000)}}}},
      {"-20001 is pushed",
       {{{axis(0, 0, -20001), axis(0, 1, -20001)}, BTN_LEFT | BTN_UP, BTN_LEFT | BTN_UP},
        {{axis(0, 0, 0), axis(0, 1, 0)}}}},
      {"20001 is pushed",
       {{{axis(0, 0, 20001), axis(0, 1, 20001)}, BTN_RIGHT | BTN_DOWN, BTN_RIGHT | BTN_DOWN},
        {{axis(0, 0, 0), axis(0, 1, 0)}}}},
      {"axis 2, hat, middle button, wheel, motion, other keys change nothing",
       {{{axis(0, 2, 32767), axis(0, 3, -32768), {Ev::HAT}, mouse_down(SDL_BUTTON_MIDDLE),
          mouse_down(SDL_BUTTON_WHEELUP), motion(10, 10), key_down(SDLK_a),
          key_down(SDLK_KP5)}}}},
      {"button 8 and above change nothing", {{{joy_down(0, 8), joy_down(1, 11)}}}},
      {"a third joystick changes nothing", {{{joy_down(2, 0), axis(2, 0, 32767)}}}},
      {"button events with the wrong state change nothing",
       {{{{Ev::JOY_DOWN, 0, 1, SDL_RELEASED}}},
        {{joy_down(0, 1)}, BTN_2, BTN_2},
        {{{Ev::JOY_UP, 0, 1, SDL_PRESSED}}, BTN_2, 0},
        {{joy_up(0, 1)}}}},
  };
  for (const Case& c : cases) run(c);
}

TEST_F(InputTest, QuitLastsUntilTheNextPoll) {
  // Quit is the sixth value of a row. The steps after it expect 0 again, so the flag belongs to
  // one poll. In the last case the keys on both sides of the quit event still register, so the
  // poll must not stop at it.
  const Case cases[] = {
      {"Escape", {{{key_down(SDLK_ESCAPE)}, 0, 0, 0, 0, 1}, {{key_up(SDLK_ESCAPE)}}}},
      {"Q", {{{key_down(SDLK_q)}, 0, 0, 0, 0, 1}, {{key_up(SDLK_q)}}, {{}}}},
      {"window close", {{{{Ev::QUIT}}, 0, 0, 0, 0, 1}, {{}}}},
      {"quit among other keys",
       {{{key_down(SDLK_z), {Ev::QUIT}, key_down(SDLK_x)}, BTN_1 | BTN_2, BTN_1 | BTN_2, 0, 0, 1},
        {{key_up(SDLK_z), key_up(SDLK_x)}}}},
  };
  for (const Case& c : cases) run(c);
  // run asks for the quit flag once per poll, so asking twice needs a poll made by hand.
  push({Ev::QUIT});
  input_poll();
  EXPECT_NE(input_quit_requested(), 0);
  EXPECT_NE(input_quit_requested(), 0) << "asking again does not clear it";
}

// Keys, each joystick and the mouse share BTN_1 and BTN_3 on pad 0, but each keeps its
// own bits: letting go on one device never lets go of what another still holds, and a
// bit one device newly holds is a press even while another holds it.
TEST_F(InputTest, EachDeviceKeepsItsOwnBits) {
  // In the first case Z already holds BTN_1, yet the click makes it pressed again, because the bit
  // is new to the mouse. One poll later the click is over, Z alone keeps BTN_1 held and pressed is
  // 0. Z and Space behave differently in the earlier test since both belong to the keyboard.
  const Case cases[] = {
      {"a left click while Z is held leaves BTN_1 held",
       {{{key_down(SDLK_z)}, BTN_1, BTN_1},
        {{mouse_down(SDL_BUTTON_LEFT), mouse_up(SDL_BUTTON_LEFT)}, BTN_1, BTN_1},
        {{}, BTN_1, 0},
        {{key_up(SDLK_z)}}}},
      {"left release leaves the BTN_1 that Return holds",
       {{{key_down(SDLK_RETURN), mouse_down(SDL_BUTTON_LEFT)}, BTN_1, BTN_1},
        {{mouse_up(SDL_BUTTON_LEFT)}, BTN_1, 0},
        {{key_up(SDLK_RETURN)}}}},
      {"Z let go leaves the BTN_1 the left button holds",
       {{{mouse_down(SDL_BUTTON_LEFT)}, BTN_1, BTN_1},
        {{key_down(SDLK_z)}, BTN_1, BTN_1},
        {{key_up(SDLK_z)}, BTN_1, 0},
        {{mouse_up(SDL_BUTTON_LEFT)}}}},
      {"right release leaves the BTN_3 that C holds",
       {{{key_down(SDLK_c), mouse_down(SDL_BUTTON_RIGHT)}, BTN_3, BTN_3},
        {{mouse_up(SDL_BUTTON_RIGHT)}, BTN_3, 0},
        {{key_up(SDLK_c)}}}},
      {"joystick release leaves the BTN_1 that Z holds",
       {{{key_down(SDLK_z), joy_down(0, 0)}, BTN_1, BTN_1},
        {{joy_up(0, 0)}, BTN_1, 0},
        {{key_up(SDLK_z)}}}},
      {"left release leaves the joystick's BTN_1",
       {{{joy_down(0, 0)}, BTN_1, BTN_1},
        {{mouse_down(SDL_BUTTON_LEFT)}, BTN_1, BTN_1},
        {{mouse_up(SDL_BUTTON_LEFT)}, BTN_1, 0},
        {{joy_up(0, 0)}}}},
      {"stick release leaves the key's bit",
       {{{axis(0, 1, -30000), key_down(SDLK_UP)}, BTN_UP, BTN_UP},
        {{axis(0, 1, 0)}, BTN_UP, 0},
        {{key_up(SDLK_UP)}}}},
      {"right held with Up: fast and up",
       {{{mouse_down(SDL_BUTTON_RIGHT), key_down(SDLK_UP)}, BTN_3 | BTN_UP, BTN_3 | BTN_UP},
        {{}, BTN_3 | BTN_UP, 0},
        {{mouse_up(SDL_BUTTON_RIGHT), key_up(SDLK_UP)}}}},
  };
  for (const Case& c : cases) run(c);
}

// Where the pointer is and whether it may steer, after each poll. A step that makes the
// window anew calls input_set_view first, as the game does after every video mode.
TEST_F(InputTest, PointerSteersOnceItMovesOrComesInUntilItLeavesOrKeysSteer) {
  // The rows form one continuous story with no reset between them, so inserting or moving a row
  // changes what the later ones should expect.
  struct PointerStep {
    const char* what;
    bool window_made;
    std::vector<Ev> events;
    int active;
    // The last reported position, which stays readable while the pointer does not steer: after
    // leaving the window it is still 100, 200.
    int x, y;
  };
  // Entering and moving steers in the second row, where a poll has passed since the view was set,
  // but not in the third, where the same events arrive in the first poll after it. From there a
  // report of the unchanged 5, 6 is no movement, while 5, 7 is. Further down, axis(0, 1, 0)
  // centres the stick that the row before left pushed down, so that sideways movement is tested
  // alone.
  const PointerStep steps[] = {
      {"the window opens with the pointer outside it", true, {}, 0, 0, 0},
      {"its first movement into the window steers", false, {enter(), motion(30, 40)}, 1, 30, 40},
      {"a new view's window appears under the resting pointer", true, {enter(), motion(5, 6)}, 0, 5, 6},
      {"it is reported again where it rests", false, {motion(5, 6)}, 0, 5, 6},
      {"moved: the latest position counts", false, {motion(5, 7), motion(100, 200)}, 1, 100, 200},
      {"the pointer leaves the window", false, {leave()}, 0, 100, 200},
      {"it comes back where it left, where SDL reports no motion", false, {enter()}, 1, 100, 200},
      {"it leaves and comes back elsewhere", false, {leave(), enter(), motion(7, 8)}, 1, 7, 8},
      {"the Down key takes over", false, {key_down(SDLK_DOWN), key_up(SDLK_DOWN)}, 0, 7, 8},
      {"and the pointer moving takes it back", false, {motion(7, 9)}, 1, 7, 9},
      {"other keys leave it alone", false, {motion(9, 9), key_down(SDLK_z), key_up(SDLK_z)}, 1, 9, 9},
      {"the stick pushed down takes over", false, {axis(0, 1, 30000)}, 0, 9, 9},
      {"a stick's left and right do not", false, {motion(3, 4), axis(0, 1, 0), axis(0, 0, 30000)}, 1, 3, 4},
      {"a second stick does not", false, {axis(1, 1, 30000)}, 1, 3, 4},
      {"a new view stops it until the pointer moves", true, {}, 0, 3, 4},
  };
  for (const PointerStep& step : steps) {
    // The view is set before the events are pushed, so they reach the module as events of the new
    // window.
    if (step.window_made) input_set_view(VIEW_LANDSCAPE);
    for (const Ev& ev : step.events) push(ev);
    input_poll();
    const PointerState p = input_pointer();
    EXPECT_EQ(p.active, step.active) << step.what;
    EXPECT_EQ(p.x, step.x) << step.what;
    EXPECT_EQ(p.y, step.y) << step.what;
  }
}

TEST_F(InputTest, MouseOffIgnoresMotionAndButtons) {
  // Two different positions are sent so that the pointer has really moved, not just been placed,
  // and steers before the mouse is turned off.
  push(motion(10, 19));
  push(motion(10, 20));
  input_poll();
  ASSERT_EQ(input_pointer().active, 1);
  input_set_mouse(0);
  EXPECT_EQ(input_pointer().active, 0) << "turning the mouse off stops its steering at once";
  for (const Ev& ev : {motion(30, 40), mouse_down(SDL_BUTTON_LEFT), mouse_down(SDL_BUTTON_RIGHT)}) {
    push(ev);
  }
  input_poll();
  EXPECT_EQ(input_pointer().active, 0);
  // Still the 10 from before, not 30: motion while the mouse is off does not update the position
  // either.
  EXPECT_EQ(input_pointer().x, 10);
  EXPECT_EQ(input_held(0), 0u);
  EXPECT_EQ(input_pressed(0), 0u);
}

TEST_F(InputTest, SteeringBitsLastOneTickAndJoinTheKeys) {
  push(key_down(SDLK_c));
  input_poll();
  // Steering is handed in after the poll, because the next poll drops it. BTN_1 is filtered out of
  // the mask, leaving BTN_UP to join the BTN_3 that C holds.
  input_steer(BTN_UP | BTN_1);  // only direction bits are taken
  EXPECT_EQ(input_held(0), BTN_3 | BTN_UP);
  EXPECT_EQ(input_pressed(0), BTN_3 | BTN_UP);
  input_poll();
  EXPECT_EQ(input_held(0), BTN_3) << "steering is handed in anew every tick";
  input_steer(BTN_UP);
  input_poll();
  // Without this second call BTN_UP would no longer be held in this tick. With it, the bit matches
  // the tick before, so pressed is 0.
  input_steer(BTN_UP);
  EXPECT_EQ(input_pressed(0), 0u) << "steering on from the tick before is held, not pressed";
  EXPECT_EQ(input_held(1), 0u) << "the mouse feeds pad 0 only";
}

// A replay or a recording stands one mask in for pad 0: pressed comes from that mask
// alone, as the simulator works it out, whatever the live devices did.
TEST_F(InputTest, HeldMaskStandsInForPadZero) {
  struct HoldStep {
    std::vector<Ev> events;
    // False leaves the step to the live devices, and mask is then unused.
    bool hold;
    std::uint32_t mask, held, pressed;
  };
  // Pressed is the new mask without the bits of the last mask handed in. BTN_1 | BTN_UP after
  // BTN_1 gives BTN_UP. The fourth step shows the live state, where X and Up are still down and
  // nothing is new. The fifth is compared with the third step's BTN_UP, not with that live state,
  // so BTN_2 counts as pressed although X had been held all along.
  const HoldStep steps[] = {
      {{key_down(SDLK_x)}, true, BTN_1, BTN_1, BTN_1},
      {{}, true, BTN_1 | BTN_UP, BTN_1 | BTN_UP, BTN_UP},
      // The Up key held and the stick pushed up: live input would call BTN_UP newly
      // pressed, the held mask cannot.
      {{key_down(SDLK_UP), axis(0, 1, -30000)}, true, BTN_UP, BTN_UP, 0},
      {{}, false, 0, BTN_2 | BTN_UP, 0},
      {{}, true, BTN_UP | BTN_2, BTN_UP | BTN_2, BTN_2},
  };
  int i = 0;
  for (const HoldStep& step : steps) {
    for (const Ev& ev : step.events) push(ev);
    input_poll();
    // The mask goes in after the poll and before the queries, so it replaces what the poll
    // gathered.
    if (step.hold) input_hold_pad0(step.mask);
    EXPECT_EQ(input_held(0), step.held) << "step " << i;
    EXPECT_EQ(input_pressed(0), step.pressed) << "step " << i;
    ++i;
  }
}

TEST_F(InputTest, PadsOutsideZeroAndOneReadZero) {
  // Both real pads get something to report, so a pad number that was clamped or wrapped onto one
  // of them would show up as a nonzero answer.
  push(key_down(SDLK_z));
  push(axis(1, 0, 32767));
  input_poll();
  for (int pad : {-1, 2, 3, 1000}) {
    EXPECT_EQ(input_held(pad), 0u) << pad;
    EXPECT_EQ(input_pressed(pad), 0u) << pad;
  }
  EXPECT_EQ(input_held(0), BTN_1);
  EXPECT_EQ(input_held(1), BTN_RIGHT);
}

}  // namespace
