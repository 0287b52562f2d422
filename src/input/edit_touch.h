// Fingers and a page's mouse on the stage editor, turned into the mouse clicks and moves
// the editor takes on the desktop, so the editor has one click path everywhere. A pure
// module over one plain record: the page hands every pointer event over as it happens
// (in device pixels, as for play: input/touch.h) and takes what they made once per tick.
//
// A finger lifted soon and near where it went down is a click that places; a finger
// that moves first paints from where it went down; a finger held still for
// EDIT_LONG_PRESS_MS clears, and clears on as it moves. A mouse's main button places and
// its secondary button clears, at once. One pointer edits at a time; others are ignored.
#pragma once

#include "input/touch.h"

#include <array>
#include <cstdint>

constexpr std::uint32_t EDIT_LONG_PRESS_MS = 500;
constexpr int EDIT_PRESSES_MAX = 32;  // made between two ticks; moves give way first
// The page's numbers for a mouse's buttons (a pointer event's button).
constexpr int PAGE_MOUSE_MAIN = 0;
constexpr int PAGE_MOUSE_SECONDARY = 2;

enum EditPressKind : int { EDIT_PRESS_DOWN = 0, EDIT_PRESS_MOVE = 1, EDIT_PRESS_UP = 2 };
enum EditButton : int { EDIT_BUTTON_NONE = 0, EDIT_BUTTON_PLACE = 1, EDIT_BUTTON_CLEAR = 2 };

struct EditPress {
  EditPressKind kind;
  EditButton button;   // the button held; none for a move
  std::int32_t x, y;   // frame pixels (may lie off the frame)
};

enum EditPointerState : int { EDIT_POINTER_NONE, EDIT_POINTER_WAITING, EDIT_POINTER_HELD };

struct EditTouch {
  View track;                  // where the picture lies, device pixels
  std::int32_t tap_slop;       // device pixels a finger may move and still click
  EditPointerState state;
  EditButton button;           // while held
  TouchKind device;
  std::int32_t id;
  std::int32_t start_x, start_y;  // device pixels
  std::int32_t x, y;              // device pixels, the latest
  std::uint32_t start_ms;
  std::array<EditPress, EDIT_PRESSES_MAX> pending;
  int count;
};

// Nothing down, the picture upright at scale 1 in the corner.
EditTouch edit_touch_start();
// Where the page shows the picture and how many device pixels the tap slop is.
void edit_touch_set_layout(EditTouch* edit, const View& track, std::int32_t tap_slop);
// One pointer event in the order the page saw them; mouse_button is the page's button
// number of a mouse's down (ignored otherwise).
void edit_touch_event(EditTouch* edit, const TouchEvent& event, int mouse_button);
// Once per tick: a finger held still long enough becomes a clearing press, then the
// presses made since the last call are copied to out (at most max), oldest first, and
// forgotten. Returns how many were copied.
int edit_touch_take(EditTouch* edit, std::uint32_t now_ms, EditPress* out, int max);
// Forgets the pointer held and the presses not yet taken (play began or ended).
void edit_touch_release(EditTouch* edit);
