// Placeholder until the play operations land.
#include "stage/stage_play.h"
// Each operation here returns at once and changes nothing, so stage_tick tests ball and block
// counts set beforehand.
void paddle_step(Stage*) {}
void ball_launch(Stage*) {}
void balls_step(Stage*) {}
void ball_bounce_block(Ball*, const Block*) {}
void item_spawn(Stage*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void items_step(Stage*) {}
void balls_recall_step(Stage*) {}
