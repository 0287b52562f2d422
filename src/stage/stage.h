// One stage of play: the Stage record with its blocks, balls and score items, the
// layout file loader and the per-tick stage state machine.
#pragma once

#include "render/display.h"
#include "stage/layout_text.h"

#include <array>
#include <cstdint>
#include <cstdio>

constexpr int MAX_BLOCKS = 512;
constexpr int MAX_BALLS = 10;
constexpr int MAX_ITEMS = 128;

enum StageState : std::int32_t {
  STAGE_STATE_START = 0,
  STAGE_STATE_PLAY = 1,
  STAGE_STATE_CLEAR = 2,
  STAGE_STATE_GAME_OVER = 3,
  STAGE_STATE_END = 4,
};

enum StageResult : std::int32_t {
  STAGE_RESULT_NONE = 0,
  STAGE_RESULT_CLEARED = 1,
  STAGE_RESULT_FAILED = 2,
};

struct Block {
  std::int32_t active;
  std::int32_t height;  // whole px
  std::int32_t width;   // whole px
  std::int32_t x;       // centre, whole px
  std::int32_t y;       // centre, whole px
  std::int32_t kind;    // layout digit 1..9, picture only
  std::int32_t value;   // points per released item
};

struct Ball {
  std::int32_t active;
  std::int32_t half_width;   // whole px
  std::int32_t half_height;  // whole px
  std::int32_t x;            // centre, 1/1024 px
  std::int32_t y;            // centre, 1/1024 px
  std::int32_t speed;        // 1/1024 px per tick
  std::int32_t angle;        // degrees 0..360
  std::int32_t kind;         // look: 0..2 normal, 10..12 large
};

struct ScoreItem {
  std::int32_t active;
  std::int32_t x;          // 1/1024 px
  std::int32_t y;          // 1/1024 px
  std::int32_t countdown;  // slowing-down ticks left
  std::int32_t speed;      // 1/1024 px per tick
  std::int32_t angle;      // degrees 0..360
  std::int32_t value;
};

struct Stage {
  std::int32_t state;
  std::int32_t state_ticks;
  std::int32_t result;
  std::int32_t score;
  std::int32_t balls_in_stock;
  std::int32_t balls_in_play;
  std::int32_t launch_speed;
  std::int32_t top_speed;
  std::int32_t stage_number;
  std::int32_t blocks_left;
  std::int32_t block_count;
  std::int32_t music_started;
  std::int32_t paddle_length;  // whole px
  std::int32_t paddle_x;       // front face, whole px
  std::int32_t paddle_y;       // centre, 1/1024 px
  std::int32_t paddle_motion;  // 0 still, 1 up, 2 down
  std::array<Block, MAX_BLOCKS> blocks;
  std::array<Ball, MAX_BALLS> balls;
  std::array<ScoreItem, MAX_ITEMS> items;
  Display* display;  // not owned
  std::int64_t draws;  // pseudo-random numbers the items of this record's run have drawn
};

// Allocates a Stage with every field and entry 0, in state 0, drawing into display.
// Returns none when memory is short.
Stage* stage_create(Display* display);
void stage_destroy(Stage* stage);  // accepts none
// Per-run defaults, once after stage_create: ten balls, paddle at its start.
void stage_new_game(Stage* stage);
void stage_set_score(Stage* stage, std::int32_t points);
std::int32_t stage_score(const Stage* stage);
// Prepares the record for one stage (layout, picture, hidden sprites, no balls or
// items, speeds); score, stock and paddle carry over.
void stage_setup(Stage* stage, const char* layout_path, const char* picture_path,
                 std::int32_t launch_speed, std::int32_t top_speed, std::int32_t stage_number);
// The same set-up with a layout already read (a stage set, a stage code, the editor).
void stage_setup_layout(Stage* stage, const StageLayout& layout, const char* picture_path,
                        std::int32_t launch_speed, std::int32_t top_speed, std::int32_t stage_number);
// Reads a layout file into blocks, blocks_left and block_count; a missing file prints
// "File not found - <path>" to standard output and leaves no blocks.
void stage_load_layout(Stage* stage, const char* path);
// The layout reader itself, from an open stream (the caller keeps and closes it):
// clears every block entry, then fills them from at most 24 lines of the stream and
// sets blocks_left and block_count. Any byte sequence is accepted.
void stage_read_layout(Stage* stage, std::FILE* file);
// Fills blocks, blocks_left and block_count from a layout, as the reader does for the
// layout's text: line by line, each line from the top down.
void stage_fill_layout(Stage* stage, const StageLayout& layout);
// Loads the stage picture into image slot 1, converted to the screen format; a picture
// that cannot be loaded leaves the slot empty. Does nothing without a display.
void stage_load_picture(Stage* stage, const char* path);

// One step of the stage state machine, once per tick while the stage is played (after
// input_poll). Returns STAGE_RESULT_NONE, _CLEARED or _FAILED; once in the end state
// every further call stops the music again and returns the same result.
std::int32_t stage_tick(Stage* stage);
