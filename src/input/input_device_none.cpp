// The input device of a program fed only by recorded buttons (input_device.h): no event
// ever comes and no joystick is there.
#include "input/input_device.h"

bool input_device_next_event(SDL_Event*) { return false; }

int input_device_joystick_count() { return 0; }

SDL_Joystick* input_device_joystick_open(int) { return nullptr; }

void input_device_joystick_close(SDL_Joystick*) {}
