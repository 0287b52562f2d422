/*
 * Keeps a table of the pointers that are down and turns their events into button bits. Events only
 * change the record: a down fills a slot, a move updates it, an up or cancel empties it, and a tap
 * or second finger sets a latch. The tick then takes the latch and steers from the oldest slot, or
 * from the mouse's hover position when no slot is in use.
 */
#include "input/touch.h"

#include "input/input.h"

namespace {

constexpr std::int64_t PIXEL = 1024;  // 1/1024 px per frame pixel

TouchPoint* find_point(TouchState* touch, std::int32_t id, TouchKind device) {
  for (TouchPoint& point : touch->points) {
    if (point.used != 0 && point.id == id && point.device == device) return &point;
  }
  return nullptr;
}

bool finger_down(const TouchState& touch) {
  for (const TouchPoint& point : touch.points) {
    if (point.used != 0 && point.device == TOUCH_FINGER) return true;
  }
  return false;
}

bool moved_too_far(const TouchState& touch, const TouchPoint& point) {
  return touch_beyond_slop(point.x, point.y, point.start_x, point.start_y, touch.tap_slop);
}

void press(TouchState* touch, const TouchEvent& event) {
  TouchPoint* point = find_point(touch, event.id, event.device);
  if (point == nullptr) {
    for (TouchPoint& free : touch->points) {
      if (free.used == 0) {
        point = &free;
        break;
      }
    }
  }
  if (point == nullptr) return;  // more fingers than anyone has: the extra one does nothing
  // Worked out before the slot is filled, or the new finger would count itself as already down. A
  // repeated down for a tracked id is no second finger: it just restarts that slot.
  const bool second_finger = event.device == TOUCH_FINGER && finger_down(*touch) &&
                             find_point(touch, event.id, event.device) == nullptr;
  if (second_finger) touch->latched |= BTN_1;
  touch->downs += 1;
  *point = TouchPoint{1, event.device, event.id, event.x, event.y, event.x, event.y, event.ms,
                      second_finger ? 0 : 1, touch->downs};
}

void release(TouchState* touch, const TouchEvent& event) {
  TouchPoint* point = find_point(touch, event.id, event.device);
  if (point == nullptr) return;
  point->x = event.x;
  point->y = event.y;
  if (moved_too_far(*touch, *point)) point->tap = 0;
  // Unsigned difference: right across a wrap of the clock.
  const std::uint32_t held_ms = event.ms - point->start_ms;
  // A quick mouse click passes here too, as the device is not checked. Across a wrap, a start at
  // 0xFFFFFFF0 and a lift at 0x10 give 32 ms, still a tap.
  if (event.kind == TOUCH_UP && point->tap != 0 && held_ms <= TAP_MAX_MS) touch->latched |= BTN_1;
  *point = TouchPoint{};
}

// The finger that touched down first steers; a mouse held down steers like one.
const TouchPoint* steering_point(const TouchState& touch) {
  const TouchPoint* first = nullptr;
  for (const TouchPoint& point : touch.points) {
    if (point.used == 0) continue;
    // The difference wraps, so a huge value means point went down earlier: 3 - 5 gives 0xFFFFFFFE,
    // and order 3 replaces order 5. Slot position cannot tell, since freed slots are reused.
    if (first == nullptr || point.order - first->order > 0x80000000u) first = &point;
  }
  return first;
}

}  // namespace

// Widened: page coordinates far apart must not overflow the squares.
bool touch_beyond_slop(std::int32_t x, std::int32_t y, std::int32_t start_x, std::int32_t start_y,
                       std::int32_t slop) {
  const std::int64_t dx = std::int64_t{x} - start_x;
  const std::int64_t dy = std::int64_t{y} - start_y;
  return dx * dx + dy * dy >= std::int64_t{slop} * slop;
}

TouchState touch_start() {
  TouchState touch{};
  touch.track = view_windowed(VIEW_UPRIGHT, 1);
  touch.tap_slop = TAP_SLOP_CSS;
  return touch;
}

void touch_set_layout(TouchState* touch, const View& track, std::int32_t tap_slop) {
  touch->track = track;
  // With a slop of 0 even an unmoved pointer would count as moved too far, and no tap could
  // register.
  touch->tap_slop = tap_slop > 0 ? tap_slop : 1;
}

void touch_event(TouchState* touch, const TouchEvent& event) {
  if (event.device == TOUCH_MOUSE && (event.kind == TOUCH_DOWN || event.kind == TOUCH_MOVE)) {
    touch->hover = 1;
    touch->hover_x = event.x;
    touch->hover_y = event.y;
  }
  switch (event.kind) {
    case TOUCH_DOWN: press(touch, event); break;
    case TOUCH_MOVE:
      if (TouchPoint* point = find_point(touch, event.id, event.device)) {
        point->x = event.x;
        point->y = event.y;
        if (moved_too_far(*touch, *point)) point->tap = 0;
      }
      break;
    case TOUCH_UP:
    case TOUCH_CANCEL: release(touch, event); break;
    case TOUCH_LEAVE: touch->hover = 0; break;
  }
}

// Pointers still held are forgotten, so their later moves and lifts find no slot; a finger needs a
// fresh down to steer again.
void touch_release_all(TouchState* touch) {
  for (TouchPoint& point : touch->points) point = TouchPoint{};
  touch->latched = 0;
  touch->hover = 0;
}

std::uint32_t touch_tick(TouchState* touch, const TouchTick& in) {
  std::uint32_t bits = touch->latched;
  touch->latched = 0;
  // Only the hover ends here. A finger keeps its slot and steers again once the key is let go.
  if ((in.held & (BTN_UP | BTN_DOWN)) != 0) touch->hover = 0;
  const TouchPoint* point = steering_point(*touch);
  if (point == nullptr && touch->hover == 0) return bits;
  const std::int32_t x = point != nullptr ? point->x : touch->hover_x;
  const std::int32_t y = point != nullptr ? point->y : touch->hover_y;
  PointerSteer steer{};
  steer.active = 1;
  steer.pointer_y = pointer_track_y(touch->track, x, y);
  steer.paddle = in.paddle;
  steer.paddle_y = in.paddle_y;
  steer.held = in.held;
  steer.step = in.step;
  // Widened: a finger far outside the picture must not overflow the difference.
  const std::int64_t offset = std::int64_t{steer.pointer_y} * PIXEL - in.paddle_y;
  const bool far = point != nullptr && point->device == TOUCH_FINGER &&
                   (offset > TOUCH_FAR_PIXELS * PIXEL || offset < -TOUCH_FAR_PIXELS * PIXEL);
  // Chosen before pointer_steer, whose dead zone is half the step. With the paddle at 100 px and
  // the finger at 169, the offset of 69 px exceeds 68, so the fast step applies.
  if (far) steer.step = in.fast_step;
  const std::uint32_t direction = pointer_steer(steer);
  if (direction != 0 && far) bits |= TOUCH_FAST_BIT;
  return bits | direction;
}
