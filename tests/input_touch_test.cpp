// Fingers and a page's mouse to pad 0's bits: taps, the second finger, steering along the
// upright picture's track at normal or fast speed, and what a pause leaves behind.
#include "input/input.h"
#include "input/touch.h"
#include "stage/stage_play.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The phone the page is tested on: scale 4 in device pixels, picture from x 51, y 300;
// 10 CSS pixels are 30 device pixels.
const View PHONE = view_placed(VIEW_UPRIGHT, 4, 51, 300);
constexpr std::int32_t SLOP = 30;
constexpr std::int32_t PADDLE_FRAME_Y = 136;  // the paddle's centre, frame px
// The device x of a frame y along the track.
std::int32_t at(std::int32_t frame_y) { return PHONE.picture_x + frame_y * PHONE.scale + 2; }

constexpr std::int32_t FINGER = 7;
constexpr std::int32_t OTHER = 8;

TouchEvent ev(TouchEventKind kind, std::int32_t id, std::int32_t x, std::uint32_t ms,
              TouchKind device = TOUCH_FINGER, std::int32_t y = 900) {
  return TouchEvent{kind, device, id, x, y, ms};
}

TouchTick paddle_tick(std::uint32_t held = 0, int paddle = 1) {
  return TouchTick{paddle, PADDLE_FRAME_Y * 1024, held, paddle_step_size(held),
                   paddle_step_size(held | TOUCH_FAST_BIT)};
}

TouchState phone() {
  TouchState touch = touch_start();
  touch_set_layout(&touch, PHONE, SLOP);
  return touch;
}

struct EventCase {
  const char* what;
  std::vector<TouchEvent> events;
  std::uint32_t expected;  // the next tick's bits
};

