// Where a layout's cells stand on the play field: column 0 (the file's first line) at
// the right, cell 0 at the top, each cell one block. The loader puts blocks on this
// grid and the stage editor finds the cell under the pointer on it.
#pragma once

#include <cstdint>

#include "stage/layout_text.h"

constexpr std::int32_t FIELD_SCREEN_TOP = 8;  // screen y of field y 0: the field is drawn 8 px down
constexpr std::int32_t GRID_RIGHT_X = 416;    // field x just right of column 0
constexpr std::int32_t GRID_TOP_Y = 0;        // field y of cell 0's top edge
constexpr std::int32_t GRID_CELL_W = 16;      // a block's width, one column
constexpr std::int32_t GRID_CELL_H = 32;      // a block's height, one cell

// A cell's left and top edges and its centre, in field coordinates.
constexpr std::int32_t grid_left_x(int column) { return GRID_RIGHT_X - GRID_CELL_W * (column + 1); }
constexpr std::int32_t grid_top_y(int cell) { return GRID_TOP_Y + GRID_CELL_H * cell; }
constexpr std::int32_t grid_centre_x(int column) { return grid_left_x(column) + GRID_CELL_W / 2; }
constexpr std::int32_t grid_centre_y(int cell) { return grid_top_y(cell) + GRID_CELL_H / 2; }

// The cell under field point (x, y); false off the grid, the border above it included.
// Both offsets are checked to be non-negative first, so the division's rounding (toward
// zero) is the floor.
constexpr bool grid_cell_at(std::int32_t x, std::int32_t y, int* column, int* cell) {
  const std::int32_t from_right = GRID_RIGHT_X - 1 - x;
  const std::int32_t from_top = y - GRID_TOP_Y;
  if (from_right < 0 || from_top < 0) return false;
  const std::int32_t c = from_right / GRID_CELL_W;
  const std::int32_t j = from_top / GRID_CELL_H;
  if (c >= LAYOUT_COLUMNS || j >= LAYOUT_CELLS) return false;
  *column = static_cast<int>(c);
  *cell = static_cast<int>(j);
  return true;
}

static_assert(grid_centre_x(0) == 408 && grid_centre_y(0) == 16,
              "column 0's top block is centred at (408, 16)");
static_assert(grid_centre_x(LAYOUT_COLUMNS - 1) == 40, "the last column stands at x 40");
