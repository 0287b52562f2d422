// Placeholder until the screens land.
#include "flow/screens.h"
void title_screen_draw(GameFlow*) {}
void ranking_draw(GameFlow*) {}
void ending_screen_draw(GameFlow*) {}
void number_draw(GameFlow*, int, int, int, int, int) {}
