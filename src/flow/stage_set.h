// Stages from outside the game's own list: a set folder of layouts (--stages) or one
// stage from a stage code (--play-code). The game flow plays a set in place of its ten
// stages; each stage keeps its number's speeds and picture, and a set keeps its own
// ranking file, never the game's.
#pragma once

#include "flow/gameflow.h"
#include "flow/stage_table.h"
#include "stage/layout_text.h"

#include <array>
#include <cstdint>
#include <string>

struct StageSetEntry {
  int number;  // 1..STAGE_COUNT: the speeds and picture this stage takes
  StageLayout layout;
};

struct StageSet {
  int count;  // stages in play order, 1..STAGE_COUNT
  std::array<StageSetEntry, STAGE_COUNT> stages;
  int skip_title;            // 1: the game goes straight into the first stage
  std::string ranking_path;  // the set's own hiscore file; "": the ranking is not kept
  std::string name;          // the set's name (stage_set_name of its folder); "" for a code
};

// The set folder's layout file for a stage number: DIR/"block_NN.dat".
std::string stage_set_layout_path(const std::string& dir, int number);
// Reads a layout file as the stage loader does, opened without waiting. Returns 1 when
// read (standard, when not none, says whether the file is byte for byte the standard
// form), 0 when there is no such file, -1 when it cannot be read or is not a regular file
// (a folder, pipe or device), with the reason in why. layout is changed only on 1.
int stage_layout_file_read(const std::string& path, StageLayout* layout, bool* standard, std::string* why);
// Reads DIR/block_01.dat .. block_10.dat in number order; numbers missing are left out.
// Returns false with a one-line reason in error when the folder holds none of them or
// one of them cannot be read. ranking_path stays "", skip_title 0.
[[nodiscard]] bool stage_set_load_dir(const std::string& dir, StageSet* out, std::string* error);
// One layout as stage 1 (its speeds and picture), entered at once and without a ranking.
StageSet stage_set_of_layout(const StageLayout& layout);
// stage_set_of_layout of a stage code. Returns false with the code's fault in error.
[[nodiscard]] bool stage_set_from_code(const std::string& code, StageSet* out, std::string* error);

// The set's name for a file name: the folder's last part, every character other than
// letters, digits, '-', '_' and '.' made '_', a leading '.' made '_', at most 64
// characters; "set" when nothing is left.
std::string stage_set_name(const std::string& dir);
// The set's ranking file under the player's data folder ("" gives "").
std::string stage_set_ranking_path(const std::string& data_folder, const std::string& name);

// The ranking file: read as the game's own is read (a missing file gives five zeros) and
// written whole through the atomic writer, its folder made when needed. A failed save
// prints one line on standard error and keeps the old file.
void stage_set_ranking_load(const std::string& path, Hiscores* hiscores);
// Returns true when the file holds hiscores (path "": false, nothing kept).
bool stage_set_ranking_save(const std::string& path, const Hiscores& hiscores);
