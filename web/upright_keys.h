// The page shows the picture turned a quarter turn counterclockwise, so the arrow keys
// are turned with it: each arrow moves things the way it points on the player's screen.
//
// This is the only place the browser build turns keys. Once the input module turns
// keys for the upright view itself, upright_keys_turn_queued goes and the browser
// selects that view instead.
#pragma once

#include <SDL.h>

// Upright: Left is the game's Up, Right its Down, Up its Right, Down its Left. Every
// other key is returned as it is.
constexpr SDLKey upright_arrow_key(SDLKey sym) {
  switch (sym) {
    case SDLK_LEFT: return SDLK_UP;
    case SDLK_RIGHT: return SDLK_DOWN;
    case SDLK_UP: return SDLK_RIGHT;
    case SDLK_DOWN: return SDLK_LEFT;
    default: return sym;
  }
}

// Call right before input_poll: turns the arrow keys of every queued key event, keeping
// the queue's order.
void upright_keys_turn_queued();
