/*
 * Picks the words by ruling out a missing flow or set, other screens and a playing demo; only an
 * unnamed set gets CODE_LABEL.
 */
#include "app/set_label.h"

#include "flow/stage_set.h"

std::string set_label(const RunSwitch* run) {
  const GameFlow* flow = run != nullptr ? run_switch_flow(run) : nullptr;
  if (flow == nullptr || flow->set == nullptr) return "";
  if (flow->state != FLOW_TITLE && flow->state != FLOW_TITLE_LEAVE) return "";
  if (run->demo != nullptr && run->demo->playing != 0) return "";
  return flow->set->name.empty() ? std::string(CODE_LABEL) : SET_LABEL_PREFIX + flow->set->name;
}
