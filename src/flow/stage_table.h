// The constant per-stage parameters, the stage picture list and the hi-score file.
#pragma once

#include "flow/gameflow.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

// Three parallel tables, indexed by stage number - 1.
struct StageTable {
  std::array<const char*, STAGE_COUNT> layout_file;
  std::array<std::int32_t, STAGE_COUNT> launch_speed;  // 1/1024 px per tick
  std::array<std::int32_t, STAGE_COUNT> top_speed;     // 1/1024 px per tick
};

extern const StageTable STAGE_TABLE;

using StagePictures = std::array<std::array<char, PATH_SIZE>, STAGE_COUNT>;
using Hiscores = std::array<int, HISCORE_COUNT>;

constexpr const char* SHEET_PATH = "data/parts00.png";  // the sprite sheet, image slot 0
constexpr const char* STAGEPIC_PATH = "data/stagepic.dat";
constexpr const char* HISCORE_PATH = "data/hiscore.dat";
// The new table is written to an exclusive temporary file beside HISCORE_PATH and
// renamed over it (atomic_file_write), so the file on disk is always a whole table, old
// or new. When HISCORE_PATH is a symbolic link, its target is the file replaced.
constexpr int HISCORE_MAX_LINKS = 40;
// Lines are read with a buffer of this size: at most 254 characters at once, the rest
// of a longer line comes as the next line.
constexpr int STAGEPIC_LINE_BUFFER = 255;

// Fills pictures from "data/stagepic.dat"; a missing file prints
// "File not found - stagepic.dat" and leaves every path empty. The game flow and the
// stage editor's backdrop read the list this one way.
void stage_pictures_load_file(StagePictures& pictures);
// stage_pictures_load_file into flow->stage_pictures.
void stage_pictures_load(GameFlow* flow);
// Fills flow->hiscores from "data/hiscore.dat"; a missing file prints
// "File can't open - hiscore.dat" and gives five zeros.
void hiscores_load(GameFlow* flow);
// Writes flow->hiscores to "data/hiscore.dat" atomically: the file holds the old or the
// new table, never a part. A symbolic link stays a link and its target gets the table.
// Where the folder takes no new file but the file is writable, the file is rewritten in
// place. A file without write permission is respected. A failed save prints
// "File can't open - hiscore.dat" and leaves the old file as it was; a successful one,
// by either path, is then reported to the platform (platform_hiscore_saved), which
// keeps it where it lasts.
void hiscores_save(GameFlow* flow);
// The file a save writes: path itself, or the end of its chain of symbolic links (which
// need not exist yet). Relative links are taken from the link's own folder.
std::string hiscore_target_path(const char* path);

// The readers behind the loads, over any open stream (the caller keeps the stream).
// Up to ten lines, each cut at its first LF, CR or BEL; missing lines are "".
void stage_pictures_read(std::FILE* file, StagePictures& pictures);
// Five numbers separated by any white space; from the first entry that is not a number
// on, every entry is 0. Numbers beyond the int range are clamped to it.
void hiscores_read(std::FILE* file, Hiscores& hiscores);
// Writes the five entries as "%d\n" each. Returns 1 when every write succeeded.
[[nodiscard]] int hiscores_write(std::FILE* file, const Hiscores& hiscores);
