// Placeholder until the transformed path lands.
#include "render/rotozoom.h"
void sprite_draw_rotozoom(Display*, const Sprite*) {}
