// Turns a change of the held pad-0 mask into the SDL events a player's keyboard and
// joystick would have sent, so the game's own input module sees real events.
#pragma once

#include <SDL.h>

#include <cstdint>

// At most one event per synthesised bit.
constexpr int SIM_MAX_MASK_EVENTS = 12;

// Fills out with the events that change the held mask from `from` to `to`, lowest bit
// first: bits 0x1..0x80 as key events (Up, Down, Left, Right, z, x, c, v), bits
// 0x100..0x800 as joystick 0 button 4..7 events. Returns how many were written.
int sim_mask_events(std::uint32_t from, std::uint32_t to, SDL_Event out[SIM_MAX_MASK_EVENTS]);

// Pushes those events onto SDL's queue for the next input_poll. Returns 0, or -1 when
// SDL refused one (a full queue).
int sim_push_mask_events(std::uint32_t from, std::uint32_t to);
