// The stage layout file: one text line per column of blocks, right-hand column first,
// one character per cell from the top down.
#include "stage/stage.h"

#include "stage/field_grid.h"
#include "stage/layout_text.h"
#include "platform/regular_file.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::int32_t BLOCK_VALUE = 10;

static_assert(LAYOUT_COLUMNS * LAYOUT_CELLS <= MAX_BLOCKS, "a full layout must fit the block table");

void clear_blocks(Stage* stage) {
  for (Block& block : stage->blocks) block.active = 0;
}

}  // namespace

void stage_fill_layout(Stage* stage, const StageLayout& layout) {
  clear_blocks(stage);
  std::int32_t count = 0;
  for (int column = 0; column < LAYOUT_COLUMNS; ++column) {
    const std::int32_t x = grid_centre_x(column);
    for (int cell = 0; cell < LAYOUT_CELLS; ++cell) {
      const std::int32_t kind = layout.cells[column][cell];
      if (kind < 1 || kind > LAYOUT_KIND_MAX) continue;
      Block& block = stage->blocks[count];
      block.active = 1;
      block.height = GRID_CELL_H;
      block.width = GRID_CELL_W;
      block.x = x;
      block.y = grid_centre_y(cell);
      block.kind = kind;
      block.value = BLOCK_VALUE;
      ++count;
    }
  }
  stage->blocks_left = count;
  stage->block_count = count;
}

void stage_read_layout(Stage* stage, std::FILE* file) {
  // The 24 columns never reach further into a file than this.
  std::array<char, LAYOUT_TEXT_MAX_BYTES> text{};
  const std::size_t size = std::fread(text.data(), 1, text.size(), file);
  stage_fill_layout(stage, layout_parse_text(text.data(), size));
}

void stage_load_layout(Stage* stage, const char* path) {
  // A pipe or a folder there is no layout: it is never waited on.
  ReadOpen status;
  std::FILE* file = regular_file_open(path, &status);
  if (file == nullptr) {
    clear_blocks(stage);
    std::printf("File not found - %s\n", path);
    stage->blocks_left = 0;
    stage->block_count = 0;
    return;
  }
  stage_read_layout(stage, file);
  std::fclose(file);
}
