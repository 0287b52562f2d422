// Which key and which gamepad button does what: the table the player can change with
// "key ACTION KEY..." and "pad ACTION BUTTON..." lines, over the keys and buttons the
// game has always had. Pure: no SDL call, only SDL's key numbers and modifier bits.
//
// The actions are named as the player sees them: left, right, up and down in the view on
// show (upright, left is the game's up), launch (BTN_1), fast (BTN_3), pause and mute.
// A few keys are not the player's to change: Escape always quits, and the view and
// volume keys (F10, F11, Alt+Enter, - and =, [ and ]) stay what they are.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>

#include "fixed/view_geometry.h"

enum KeyAction {
  ACTION_LEFT,
  ACTION_RIGHT,
  ACTION_UP,
  ACTION_DOWN,
  ACTION_LAUNCH,
  ACTION_FAST,
  ACTION_PAUSE,
  ACTION_MUTE,
  ACTION_COUNT,
  // Not nameable in a line: Q quits until a line binds it, and joystick buttons 7 and 8
  // press BTN_7 and BTN_8, which no action names.
  ACTION_QUIT = ACTION_COUNT,
  ACTION_UNNAMED,
};
constexpr std::array<const char*, ACTION_COUNT> ACTION_NAMES = {"left",   "right", "up",    "down",
                                                                "launch", "fast",  "pause", "mute"};

constexpr int KEYMAP_LINE_KEYS = 8;                         // keys or buttons one line may name
constexpr int KEYMAP_MAX_BINDINGS = ACTION_COUNT * KEYMAP_LINE_KEYS + 8;
constexpr int KEYMAP_PAD_BUTTONS = 32;                      // pad buttons 0..31 can be bound

struct Binding {
  std::int32_t code;      // an SDLKey, or a joystick button number
  std::int32_t action;    // KeyAction
  std::uint32_t buttons;  // BTN_* bits as the player means them (directions not yet turned)
  std::int32_t line;      // the settings line that made it; 0 for the game's own
};

struct BindingTable {
  std::array<Binding, KEYMAP_MAX_BINDINGS> entries;
  std::int32_t count;
};

struct Keymap {
  BindingTable keys;
  BindingTable pad;  // both joysticks
};

// What one key or button does in a view: button bits for the pad (directions turned for
// the view), INPUT_REQ_* bits for the desktop, or a quit.
struct KeyMeaning {
  std::uint32_t buttons;
  std::uint32_t requests;
  int quit;
};

// Today's keys and buttons: arrows; Z, Space, Return and the keypad's Enter launch (X
// too, as BTN_2); C moves fast (V too, as BTN_4); P and Pause pause; M mutes; Q quits;
// joystick button n presses BTN_1 << n for n in 0..7.
Keymap keymap_default();

// The meaning of key sym (an SDLKey) with modifiers mod (KMOD_* bits), as the player sees
// the picture in turn.
// Escape quits whatever the table says; Alt+Return is fullscreen before anything else.
// A key the table leaves free may be one of a replay's (1..4, the full stop, Home).
KeyMeaning keymap_key(const Keymap& map, std::int32_t sym, std::uint32_t mod, ViewTurn turn);
// The meaning of joystick button number button (any pad) in turn.
KeyMeaning keymap_pad_button(const Keymap& map, int button, ViewTurn turn);

// Applies one settings line that starts with "key" or "pad" (begin..end, no line end),
// number being its line number. The line replaces the keys earlier lines gave that action
// and its default keys that press the action's own button; a default key that presses
// another button as well as acting (X: BTN_2, V: BTN_4, pad buttons 1, 3, 4 and 5) stays
// unless a line names it, since it starts runs too. A key the line names that another
// action had by default moves over, keeping the button it had when it stays with its own
// action. No keys at all leaves the action with none of those keys. Returns false and
// leaves map as it was, with the reason in error, for an unknown action or key name, a
// key the game keeps (Escape, the view and volume keys), a key an earlier line bound to
// another action, no action or more than KEYMAP_LINE_KEYS keys.
[[nodiscard]] bool keymap_apply_line(Keymap* map, const char* begin, const char* end, int number,
                                     std::string* error);

// The bindings in force as "key ACTION KEY..." and "pad ACTION BUTTON..." lines, one per
// action, which keymap_apply_line reads back into the same meanings, buttons included; an
// action left with none of its default keys is a line with no keys. A comment line names
// the quit keys.
std::string keymap_describe(const Keymap& map);

// One line (ending in a newline) for each action no key does any more, for the player to
// read on standard error; empty when every action has a key.
std::string keymap_unbound(const Keymap& map);

// SDL's own name of a key, spaces written as "_" ("left_shift"); none for a key SDL
// has no name for. key_from_name reads such a name back, ignoring case; false when
// there is no such key.
const char* key_name(SDLKey sym);
bool key_from_name(const char* begin, const char* end, SDLKey* sym);
