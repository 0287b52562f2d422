// Keyboard, joystick and mouse events turned into per-pad button masks, plus the quit
// request (Escape, Q or the window's close event). Fed only by SDL's event queue.
//
// Call input_open once after SDL's joystick subsystem is up; every logic tick call
// input_poll first and the queries after it; call input_close once at shutdown, before
// SDL_Quit. The game only reads pad 0; pad 1 is fed by a second joystick.
//
// The mouse feeds pad 0: its left button is BTN_1, its right button BTN_3, and the
// module remembers where the pointer is. Turning the pointer into BTN_UP or BTN_DOWN
// needs the paddle's position, which the input module does not know: the caller works
// it out after the poll (input/pointer.h) and hands the bits back with input_steer.
#pragma once

#include <SDL.h>

#include "input/keymap.h"
#include "render/view.h"

#include <array>
#include <cstdint>

constexpr std::uint32_t BTN_UP = 0x1;
constexpr std::uint32_t BTN_DOWN = 0x2;
constexpr std::uint32_t BTN_LEFT = 0x4;
constexpr std::uint32_t BTN_RIGHT = 0x8;
constexpr std::uint32_t BTN_1 = 0x10;
constexpr std::uint32_t BTN_2 = 0x20;
constexpr std::uint32_t BTN_3 = 0x40;
constexpr std::uint32_t BTN_4 = 0x80;
constexpr std::uint32_t BTN_5 = 0x100;
constexpr std::uint32_t BTN_6 = 0x200;
constexpr std::uint32_t BTN_7 = 0x400;
constexpr std::uint32_t BTN_8 = 0x800;

constexpr std::uint32_t BTN_START_MASK = 0xf0;   // BTN_1..BTN_4: start, continue
constexpr std::uint32_t BTN_LAUNCH_MASK = 0x38;  // BTN_RIGHT, BTN_1, BTN_2
constexpr std::uint32_t BTN_FAST_MASK = 0x3c0;   // BTN_3..BTN_6: fast paddle

constexpr int PAD_COUNT = 2;
constexpr int STICK_THRESHOLD = 20000;  // an axis counts only strictly beyond +-20000
constexpr int JOY_BUTTON_COUNT = 8;     // buttons 0..7 map to BTN_1..BTN_8

// One pad: the button mask (keyboard and joystick buttons share it on pad 0) and the
// stick mask (direction bits only) are kept apart; only the queries combine them.
struct PadState {
  std::uint32_t buttons;
  std::uint32_t buttons_prev;  // buttons at the start of the latest input_poll
  std::uint32_t stick;
  std::uint32_t stick_prev;    // stick at the start of the latest input_poll
  std::uint32_t went_down;     // buttons that went down during the latest input_poll
  std::uint32_t tapped;        // buttons pressed and released within it: held one tick
  SDL_Joystick* joystick;      // owned by the module; none when not opened
};

// Requests for the desktop view and the frame loop, never seen by the game logic.
constexpr std::uint32_t INPUT_REQ_PAUSE = 0x1;       // P or Pause (the pause action)
constexpr std::uint32_t INPUT_REQ_FULLSCREEN = 0x2;  // F11 or Alt+Enter
constexpr std::uint32_t INPUT_REQ_TURN = 0x4;        // F10
constexpr std::uint32_t INPUT_REQ_SCALE_UP = 0x8;    // = or the keypad's plus
constexpr std::uint32_t INPUT_REQ_SCALE_DOWN = 0x10; // - or the keypad's minus
constexpr std::uint32_t INPUT_REQ_FOCUS_LOST = 0x20; // input focus lost or window minimised
constexpr std::uint32_t INPUT_REQ_EXPOSED = 0x40;    // window uncovered, to be repainted
constexpr std::uint32_t INPUT_REQ_MUTE = 0x80;         // M (the mute action)
constexpr std::uint32_t INPUT_REQ_MUSIC_UP = 0x100;    // ]
constexpr std::uint32_t INPUT_REQ_MUSIC_DOWN = 0x200;  // [
constexpr std::uint32_t INPUT_REQ_EFFECTS_UP = 0x400;  // Shift+]
constexpr std::uint32_t INPUT_REQ_EFFECTS_DOWN = 0x800;  // Shift+[
// Where the mouse pointer is and what it adds to pad 0.
struct PointerState {
  int active;          // 1 from a move over the window until the pointer leaves it or
                       // a key or stick steers the paddle; a resting pointer never steers
  int seen;            // 1 while x and y hold where the pointer is over the window
  std::int32_t x, y;   // window pixels of the latest motion
  std::uint32_t steer;       // BTN_UP or BTN_DOWN handed in by input_steer this tick
  std::uint32_t steer_prev;  // steer as it stood at the start of the latest input_poll
};

