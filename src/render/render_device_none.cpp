// The render calls of a program that never shows a picture (the world server and its
// client): no surface is ever made, so there is none to free and none to load into.
#include "render/render_device.h"

#include "render/display.h"

void surface_release(SDL_Surface*) {}

void image_load(ImageBank*, int, const char*, SDL_Surface*, int) {}
