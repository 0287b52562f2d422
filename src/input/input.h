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

#include "fixed/buttons.h"
#include "fixed/view_geometry.h"
#include "input/keymap.h"

#include <array>
#include <cstdint>

constexpr int PAD_COUNT = 2;
constexpr int STICK_THRESHOLD = 20000;  // an axis counts only strictly beyond +-20000
constexpr int JOY_BUTTON_COUNT = 8;     // buttons 0..7 map to BTN_1..BTN_8

// Every device that feeds a pad keeps its own bits, and a query ORs the sources of its
// pad: letting go of a mouse button never lets go of a key that is still down. A further
// device is one more entry here and in INPUT_SOURCE_PADS.
enum InputSourceId : int {
  SOURCE_KEYS = 0,   // the keyboard: arrows and buttons
  SOURCE_MOUSE = 1,  // the mouse's buttons (its steering comes through input_steer)
  SOURCE_STEER = 2,  // the pointer's steering, handed in anew every tick
  SOURCE_JOY0 = 3,   // joystick 0: buttons and stick
  SOURCE_JOY1 = 4,   // joystick 1: buttons and stick
  SOURCE_TOUCH = 5,  // a page's fingers and mouse (input/touch.h), handed in anew every tick
  INPUT_SOURCE_COUNT = 6,
};
// The pad each source feeds.
constexpr std::array<int, INPUT_SOURCE_COUNT> INPUT_SOURCE_PADS{0, 0, 0, 0, 1, 0};

struct InputSource {
  std::uint32_t held;       // bits held now, a tap of the latest poll included
  std::uint32_t held_prev;  // held at the start of the latest input_poll
  std::uint32_t went_down;  // bits that went down during the latest input_poll
  std::uint32_t tapped;     // bits pressed and released within it: held this tick only
};

// Where the mouse pointer is. What it adds to pad 0 is handed back by input_steer.
struct PointerState {
  int active;          // 1 from a move over the window, or the pointer coming into it,
                       // until it leaves, a key or stick steers the paddle or the view
                       // changes; a resting pointer never steers
  int seen;            // 1 while x and y hold where the pointer is over the window
  int known;           // 1 once x and y hold a place the pointer has been over the window
  std::int32_t x, y;   // window pixels of the latest motion
};

// A mask that stands in for pad 0's whole state for one tick (input_hold_pad0).
struct HeldOverride {
  int active;          // 1 from input_hold_pad0 until the next input_poll
  std::uint32_t mask;
  std::uint32_t prev;  // the mask of the tick before, 0 before the first
};

// Keys, mouse clicks and mouse moves in the order they came, for a screen that needs
// more than the button masks (the stage editor: digits, Delete, Ctrl+S, where a click
// landed and where a drag went). Only kept while typing is on; the masks and requests
// are fed as ever besides.
constexpr int TYPED_MAX = 32;  // events of one poll beyond this are dropped
// Moves fill no more than this much of the queue; beyond it a move takes the place of a
// move just before it, so a quick mouse never crowds out a key or a button let go.
constexpr int TYPED_MOVES_MAX = TYPED_MAX / 2;
// TYPED_CLOSE: the window's close button (or the system asking the game to end), which
// while typing is the screen's to answer, so that nothing unsaved goes unasked.
enum TypedKind : std::int32_t {
  TYPED_KEY = 0,
  TYPED_MOUSE_DOWN = 1,
  TYPED_MOUSE_UP = 2,
  TYPED_MOUSE_MOVE = 3,
  TYPED_CLOSE = 4,
};
struct TypedEvent {
  std::int32_t kind;
  std::int32_t sym;     // SDLKey of TYPED_KEY
  std::int32_t mod;     // SDLMod of TYPED_KEY
  std::int32_t button;  // SDL_BUTTON_* of a mouse button event
  std::int32_t x, y;    // window pixels of a mouse event
};
struct TypedQueue {
  int on;     // 1: keys and clicks are queued, and Escape and Q no longer ask to quit
  int count;  // events of the latest poll
  std::array<TypedEvent, TYPED_MAX> events;
};