TEST(TouchRule, EventsToTheNextTicksBits) {
  const std::uint32_t MS = 4294967200u;  // 96 ms before the clock wraps
  const std::int32_t C = at(PADDLE_FRAME_Y);
  const EventCase cases[] = {
      {"a quick tap on the paddle presses BTN_1", {ev(TOUCH_DOWN, FINGER, C, 1000), ev(TOUCH_UP, FINGER, C, 1100)}, BTN_1},
      {"a tap lifted at 250 ms still counts", {ev(TOUCH_DOWN, FINGER, C, 1000), ev(TOUCH_UP, FINGER, C, 1250)}, BTN_1},
      {"251 ms is a hold, not a tap", {ev(TOUCH_DOWN, FINGER, C, 1000), ev(TOUCH_UP, FINGER, C, 1251)}, 0},
      {"a tap across the clock's wrap", {ev(TOUCH_DOWN, FINGER, C, MS), ev(TOUCH_UP, FINGER, C, MS + 200)}, BTN_1},
      {"a hold across the clock's wrap", {ev(TOUCH_DOWN, FINGER, C, MS), ev(TOUCH_UP, FINGER, C, MS + 300)}, 0},
      {"moved 29 device px (under 10 CSS px) and back is a tap",
       {ev(TOUCH_DOWN, FINGER, C, 0), ev(TOUCH_MOVE, FINGER, C + 29, 50), ev(TOUCH_UP, FINGER, C, 90)}, BTN_1},
      {"moved 30 device px and back is a drag",
       {ev(TOUCH_DOWN, FINGER, C, 0), ev(TOUCH_MOVE, FINGER, C + 30, 50), ev(TOUCH_UP, FINGER, C, 90)}, 0},
      {"lifted 30 device px away with no move between is a drag",
       {ev(TOUCH_DOWN, FINGER, C, 0), ev(TOUCH_UP, FINGER, C + 30, 90)}, 0},
      {"a cancelled touch is no tap", {ev(TOUCH_DOWN, FINGER, C, 0), ev(TOUCH_CANCEL, FINGER, C, 50)}, 0},
      {"an up nobody pressed is ignored", {ev(TOUCH_UP, FINGER, C, 50)}, 0},
      {"a second finger presses BTN_1 while the first steers",
       {ev(TOUCH_DOWN, FINGER, at(20), 0), ev(TOUCH_DOWN, OTHER, at(250), 900)}, BTN_1 | BTN_UP | TOUCH_FAST_BIT},
      {"the second finger lifting is no second press",
       {ev(TOUCH_DOWN, FINGER, C, 0), ev(TOUCH_DOWN, OTHER, C, 10), ev(TOUCH_UP, OTHER, C, 20)}, BTN_1},
      {"a mouse click presses BTN_1 like a tap",
       {ev(TOUCH_DOWN, 1, C, 0, TOUCH_MOUSE), ev(TOUCH_UP, 1, C, 120, TOUCH_MOUSE)}, BTN_1},
      {"a second mouse button is no second finger",
       {ev(TOUCH_DOWN, FINGER, C, 0), ev(TOUCH_DOWN, 1, C, 900, TOUCH_MOUSE)}, 0},
      // Steering: only the position along the track counts, far or below the picture.
      {"a finger held 2 px down the track steers down",
       {ev(TOUCH_DOWN, FINGER, at(PADDLE_FRAME_Y + 2), 0)}, BTN_DOWN},
      {"within half a step it rests", {ev(TOUCH_DOWN, FINGER, at(PADDLE_FRAME_Y + 1), 0)}, 0},
      {"a finger below the picture steers by its x alone",
       {ev(TOUCH_DOWN, FINGER, at(100), 0, TOUCH_FINGER, 5000)}, BTN_UP},
      {"68 px away is near: normal speed", {ev(TOUCH_DOWN, FINGER, at(PADDLE_FRAME_Y + 68), 0)}, BTN_DOWN},
      {"69 px away is far: fast", {ev(TOUCH_DOWN, FINGER, at(PADDLE_FRAME_Y + 69), 0)}, BTN_DOWN | TOUCH_FAST_BIT},
      {"beyond the picture's edge is far up", {ev(TOUCH_DOWN, FINGER, 0, 0)}, BTN_UP | TOUCH_FAST_BIT},
      {"the first finger steers, not the second",
       {ev(TOUCH_DOWN, FINGER, at(PADDLE_FRAME_Y - 10), 0), ev(TOUCH_DOWN, OTHER, at(250), 500),
        ev(TOUCH_UP, OTHER, at(250), 600)}, BTN_1 | BTN_UP},
      {"with the first lifted the other finger steers on",
       {ev(TOUCH_DOWN, FINGER, at(PADDLE_FRAME_Y - 10), 0), ev(TOUCH_DOWN, OTHER, at(PADDLE_FRAME_Y + 10), 500),
        ev(TOUCH_UP, FINGER, at(PADDLE_FRAME_Y - 10), 600)}, BTN_1 | BTN_DOWN},
      {"a hovering mouse steers, never fast", {ev(TOUCH_MOVE, 1, at(250), 0, TOUCH_MOUSE)}, BTN_DOWN},
      {"a mouse that left steers no more",
       {ev(TOUCH_MOVE, 1, at(250), 0, TOUCH_MOUSE), ev(TOUCH_LEAVE, 1, 0, 10, TOUCH_MOUSE)}, 0},
  };
  for (const EventCase& c : cases) {
    TouchState touch = phone();
    for (const TouchEvent& e : c.events) touch_event(&touch, e);
    EXPECT_EQ(touch_tick(&touch, paddle_tick()), c.expected) << c.what;
  }
}

TEST(TouchRule, ATapHoldsBtn1ForExactlyOneTickEvenBetweenTicks) {
  TouchState touch = phone();
  // Down and up both between two ticks: the next tick still sees the press, once.
  touch_event(&touch, ev(TOUCH_DOWN, FINGER, at(PADDLE_FRAME_Y), 100));
  touch_event(&touch, ev(TOUCH_UP, FINGER, at(PADDLE_FRAME_Y), 104));
  EXPECT_EQ(touch_tick(&touch, paddle_tick()), BTN_1);
  EXPECT_EQ(touch_tick(&touch, paddle_tick()), 0u);
  // With no paddle on the field (the title) the tap is all there is.
  touch_event(&touch, ev(TOUCH_DOWN, FINGER, at(10), 200));
  EXPECT_EQ(touch_tick(&touch, paddle_tick(0, 0)), 0u) << "a finger down on the title presses nothing";
  touch_event(&touch, ev(TOUCH_UP, FINGER, at(10), 300));
  EXPECT_EQ(touch_tick(&touch, paddle_tick(0, 0)), BTN_1);
}

