/*
 * Keeps the last answer in marks, keyed on the flow and its ranking, so an unchanged title costs
 * two comparisons.
 */
#include "app/run_marks.h"

#include "flow/kept_runs.h"

std::uint32_t run_marks_update(RunMarks* marks, const RunSwitch* run) {
  const GameFlow* flow = run != nullptr && run->replay == nullptr ? run_switch_flow(run) : nullptr;
  const bool title = flow != nullptr && (flow->state == FLOW_TITLE || flow->state == FLOW_TITLE_LEAVE) &&
                     (run->demo == nullptr || run->demo->playing == 0);
  // Dropping the flow makes the next title frame read the list afresh.
  if (!title) {
    marks->flow = nullptr;
    return 0;
  }
  if (marks->flow == flow && marks->ranking == flow->hiscores) return marks->places;
  marks->flow = flow;
  marks->ranking = flow->hiscores;
  marks->places = 0;
  for (const KeptRun& kept : kept_runs_list(gameflow_ranking_path(flow), flow->hiscores)) {
    // Places count from 1: kept runs at 1 and 3 give 1 | 4 = 5.
    if (!kept.path.empty()) marks->places |= 1u << (kept.place - 1);
  }
  return marks->places;
}
