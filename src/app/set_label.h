// Whose ranking the title shows when it is not the game's own: a set's name, or the word
// that a stage code's run is on show, drawn along the bottom of the picture by the
// display's output step (display_set_label), never into the sprite table, so the frames
// are the same with or without it. A fresh set's ranking of zeros then never looks like
// the player's own ranking wiped.
#pragma once

#include "app/run_switch.h"

#include <string>

constexpr const char* SET_LABEL_PREFIX = "SET: ";
constexpr const char* CODE_LABEL = "STAGE CODE";  // a code has no name, and is too long to show

// The words for the frame about to be shown: "SET: " and the set's name, or CODE_LABEL,
// while the title of a set or a code is up (run_switch_flow's), and not under the title's
// demo, which plays where the label would stand; "" on every other screen and for the
// game's own stages.
std::string set_label(const RunSwitch* run);
