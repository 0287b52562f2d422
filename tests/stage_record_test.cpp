// The Stage record and the layout file.
#include "stage/stage.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// An expected block. The index counts filled cells only, column by column; x and y are the block's
// centre in whole px.
struct Cell {
  int index;
  std::int32_t x, y, kind;
};

std::string repeat_lines(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line;
  return out;
}

// Scans the whole array, not just the first block_count entries, so a stale block past the count
// shows up. Summing works because active is 0 or 1.
int active_blocks(const Stage& s) {
  int n = 0;
  for (const Block& b : s.blocks) n += b.active;
  return n;
}

}  // namespace

TEST(StageLayout, FileLinesBecomeColumnsOfBlocks) {
  struct Case {
    const char* name;
    std::string text;
    std::int32_t count;
    std::vector<Cell> cells;
  };
  // The 7 is character 255. It has to land at the top of the second column, x 392, so one column
  // takes at most 254 characters of a line and the rest spills into the next.
  const std::string long_line = std::string(254, '0') + "7" + std::string(45, '0') + "\n";
  // Line c, from 0, becomes the column at x = 408 - 16c, and character r the row at y = 16 + 32r:
  // index 191 is at 408 - 16*23 = 40 and 16 + 32*7 = 240. The digit is the kind; a 0 or a
  // non-digit uses up its cell but adds no block. In the NUL case the length 4 keeps the bytes
  // after the NUL, and the split literal stops \0 and 1 from joining into one octal escape.
  const std::vector<Case> cases = {
      {"full field", repeat_lines("11111111\n", 24), 192,
       {{0, 408, 16, 1}, {7, 408, 240, 1}, {8, 392, 16, 1}, {191, 40, 240, 1}}},
      {"25th line never read", repeat_lines("\n", 24) + "11111111\n", 0, {}},
      {"short line", "1234\n", 4, {{0, 408, 16, 1}, {1, 408, 48, 2}, {2, 408, 80, 3}, {3, 408, 112, 4}}},
      {"only eight cells count", "0000000000009\n", 0, {}},
      {"empty line uses a column", "\n1\n", 1, {{0, 392, 16, 1}}},
      {"long line continues as the next column", long_line + "1\n", 2,
       {{0, 392, 16, 7}, {1, 376, 16, 1}}},
      {"CRLF line ends", "12\r\n3\r\n", 3, {{0, 408, 16, 1}, {1, 408, 48, 2}, {2, 392, 16, 3}}},
      {"other characters leave cells empty", "a1 9x\n", 2, {{0, 408, 48, 1}, {1, 408, 112, 9}}},
      {"last line without line end", "\n\n56", 2, {{0, 376, 16, 5}, {1, 376, 48, 6}}},
      {"NUL ends the line's text", std::string("1\0" "1\n", 4) + "2\n", 2,
       {{0, 408, 16, 1}, {1, 392, 16, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before write_file(), whose path is relative to the working directory.
    TempWorkDir dir;
    write_file("data/layout.dat", c.text);
    StagePtr stage(stage_create(nullptr));
    ASSERT_NE(stage, nullptr);
    // Entries left over from an earlier stage must not survive the load.
    for (Block& b : stage->blocks) b.active = 1;
    stage_load_layout(stage.get(), "data/layout.dat");
    EXPECT_EQ(stage->block_count, c.count);
    EXPECT_EQ(stage->blocks_left, c.count);
    EXPECT_EQ(active_blocks(*stage), c.count);
    for (int i = 0; i < c.count; ++i) {
      const Block& b = stage->blocks[i];
      EXPECT_EQ(b.height, 32);
      EXPECT_EQ(b.width, 16);
      EXPECT_EQ(b.value, 10);
    }
    for (const Cell& cell : c.cells) {
      const Block& b = stage->blocks[cell.index];
      EXPECT_EQ(b.x, cell.x) << "block " << cell.index;
      EXPECT_EQ(b.y, cell.y) << "block " << cell.index;
      EXPECT_EQ(b.kind, cell.kind) << "block " << cell.index;
    }
  }
}

TEST(StageLayout, MissingFileIsReportedAndLeavesNoBlocks) {
  TempWorkDir dir;
  // A full field is loaded first, so that the failed load has 192 blocks to clear.
  write_file("data/full.dat", repeat_lines("11111111\n", 24));
  StagePtr stage(stage_create(nullptr));
  stage_load_layout(stage.get(), "data/full.dat");
  ASSERT_EQ(stage->block_count, 192);

  testing::internal::CaptureStdout();
  stage_load_layout(stage.get(), "data/block_99.dat");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "File not found - data/block_99.dat\n");
  EXPECT_EQ(stage->block_count, 0);
  EXPECT_EQ(stage->blocks_left, 0);
  EXPECT_EQ(active_blocks(*stage), 0);
}

TEST(StageRecord, CreateClearsEverythingAndNewGameSetsRunDefaults) {
  Display* marker = reinterpret_cast<Display*>(0x10);
  StagePtr stage(stage_create(marker));
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->display, marker);
  // Compared byte by byte, so a field added to Stage is covered too. The display is copied in
  // first because it is the one value expected to differ from zero.
  Stage zero{};
  zero.display = marker;
  EXPECT_EQ(std::memcmp(stage.get(), &zero, sizeof(Stage)), 0);

  stage_new_game(stage.get());
  EXPECT_EQ(stage->balls_in_stock, 10);
  EXPECT_EQ(stage->paddle_x, 24);
  // 128 px, the middle of the paddle's range of 28 to 228 px.
  EXPECT_EQ(stage->paddle_y, 131072);
  EXPECT_EQ(stage->paddle_motion, 0);

  stage_set_score(stage.get(), 4560);
  EXPECT_EQ(stage_score(stage.get()), 4560);
  stage_destroy(nullptr);
}

TEST(StageRecord, SetupPreparesOneStageAndKeepsWhatCarriesOver) {
  struct Case {
    std::int32_t paddle_y_before, paddle_y_after;
  };
  constexpr Case cases[] = {
      {131072, 131072}, {28672, 28672}, {233472, 233472},  // inside [28, 228] px: unchanged
      {28671, 28672},   {0, 28672},     {-5000, 28672},    // above the field top
      {233473, 233472}, {262144, 233472},                  // below the field bottom
  };
  TempWorkDir dir;
  write_file("data/block_03.dat", "1\n\n11\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paddle_y_before);
    StagePtr stage(stage_create(nullptr));
    stage_new_game(stage.get());
    // These values differ from a fresh stage, so the checks below can tell a field that setup
    // resets from one it keeps.
    stage->score = 1230;
    stage->balls_in_stock = 7;
    stage->paddle_y = c.paddle_y_before;
    stage->paddle_motion = 2;
    stage->state = STAGE_STATE_END;
    stage->state_ticks = 55;
    stage->result = STAGE_RESULT_CLEARED;
    stage->music_started = 1;
    stage->balls_in_play = 2;
    stage->balls[0].active = 1;
    stage->balls[9].active = 1;
    stage->items[0].active = 1;
    stage->items[127].active = 1;

    // The fresh folder holds no data/none.png and the stage has no display, yet setup must still
    // prepare everything checked below.
    stage_setup(stage.get(), "data/block_03.dat", "data/none.png", 2048, 4096, 3);

    EXPECT_EQ(stage->paddle_y, c.paddle_y_after);
    EXPECT_EQ(stage->state, STAGE_STATE_START);
    EXPECT_EQ(stage->stage_number, 3);
    EXPECT_EQ(stage->music_started, 0);
    // One block from the first line, none from the empty one and two from the third.
    EXPECT_EQ(stage->block_count, 3);
    EXPECT_EQ(stage->launch_speed, 2048);
    EXPECT_EQ(stage->top_speed, 4096);
    EXPECT_EQ(stage->paddle_length, 56);
    EXPECT_EQ(stage->balls_in_play, 0);
    for (const Ball& b : stage->balls) EXPECT_EQ(b.active, 0);
    for (const ScoreItem& item : stage->items) EXPECT_EQ(item.active, 0);
    // Left alone for the next stage and the game flow.
    EXPECT_EQ(stage->score, 1230);
    EXPECT_EQ(stage->balls_in_stock, 7);
    EXPECT_EQ(stage->paddle_x, 24);
    EXPECT_EQ(stage->paddle_motion, 2);
    // The tick count stays at 55 although the state is now START, so nothing may rely on setup to
    // zero it.
    EXPECT_EQ(stage->state_ticks, 55);
    EXPECT_EQ(stage->result, STAGE_RESULT_CLEARED);
  }
}
