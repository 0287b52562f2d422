// The scaled and rotated drawing path, for sprites whose scale or angle differ from
// 1.0, 1.0 and 0.0. Renders into a temporary 32-bit buffer by inverse mapping in
// fixed point and blits it centred on the sprite's unscaled rectangle.
#pragma once

#include "render/display.h"

void sprite_draw_rotozoom(Display* display, const Sprite* sprite);
