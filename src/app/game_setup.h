// What the game opens at start-up, the same for every platform it is built for: the
// desktop's entry point and the browser's both read these.
#pragma once

#include <SDL.h>

constexpr Uint32 SDL_SUBSYSTEMS = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK;
static_assert(SDL_SUBSYSTEMS == 0x231);
constexpr int SCREEN_WIDTH = 480;
constexpr int SCREEN_HEIGHT = 272;
constexpr int SCREEN_BPP = 32;
constexpr const char* WINDOW_CAPTION = "ZELQ - block";
constexpr unsigned RANDOM_SEED = 1;  // every run draws the same pseudo-random sequence
