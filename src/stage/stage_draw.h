// The stage screen: writes the stage's sprite slots from the Stage record. Called once
// per tick by the stage state machine; never draws by itself.
#pragma once

#include "stage/stage.h"

// Sprite slots of the stage screen.
constexpr int SLOT_BACKGROUND = 0;
constexpr int SLOT_SHADOW_BASE = 100;
constexpr int SLOT_BLOCK_BASE = 300;
constexpr int SLOT_ITEM_BASE = 600;
constexpr int SLOT_BALL_BASE = 880;
constexpr int SLOT_PADDLE = 896;
constexpr int SLOT_FRAME_TOP = 900;
constexpr int SLOT_FRAME_BOTTOM = 901;
constexpr int SLOT_FRAME_RIGHT = 902;
constexpr int SLOT_SCORE_LABEL = 910;
constexpr int SLOT_SCORE_DIGITS = 911;
constexpr int SLOT_STOCK_LABEL = 920;
constexpr int SLOT_STOCK_ICONS = 921;
constexpr int SLOT_BANNER = 935;
constexpr int SLOT_STAGE_NUMBER = 936;

// A moving paddle alternates between two pictures every half of this many ticks of
// state_ticks; nothing else reads state_ticks by its phase.
constexpr int PADDLE_FRAME_PERIOD = 20;

// The paddle's centre on the screen, y in 1/1024 px: the field sits below the frame's
// top edge.
std::int32_t stage_paddle_screen_y(const Stage* stage);

// True while a cleared stage waits for a start button with nothing on screen that asks
// for one: every ball is home and the clear banner has gone.
bool stage_waits_for_press(const Stage* stage);

void stage_draw_play(Stage* stage);
void stage_draw_clear(Stage* stage);
void stage_draw_game_over(Stage* stage);

void draw_background(Stage* stage);
void draw_frame(Stage* stage);
void draw_paddle(Stage* stage);
void draw_balls(Stage* stage);
void draw_blocks(Stage* stage);
void draw_items(Stage* stage);
void draw_score_panel(Stage* stage);
void draw_stage_banner(Stage* stage);
void draw_clear_banner(Stage* stage);
void draw_game_over_banner(Stage* stage);