TEST(TouchRule, KeysWinOverPointers) {
  TouchState touch = phone();
  touch_event(&touch, ev(TOUCH_MOVE, 1, at(250), 0, TOUCH_MOUSE));
  EXPECT_EQ(touch_tick(&touch, paddle_tick(BTN_UP)), 0u) << "a key steering holds the paddle";
  EXPECT_EQ(touch_tick(&touch, paddle_tick()), 0u) << "and a resting mouse does not pull it back";
  touch_event(&touch, ev(TOUCH_MOVE, 1, at(251), 10, TOUCH_MOUSE));
  EXPECT_EQ(touch_tick(&touch, paddle_tick()), BTN_DOWN) << "until the mouse moves again";
  // A finger keeps steering once the key is let go.
  touch_event(&touch, ev(TOUCH_DOWN, FINGER, at(20), 20));
  EXPECT_EQ(touch_tick(&touch, paddle_tick(BTN_DOWN)), 0u);
  EXPECT_EQ(touch_tick(&touch, paddle_tick()), BTN_UP | TOUCH_FAST_BIT);
}

TEST(TouchRule, ReleasingAllForgetsWhatWasDown) {
  TouchState touch = phone();
  touch_event(&touch, ev(TOUCH_DOWN, FINGER, at(20), 0));
  touch_event(&touch, ev(TOUCH_DOWN, OTHER, at(20), 10));
  touch_release_all(&touch);
  // The finger lifting after a resume is neither a tap nor steering.
  touch_event(&touch, ev(TOUCH_UP, FINGER, at(20), 50));
  EXPECT_EQ(touch_tick(&touch, paddle_tick()), 0u);
}

TEST(TouchRule, FingersBeyondTheTableAreIgnored) {
  TouchState touch = phone();
  for (std::int32_t id = 0; id < TOUCH_POINTS; ++id) touch_event(&touch, ev(TOUCH_DOWN, id, at(PADDLE_FRAME_Y), 0));
  EXPECT_EQ(touch_tick(&touch, paddle_tick()), BTN_1) << "the second to the last finger each ask for a launch";
  touch_event(&touch, ev(TOUCH_DOWN, 99, at(PADDLE_FRAME_Y), 5));
  touch_event(&touch, ev(TOUCH_UP, 99, at(PADDLE_FRAME_Y), 6));
  EXPECT_EQ(touch_tick(&touch, paddle_tick()), 0u);
}

TEST(TouchRule, FarFingerReachesThePaddleFastAndSettles) {
  // The paddle follows a far finger with the stage's own steps and stops within half a step.
  TouchState touch = phone();
  touch_event(&touch, ev(TOUCH_DOWN, FINGER, at(240), 0));
  std::int32_t paddle_y = 40 * 1024;
  int fast_ticks = 0;
  for (int tick = 0; tick < 200; ++tick) {
    TouchTick in{1, paddle_y, 0, paddle_step_size(0), paddle_step_size(TOUCH_FAST_BIT)};
    const std::uint32_t bits = touch_tick(&touch, in);
    if ((bits & TOUCH_FAST_BIT) != 0) ++fast_ticks;
    const std::int32_t step = paddle_step_size(bits);
    if ((bits & BTN_DOWN) != 0) paddle_y += step;
    if ((bits & BTN_UP) != 0) paddle_y -= step;
  }
  EXPECT_GT(fast_ticks, 0);
  EXPECT_LE(std::abs(paddle_y - 240 * 1024), paddle_step_size(0) / 2);
}

// Only a finger, which covers what it points at, reaches far with the fast bit: a page's
// mouse held far from the paddle steers there at the normal speed.
TEST(TouchRule, AHeldMouseFarFromThePaddleNeverMovesFast) {
  TouchState touch = phone();
  touch_event(&touch, ev(TOUCH_DOWN, 1, at(240), 0, TOUCH_MOUSE));
  for (int tick = 0; tick < 5; ++tick) {
    const std::uint32_t bits = touch_tick(&touch, paddle_tick(0));
    EXPECT_EQ(bits & TOUCH_FAST_BIT, 0u) << tick;
    EXPECT_NE(bits & BTN_DOWN, 0u) << tick;
  }
}

}  // namespace

TEST(InputTouch, TouchBitsAreHeldForOneTickAndPressedOnce) {
  SdlSession sdl;
  ASSERT_TRUE(sdl.ok());
  input_open();
  input_poll();
  input_touch(BTN_1 | BTN_DOWN);
  EXPECT_EQ(input_held(0), BTN_1 | BTN_DOWN);
  EXPECT_EQ(input_pressed(0), BTN_1 | BTN_DOWN);
  input_poll();
  EXPECT_EQ(input_held(0), 0u) << "a tick that hands nothing in holds nothing";
  input_touch(BTN_DOWN);
  input_poll();
  input_touch(BTN_DOWN);
  EXPECT_EQ(input_pressed(0), 0u) << "steering held over two ticks is pressed only in the first";
  input_close();
}
