// Placeholder until the stage screen lands.
#include "stage/stage_draw.h"
void stage_draw_play(Stage*) {}
void stage_draw_clear(Stage*) {}
void stage_draw_game_over(Stage*) {}
void draw_background(Stage*) {}
void draw_frame(Stage*) {}
void draw_paddle(Stage*) {}
void draw_balls(Stage*) {}
void draw_blocks(Stage*) {}
void draw_items(Stage*) {}
void draw_score_panel(Stage*) {}
void draw_stage_banner(Stage*) {}
void draw_clear_banner(Stage*) {}
void draw_game_over_banner(Stage*) {}
