// Placeholder until the game flow lands.
#include "flow/gameflow.h"
GameFlow* gameflow_create(Display*) { return nullptr; }
void gameflow_destroy(GameFlow*) {}
int gameflow_tick(GameFlow* flow, int) { return flow ? 1 : 0; }
void hide_all_sprites(GameFlow*) {}
void hiscore_insert(GameFlow*) {}
