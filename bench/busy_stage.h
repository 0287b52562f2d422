// The busiest stage screen the game can show, built straight into the records, for the
// frame benchmarks: 192 blocks, ten balls in play (eight of them large and turned),
// all 128 score items homing, the stage banner, score digits and stock icons.
#pragma once

#include "render/display.h"
#include "stage/stage.h"

#include <cstddef>

struct BusyStage {
  Display* display;  // owned
  Stage* stage;      // owned, drawing into display
  Stage snapshot;    // the stage as built; busy_stage_reset copies it back
  int real_sheet;    // 1 when the shipped sprite sheet was loaded, 0 for a stand-in
  int real_picture;  // likewise for the stage picture
};

// Needs SDL video up (the dummy driver is fine). Returns none when the display or the
// stage cannot be made, for instance while the renderer is still a stub.
BusyStage* busy_stage_create();
void busy_stage_destroy(BusyStage* busy);  // accepts none
// Puts the stage back as built, so every timed tick starts from the same state.
void busy_stage_reset(BusyStage* busy);

// Bytes the blits of one present write into the screen for the current sprite table:
// each visible sprite's destination rectangle clipped to the screen (and, for the plain
// path, to its source image), four bytes a pixel.
std::size_t frame_blit_bytes(Display* display);
