// Fingers and a page's mouse turned into pad 0's bits for each tick, by the same rule as
// the desktop's mouse (input/pointer.h). A pure module over one plain record: the page
// owns the TouchState, hands every pointer event over as it happens, and asks for the
// tick's bits once per tick. Nothing here calls SDL or the browser.
//
// Positions are whole device pixels of the page (rounded to nearest by the page); times
// are milliseconds of one clock that may wrap.
#pragma once

#include "input/pointer.h"

#include <array>
#include <cstdint>

constexpr int TOUCH_POINTS = 8;               // fingers and mouse tracked at once; more are ignored
constexpr std::uint32_t TAP_MAX_MS = 250;     // a tap lifts within this long after touching down
constexpr std::int32_t TAP_SLOP_CSS = 10;     // and moves less than this many page (CSS) pixels
// A finger further than this from the paddle's centre, along the track, moves it fast.
constexpr std::int32_t TOUCH_FAR_PIXELS = 272 / 4;  // a quarter of the track, frame px
// Held while a far finger steers: a fast button that neither starts, launches nor
// dismisses a message, so steering never does anything but steer.
constexpr std::uint32_t TOUCH_FAST_BIT = 0x100;  // BTN_5

enum TouchKind : int {
  TOUCH_FINGER = 0,
  TOUCH_MOUSE = 1,
};

enum TouchEventKind : int {
  TOUCH_DOWN = 0,    // a finger touches or a mouse button goes down
  TOUCH_MOVE = 1,    // it moves while down; a mouse with no button moves (hover)
  TOUCH_UP = 2,      // it lifts
  TOUCH_CANCEL = 3,  // the browser took it over (a gesture, a dialog): no tap
  TOUCH_LEAVE = 4,   // the mouse left the page
};

struct TouchEvent {
  TouchEventKind kind;
  TouchKind device;
  std::int32_t id;     // the page's pointer id
  std::int32_t x, y;   // device pixels
  std::uint32_t ms;
};

struct TouchPoint {
  int used;              // 1 while down
  TouchKind device;
  std::int32_t id;
  std::int32_t x, y;
  std::int32_t start_x, start_y;
  std::uint32_t start_ms;
  int tap;               // 1 while it may still be a tap
  std::uint32_t order;   // when it went down, counted in touch-downs
};

struct TouchState {
  std::array<TouchPoint, TOUCH_POINTS> points;
  std::uint32_t downs;      // touch-downs so far, to tell which finger came first
  View track;             // where the upright picture lies, device pixels
  std::int32_t tap_slop;    // TAP_SLOP_CSS in device pixels
  int hover;                // 1 once the mouse moved over the page, until it leaves or a key steers
  std::int32_t hover_x, hover_y;
  std::uint32_t latched;    // BTN_1 once a tap or a second finger asked for it, until the next tick
};

// A state with nothing down, the picture upright at scale 1 in the corner.
TouchState touch_start();
// Whether a pointer now at (x, y) has gone slop device pixels or more from where it went
// down at (start_x, start_y): then it is no longer a tap.
bool touch_beyond_slop(std::int32_t x, std::int32_t y, std::int32_t start_x, std::int32_t start_y,
                       std::int32_t slop);
// Where the page shows the picture: its turn, whole device pixels per frame pixel and its
// top-left corner; and how many device pixels TAP_SLOP_CSS is. Call on every layout.
void touch_set_layout(TouchState* touch, const View& track, std::int32_t tap_slop);
// Applies one pointer event in the order the page saw them. A tap lifted, or a second
// finger touching down while another is down, latches BTN_1 for the next tick, however
// soon the next tick comes. Ups and moves of a pointer not down are ignored.
void touch_event(TouchState* touch, const TouchEvent& event);
// Lets go of everything down and the latch, as after a pause: nothing pressed before it
// acts after it.
void touch_release_all(TouchState* touch);

struct TouchTick {
  int paddle;               // 1 while a paddle is on the field
  std::int32_t paddle_y;    // its centre, 1/1024 frame px
  std::uint32_t held;       // what keys, sticks and buttons hold on pad 0 this tick
  std::int32_t step;        // the paddle's step with held, 1/1024 px
  std::int32_t fast_step;   // its step with held and TOUCH_FAST_BIT
};

// Call once per tick, after the poll. The bits the pointers hold on pad 0 this tick: the
// latched BTN_1 (then cleared), and the steering of the first finger down, or of the
// hovering mouse when no finger is down: pointer_steer's BTN_UP or BTN_DOWN, plus
// TOUCH_FAST_BIT when a finger is further than TOUCH_FAR_PIXELS from the paddle. A key or
// stick steering stops the mouse's hover until it moves again, as on the desktop.
std::uint32_t touch_tick(TouchState* touch, const TouchTick& in);
