// Key events pushed onto SDL's queue for the input module to drain, shared by the tests
// of the view keys and the session.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

inline void push_key(SDLKey sym, bool down, SDLMod mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&e), 0);
}
