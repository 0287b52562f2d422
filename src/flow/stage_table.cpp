// Placeholder until the stage table and files land.
#include "flow/stage_table.h"
const StageTable STAGE_TABLE{};
void stage_pictures_load(GameFlow*) {}
void hiscores_load(GameFlow*) {}
void hiscores_save(GameFlow*) {}
