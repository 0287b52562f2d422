// Placeholder until the stage record lands.
#include "stage/stage.h"
Stage* stage_create(Display*) { return nullptr; }
void stage_destroy(Stage*) {}
void stage_new_game(Stage*) {}
void stage_set_score(Stage*, std::int32_t) {}
std::int32_t stage_score(const Stage*) { return 0; }
void stage_setup(Stage*, const char*, const char*, std::int32_t, std::int32_t, std::int32_t) {}
void stage_load_layout(Stage*, const char*) {}
void stage_load_picture(Stage*, const char*) {}
std::int32_t stage_tick(Stage*) { return 0; }
