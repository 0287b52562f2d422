// The calls of the renderer's logic half (the sprite table, the image bank) that reach
// the video library. Every program links exactly one implementation:
// render_device_sdl.cpp where pictures are loaded and drawn (the game, the simulator,
// the tools), render_device_none.cpp in a program that replays runs and never shows
// them (the world server and its client), which then needs no video library at all.
// A display made by display_create_logic or display_create_unseen works on either.
#pragma once

#include <SDL.h>

// Frees a surface this program made; accepts none.
void surface_release(SDL_Surface* surface);
// image_load (display.h) is the other: the none half loads nothing, and is never asked
// to, as a display for the logic alone loads no picture.
