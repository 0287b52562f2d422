// The fixed screens of the game flow: title with its blinking prompt, the hi-score
// ranking, and the ending with its sliding pieces. Each writes sprite slots only.
#pragma once

#include "flow/gameflow.h"

// The title's prompt is shown for half of every period of this many ticks of the flow's
// counter, hidden for the other half.
constexpr int TITLE_PROMPT_PERIOD = 60;

void title_screen_draw(GameFlow* flow);
void ranking_draw(GameFlow* flow);
void ending_screen_draw(GameFlow* flow);
// Writes an n-digit decimal number downwards from (x, y), digit k into slot
// 910 + base_slot + k, leading zeros drawn, clamped to n nines.
void number_draw(GameFlow* flow, int x, int y, int digits, int base_slot, int value);
