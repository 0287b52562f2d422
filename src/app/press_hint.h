// The hint a player may ask for (--hints, the page): words over the picture while the
// game waits for a start button with nothing on screen that asks for one. The words are
// drawn by the display's output step, never into the sprite table, so the game's frames
// are the same with or without them.
#pragma once

#include "flow/gameflow.h"

constexpr const char* PRESS_HINT_KEYS = "PRESS SPACE";
constexpr const char* PRESS_HINT_TOUCH = "TAP";

// The words for this tick ("" when the flow waits for nothing); touch 1 names a tap.
const char* press_hint(const GameFlow* flow, int touch);
