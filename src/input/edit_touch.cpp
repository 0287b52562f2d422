// The editor's pointer rule: a finger waits to see whether it clicks, paints or clears.
#include "input/edit_touch.h"

namespace {

void add(EditTouch* edit, EditPressKind kind, std::int32_t device_x, std::int32_t device_y) {
  const ViewPoint frame = view_window_to_frame_beyond(edit->track, ViewPoint{device_x, device_y});
  const EditPress press{kind, kind == EDIT_PRESS_MOVE ? EDIT_BUTTON_NONE : edit->button, frame.x, frame.y};
  if (kind == EDIT_PRESS_MOVE && edit->count >= EDIT_PRESSES_MAX / 2) {
    if (edit->pending[edit->count - 1].kind == EDIT_PRESS_MOVE) edit->pending[edit->count - 1] = press;
    return;
  }
  if (edit->count >= EDIT_PRESSES_MAX) return;
  edit->pending[edit->count++] = press;
}

// Unsigned difference: right across the clock's wrap.
bool held_long(const EditTouch& edit, std::uint32_t now_ms) {
  return now_ms - edit.start_ms >= EDIT_LONG_PRESS_MS;
}

void hold(EditTouch* edit, EditButton button) {
  edit->state = EDIT_POINTER_HELD;
  edit->button = button;
  add(edit, EDIT_PRESS_DOWN, edit->start_x, edit->start_y);
}

void let_go(EditTouch* edit, std::int32_t x, std::int32_t y) {
  if (edit->state == EDIT_POINTER_HELD) add(edit, EDIT_PRESS_UP, x, y);
  edit->state = EDIT_POINTER_NONE;
  edit->button = EDIT_BUTTON_NONE;
}

void down(EditTouch* edit, const TouchEvent& event, int mouse_button) {
  EditButton button = EDIT_BUTTON_NONE;
  if (event.device == TOUCH_MOUSE) {
    if (mouse_button == PAGE_MOUSE_MAIN) button = EDIT_BUTTON_PLACE;
    if (mouse_button == PAGE_MOUSE_SECONDARY) button = EDIT_BUTTON_CLEAR;
    if (button == EDIT_BUTTON_NONE) return;
  }
  if (edit->state != EDIT_POINTER_NONE) {
    // Another finger while one edits is ignored; a mouse whose let-go the page never
    // saw (released outside the page) lets go here.
    if (edit->device == TOUCH_FINGER && event.device == TOUCH_FINGER) return;
    let_go(edit, edit->x, edit->y);
  }
  edit->device = event.device;
  edit->id = event.id;
  edit->start_x = edit->x = event.x;
  edit->start_y = edit->y = event.y;
  edit->start_ms = event.ms;
  edit->state = EDIT_POINTER_WAITING;
  if (button != EDIT_BUTTON_NONE) hold(edit, button);
}

}  // namespace

EditTouch edit_touch_start() {
  EditTouch edit{};
  edit.track = view_placed(VIEW_UPRIGHT, 1, 0, 0);
  edit.tap_slop = TAP_SLOP_CSS;
  return edit;
}

void edit_touch_set_layout(EditTouch* edit, const View& track, std::int32_t tap_slop) {
  edit->track = track;
  edit->tap_slop = tap_slop > 0 ? tap_slop : 1;
}

void edit_touch_event(EditTouch* edit, const TouchEvent& event, int mouse_button) {
  if (event.kind == TOUCH_DOWN) {
    down(edit, event, mouse_button);
    return;
  }
  if (edit->state == EDIT_POINTER_NONE || event.id != edit->id || event.device != edit->device) return;
  if (event.kind == TOUCH_LEAVE) return;  // a held mouse may come back; its let-go decides
  edit->x = event.x;
  edit->y = event.y;
  if (event.kind == TOUCH_MOVE) {
    if (edit->state == EDIT_POINTER_WAITING && held_long(*edit, event.ms)) hold(edit, EDIT_BUTTON_CLEAR);
    if (edit->state == EDIT_POINTER_WAITING && touch_beyond_slop(edit->x, edit->y, edit->start_x, edit->start_y, edit->tap_slop)) hold(edit, EDIT_BUTTON_PLACE);
    if (edit->state == EDIT_POINTER_HELD) add(edit, EDIT_PRESS_MOVE, event.x, event.y);
    return;
  }
  if (event.kind == TOUCH_UP && edit->state == EDIT_POINTER_WAITING) {
    // A finger that went nowhere: a click where it went down, or a long press that the
    // ticks had not yet seen.
    hold(edit, held_long(*edit, event.ms) ? EDIT_BUTTON_CLEAR : EDIT_BUTTON_PLACE);
    let_go(edit, edit->start_x, edit->start_y);
    return;
  }
  // Lifted, or taken over by the browser: what was painted stays painted.
  let_go(edit, event.x, event.y);
}

int edit_touch_take(EditTouch* edit, std::uint32_t now_ms, EditPress* out, int max) {
  if (edit->state == EDIT_POINTER_WAITING && held_long(*edit, now_ms)) hold(edit, EDIT_BUTTON_CLEAR);
  const int n = edit->count < max ? edit->count : max;
  for (int i = 0; i < n; ++i) out[i] = edit->pending[i];
  edit->count = 0;
  return n;
}

void edit_touch_release(EditTouch* edit) {
  edit->state = EDIT_POINTER_NONE;
  edit->button = EDIT_BUTTON_NONE;
  edit->count = 0;
}
