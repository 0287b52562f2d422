// The play operations the stage state machine runs each tick: paddle, launch, balls,
// score items and the recall of the balls after a clear.
//
// Positions are in 1/1024 px, directions in whole degrees 0..360 (see fixed/fixed.h).
// Every operation works on the Stage it is given and nothing else, apart from the
// input queries, the sound requests and the program's pseudo-random generator
// (platform/random.h).
#pragma once

#include "stage/stage.h"

#include <cstdint>

// Every tick of the playing, clear and game-over states: moves the paddle from the
// held buttons of pad 0 and sets paddle_motion.
void paddle_step(Stage* stage);
// How far the paddle moves in a tick with these buttons of pad 0 held: 3072 (3 px), or
// 6144 with a fast button (BTN_3..BTN_6).
std::int32_t paddle_step_size(std::uint32_t held);
// paddle_step for a given held mask of pad 0 (BTN_* bits); reads no input itself.
void paddle_step_buttons(Stage* stage, std::uint32_t held);
// Playing state, after paddle_step: launches one ball on a new press of a launch
// button; the first launch of the stage starts its music.
void ball_launch(Stage* stage);
// ball_launch for a given newly-pressed mask of pad 0; reads no input itself.
void ball_launch_buttons(Stage* stage, std::uint32_t pressed);
// Playing state, after ball_launch: moves every ball, bounces it off walls, paddle and
// blocks, breaks blocks and releases their score items.
void balls_step(Stage* stage);
// Reflects a ball off the faces of a block it has hit; changes angle, x and y only.
void ball_bounce_block(Ball* ball, const Block* block);
// Releases one score item at (x, y) whole px around the breaking ball's angle;
// draws twice from that generator. Does nothing (and draws nothing) when all items fly.
void item_spawn(Stage* stage, std::int32_t x, std::int32_t y, std::int32_t angle, std::int32_t value);
// Playing, clear and game-over states: moves the items and collects those past the
// paddle face into the score.
void items_step(Stage* stage);
// Clear state, before items_step: from state_ticks 90 on, flies the balls home and
// returns them to the stock.
void balls_recall_step(Stage* stage);
// One tick of homing: angle (0..360) turned 8 degrees the short way toward the
// heading target (0..359); the result is 0..359.
std::int32_t homing_turn(std::int32_t angle, std::int32_t target);
