// input.cpp's events and joysticks from SDL (input_device.h).
#include "input/input_device.h"

// SDL_PollEvent also pumps the devices when the queue is empty, so calling this until false brings
// in fresh input.
bool input_device_next_event(SDL_Event* event) { return SDL_PollEvent(event) != 0; }

int input_device_joystick_count() { return SDL_NumJoysticks(); }

SDL_Joystick* input_device_joystick_open(int index) { return SDL_JoystickOpen(index); }

void input_device_joystick_close(SDL_Joystick* joystick) { SDL_JoystickClose(joystick); }
