/*
 * Turns one SDL key and its modifiers into a KeyMeaning by trying three lookups in turn: quit,
 * request, then button. The first that answers wins, so at most one part of the result is nonzero,
 * and an unlisted key gives all zeros.
 */
#include "input/input_keys.h"

#include "input/input.h"

namespace {

bool quit_key(SDLKey sym) { return sym == SDLK_ESCAPE || sym == SDLK_q; }

// Alt+Return takes Return before any other meaning of it.
std::uint32_t request_key(SDLKey sym, std::uint32_t mod) {
  switch (sym) {
    case SDLK_p: return INPUT_REQ_PAUSE;
    case SDLK_PAUSE: return INPUT_REQ_PAUSE;
    case SDLK_F11: return INPUT_REQ_FULLSCREEN;
    // KMOD_ALT matches either Alt key. Without Alt the 0 lets input_key_meaning go on to
    // button_key, where Return becomes BTN_1.
    case SDLK_RETURN: return (mod & KMOD_ALT) != 0 ? INPUT_REQ_FULLSCREEN : 0;
    case SDLK_F10: return INPUT_REQ_TURN;
    case SDLK_EQUALS: return INPUT_REQ_SCALE_UP;
    case SDLK_KP_PLUS: return INPUT_REQ_SCALE_UP;
    case SDLK_MINUS: return INPUT_REQ_SCALE_DOWN;
    case SDLK_KP_MINUS: return INPUT_REQ_SCALE_DOWN;
    default: return 0;
  }
}

std::uint32_t button_key(SDLKey sym) {
  switch (sym) {
    case SDLK_UP: return BTN_UP;
    case SDLK_DOWN: return BTN_DOWN;
    case SDLK_LEFT: return BTN_LEFT;
    case SDLK_RIGHT: return BTN_RIGHT;
    case SDLK_z: return BTN_1;
    case SDLK_SPACE: return BTN_1;
    case SDLK_RETURN: return BTN_1;  // the first key most players try on the title
    case SDLK_KP_ENTER: return BTN_1;
    case SDLK_x: return BTN_2;
    case SDLK_c: return BTN_3;
    case SDLK_v: return BTN_4;
    default: return 0;
  }
}

}  // namespace

KeyMeaning input_key_meaning(SDLKey sym, std::uint32_t mod) {
  if (quit_key(sym)) return {1, 0, 0};
  if (const std::uint32_t request = request_key(sym, mod); request != 0) return {0, request, 0};
  return {0, 0, button_key(sym)};
}
