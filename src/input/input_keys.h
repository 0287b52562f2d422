// What each key of the keyboard means to the game: quit, a request of the desktop view,
// or pad 0's bits. The one place that knows the keys, so a table of bindings can take
// the place of the fixed keys here without the rest of the input module changing.
#pragma once

#include <SDL.h>

#include <cstdint>

struct KeyMeaning {
  int quit;               // 1: the key asks to quit when pressed
  std::uint32_t request;  // INPUT_REQ_* the key asks for when pressed (input/input.h)
  std::uint32_t bits;     // pad 0's BTN_* as the player means them, before the view's turn
};

// The meaning of a key with the modifiers (KMOD_* bits) held with it; all zero for a key
// the game does not use. A key means one thing: Alt+Return is only the fullscreen
// request. Keys are told apart by symbol, so every keyboard layout plays alike.
KeyMeaning input_key_meaning(SDLKey sym, std::uint32_t mod);
