/*
 * Asks the flow first, so touch matters only during a wait.
 */
#include "app/press_hint.h"

const char* press_hint(const GameFlow* flow, int touch) {
  if (gameflow_waits_for_press(flow) == 0) return "";
  return touch != 0 ? PRESS_HINT_TOUCH : PRESS_HINT_KEYS;
}
