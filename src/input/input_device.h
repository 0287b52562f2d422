// Where input.cpp's events and joysticks come from. Every program links exactly one
// implementation: input_device_sdl.cpp, SDL's event queue and joysticks (the game, the
// simulator, the tools), or input_device_none.cpp in a program that replays runs from
// their recorded buttons (the world server and its client), which then needs no SDL at
// all: no event ever comes and no joystick is there.
#pragma once

#include <SDL.h>

// Takes the next queued event into event; false when none is queued.
[[nodiscard]] bool input_device_next_event(SDL_Event* event);
int input_device_joystick_count();
// Joystick device index; none when it cannot be opened.
SDL_Joystick* input_device_joystick_open(int index);
void input_device_joystick_close(SDL_Joystick* joystick);
