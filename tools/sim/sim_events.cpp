/*
 * Compares two held masks bit by bit and builds one SDL key or joystick event for each bit that
 * differs, then queues those events in the same order.
 */
#include "sim_events.h"

#include <array>

namespace {

constexpr std::array<SDLKey, 8> KEY_OF_BIT = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT,
                                              SDLK_z,  SDLK_x,    SDLK_c,    SDLK_v};
constexpr int FIRST_JOY_BIT = 8;     // 0x100 is joystick button 4
constexpr int FIRST_JOY_BUTTON = 4;

}  // namespace

int sim_mask_events(std::uint32_t from, std::uint32_t to, SDL_Event out[SIM_MAX_MASK_EVENTS]) {
  int n = 0;
  for (int bit = 0; bit < SIM_MAX_MASK_EVENTS; ++bit) {
    const std::uint32_t b = 1u << bit;
    // Going from 0x01 to 0x21 yields just the x key press, since Up is held in both masks.
    if ((from & b) == (to & b)) continue;
    const bool down = (to & b) != 0;
    SDL_Event e{};
    if (bit < FIRST_JOY_BIT) {
      e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.which = 0;
      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = KEY_OF_BIT[bit];
    } else {
      e.jbutton.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
      e.jbutton.which = 0;
      // Bit 8 gives button 4 + 8 - 8 = 4, and bit 11 gives 7.
      e.jbutton.button = static_cast<Uint8>(FIRST_JOY_BUTTON + bit - FIRST_JOY_BIT);
      e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    }
    out[n++] = e;
  }
  return n;
}

int sim_push_mask_events(std::uint32_t from, std::uint32_t to) {
  SDL_Event events[SIM_MAX_MASK_EVENTS];
  const int n = sim_mask_events(from, to, events);
  for (int i = 0; i < n; ++i) {
    // Events pushed before a refusal stay queued.
    if (SDL_PushEvent(&events[i]) != 0) return -1;
  }
  return 0;
}