// A mask that stands in for pad 0's whole state for one tick (input_hold_pad0).
struct HeldOverride {
  int active;          // 1 from input_hold_pad0 until the next input_poll
  std::uint32_t mask;
  std::uint32_t prev;  // the mask of the tick before, 0 before the first
};

struct InputState {
  std::array<PadState, PAD_COUNT> pads;
  int quit_request;  // 1 when a quit key or SDL_QUIT arrived during the latest poll
  std::uint32_t requests;  // INPUT_REQ_* bits gathered since the last input_take_requests
  ViewTurn turn;           // which way the arrows and sticks are read
  int mouse;         // 0: mouse events are ignored (--no-mouse)
  PointerState pointer;
  HeldOverride held_override;
  Keymap keymap;     // which key and joystick button does what
};

// Clears the pads and the pointer, turns the mouse on and opens joysticks 0 and 1 when
// present. A failed open leaves that pad without a joystick; nothing is reported.
void input_open();
// Closes every joystick input_open opened. The masks are left as they are.
void input_close();
// Clears the quit request, lets go of the buttons tapped in the previous poll, saves the
// masks as the previous ones, then applies every queued SDL event in queue order. A
// button pressed and released within one poll (a tap quicker than a tick) counts as
// pressed and held for this tick and is let go at the next poll.
void input_poll();
// Nonzero when Escape, Q or the window's close event arrived during the latest poll.
int input_quit_requested();
// The INPUT_REQ_* bits gathered by every poll since the previous call; clears them.
std::uint32_t input_take_requests();
// Reads arrows and sticks as the player sees them in this view (view_map_button);
// landscape is the game's own mapping. Releases every held direction, so a key held
// across the turn cannot leave a bit set that its release would no longer clear.
void input_set_view(ViewTurn turn);
// Buttons and stick directions held now; 0 for pads other than 0 and 1.
std::uint32_t input_held(int pad);
// Bits newly set in the button mask or the stick mask by the latest poll; 0 for pads
// other than 0 and 1. Has no side effects.
std::uint32_t input_pressed(int pad);

// From now on keys and joystick buttons mean what map says (input_open starts with
// keymap_default). Releases every held button, so none is left down under its old meaning.
void input_set_keymap(const Keymap& map);
// Adds INPUT_REQ_* bits as if their keys had been pressed (the page's own buttons).
void input_request(std::uint32_t requests);

// Turns the mouse on (nonzero) or off. Off, its motion and buttons change nothing.
void input_set_mouse(int on);
// The pointer as the latest poll left it.
PointerState input_pointer();
// Adds steering bits (BTN_UP or BTN_DOWN) to pad 0 from now until the next input_poll;
// they count as held, and as pressed when the previous tick had not steered that way.
void input_steer(std::uint32_t bits);
// From now until the next input_poll pad 0 reads as mask alone: input_held(0) is mask
// and input_pressed(0) the bits of mask missing from the mask given for the tick before.
// The live masks keep following their events underneath. A replay feeds the recorded
// masks this way, and a recording feeds back what it writes, so both see exactly what
// the simulator sees when it plays the file.
void input_hold_pad0(std::uint32_t mask);
