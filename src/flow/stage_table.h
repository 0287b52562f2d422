// The constant per-stage parameters, the stage picture list and the hi-score file.
#pragma once

#include "flow/gameflow.h"

#include <array>
#include <cstdint>

// Three parallel tables, indexed by stage number - 1.
struct StageTable {
  std::array<const char*, STAGE_COUNT> layout_file;
  std::array<std::int32_t, STAGE_COUNT> launch_speed;  // 1/1024 px per tick
  std::array<std::int32_t, STAGE_COUNT> top_speed;     // 1/1024 px per tick
};

extern const StageTable STAGE_TABLE;

// Fills flow->stage_pictures from "data/stagepic.dat".
void stage_pictures_load(GameFlow* flow);
// Fills flow->hiscores from "data/hiscore.dat".
void hiscores_load(GameFlow* flow);
// Writes flow->hiscores to "data/hiscore.dat" (atomically: old or new table on disk).
void hiscores_save(GameFlow* flow);
