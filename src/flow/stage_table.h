// The constant per-stage parameters, the stage picture list and the hi-score file.
#pragma once

#include "flow/gameflow.h"
#include "platform/atomic_file.h"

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
// Lines are read with a buffer of this size: at most 254 characters at once, the rest
// of a longer line comes as the next line.
constexpr int STAGEPIC_LINE_BUFFER = 255;

// Fills pictures from "data/stagepic.dat"; a missing file prints
// "File not found - stagepic.dat" and leaves every path empty. The game flow and the
// stage editor's backdrop read the list this one way.
void stage_pictures_load_file(StagePictures& pictures);
// stage_pictures_load_file into flow->stage_pictures.
void stage_pictures_load(GameFlow* flow);
// Fills flow->hiscores from "data/hiscore.dat"; a missing file, or one that is not a
// regular file (never waited on), prints "File can't open - hiscore.dat" and gives five
// zeros.
void hiscores_load(GameFlow* flow);
// Writes flow->hiscores to "data/hiscore.dat" with hiscores_file_save. A failed save
// prints "File can't open - hiscore.dat" and leaves the old file as it was; a successful
// one is then reported to the platform (platform_hiscore_saved), which keeps it where it
// lasts. Returns true when the file holds the table.
bool hiscores_save(GameFlow* flow);

// A ranking file read again before a save, as another game may have saved it meanwhile.
enum RankingRead {
  RANKING_READ = 0,     // read; out holds its table
  RANKING_MISSING,      // no file (nor a link's end): out is left alone
  RANKING_UNREADABLE,   // a pipe, a folder, no permission: out is left alone, one line said so
};
// Reads the ranking at path into out without waiting on it; which names it in the line on
// standard error ("the ranking", "the set's ranking") when it cannot be read.
RankingRead hiscores_read_again(const std::string& path, const char* which, Hiscores* out);
// Both tables in one: every score as many times as the table holding it more often holds
// it, highest first, the five highest kept. Two games that loaded the same ranking and
// each added runs keep the entries of both, and the entries they share once.
Hiscores hiscores_merge(const Hiscores& a, const Hiscores& b);

// The ranking as its file holds it: the five entries as "%d\n" each. The one writer of
// the text, for the game's ranking and a set's.
std::string hiscores_text(const Hiscores& hiscores);
// Replaces the ranking file at path by the rule for every file the game writes
// (atomic_file_replace): the file holds the old or the new table, never a part; a link
// stays a link and its end gets the table; a file without write permission, a folder or
// a pipe is refused.
[[nodiscard]] AtomicResult hiscores_file_save(const std::string& path, const Hiscores& hiscores);

// The readers behind the loads, over any open stream (the caller keeps the stream).
// Up to ten lines, each cut at its first LF, CR or BEL; missing lines are "".
void stage_pictures_read(std::FILE* file, StagePictures& pictures);
// Five numbers separated by any white space; from the first entry that is not a number
// on, every entry is 0. Numbers beyond the int range are clamped to it.
void hiscores_read(std::FILE* file, Hiscores& hiscores);