struct InputState {
  std::array<InputSource, INPUT_SOURCE_COUNT> sources;
  std::array<SDL_Joystick*, PAD_COUNT> joysticks;  // owned; none when not opened
  int quit_request;  // 1 when a quit key or SDL_QUIT arrived during the latest poll
  std::uint32_t requests;  // INPUT_REQ_* bits gathered since the last input_take_requests
  ViewTurn turn;           // which way the arrows and sticks are read
  int mouse;         // 0: mouse events are ignored (--no-mouse)
  PointerState pointer;
  int pointer_placing;  // 1 from input_open or input_set_view to the end of the next
                        // poll: its first motion only places the pointer
  HeldOverride held_override;
  TypedQueue typed;
  Keymap keymap;     // which key and joystick button does what
  int any_down;      // 1 when a key, mouse button or joystick button went down during the latest poll
};

// Clears every source and the pointer, turns the mouse on and opens joysticks 0 and 1 when
// present. A failed open leaves that pad without a joystick; nothing is reported.
void input_open();
// Closes the joysticks and opens joysticks 0 and 1 again as they are now: a pad plugged
// in after input_open (a browser shows one only once it is used) starts to count. The
// masks are left as they are.
void input_reopen_joysticks();
// Closes every joystick input_open opened. The masks are left as they are.
void input_close();
// Clears the quit request, lets go of the buttons tapped in the previous poll, saves each
// source's bits as its previous ones, then applies every queued SDL event in queue order.
// A key or button (keyboard, mouse or joystick) pressed and released within one poll (a
// tap quicker than a tick) counts as pressed and held for this tick and is let go at the
// next poll.
void input_poll();
// Nonzero when Escape, Q or the window's close event arrived during the latest poll.
int input_quit_requested();
// The INPUT_REQ_* bits gathered by every poll since the previous call; clears them.
std::uint32_t input_take_requests();
// Call after every new video mode (and once after the first): the window was made anew.
// Reads arrows and sticks as the player sees them in this view (view_map_button);
// landscape is the game's own mapping. Releases every held direction, so a key held
// across the turn cannot leave a bit set that its release would no longer clear. The
// pointer stops steering, and the next poll takes its first report as the window
// appearing under the pointer, not as a movement.
void input_set_view(ViewTurn turn);
// The bits every source of the pad holds now, combined; 0 for pads other than 0 and 1.
std::uint32_t input_held(int pad);
// The bits some source of the pad newly holds since the start of the latest poll (a bit
// one device newly holds is pressed even while another holds it too); 0 for pads other
// than 0 and 1. Has no side effects.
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
// Adds a page's touch and mouse bits (input/touch.h) to pad 0 from now until the next
// input_poll; they count as held, and as pressed where the previous tick lacked them.
void input_touch(std::uint32_t bits);
// From now until the next input_poll pad 0 reads as mask alone: input_held(0) is mask
// and input_pressed(0) the bits of mask missing from the mask given for the tick before.
// The live masks keep following their events underneath. A replay feeds the recorded
// masks this way, and a recording feeds back what it writes, so both see exactly what
// the simulator sees when it plays the file.
void input_hold_pad0(std::uint32_t mask);
// Nonzero when any key, mouse button or joystick button went down during the latest poll,
// whatever it means, or a page's finger newly touches (input_touch): what ends the
// title's demo. Replayed masks (input_hold_pad0) do not count.
int input_any_down();
// Forgets the mask given for the tick before, as input_open does: the next
// input_hold_pad0 counts every bit it holds as pressed. A replay that starts again from
// its first tick calls it.
void input_hold_pad0_forget();

// Turns the typed-event queue on (nonzero) or off. On, every key pressed, every mouse
// button pressed or let go and every mouse move is queued by input_poll, and Escape, Q
// and the window's close button reach the queue instead of asking to quit.
void input_set_typing(int on);
// Queues one event after those of the latest input_poll, as if it had polled it: how a
// page hands over the clicks its own pointer rule made. Nothing while typing is off.
void input_typed_add(const TypedEvent& event);
// Nonzero when key sym with modifiers mod quits by the keys in force (Escape always, Q
// unless a settings line bound it to an action): how a typist tells a quit key from a
// letter.
int input_key_quits(std::int32_t sym, std::int32_t mod);
// The events the latest input_poll queued, oldest first; i outside 0..count-1 gives none.
int input_typed_count();
const TypedEvent* input_typed_at(int i);
