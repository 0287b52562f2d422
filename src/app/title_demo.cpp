#include "app/title_demo.h"

#include <string>

#include "app/run_verify.h"
#include "flow/kept_runs.h"
#include "input/input.h"

namespace {

// Reads the run at path for the ranking on show (set; none: the game's own stages) into
// the demo.
bool read_run(TitleDemo* demo, const std::string& path, const StageSet* set, RunHeader* header,
              const StageSet** played) {
  std::string error;
  return replay_recording_read(path, set, &demo->script, &demo->set, header, played, &error, REPLAY_OF_RANKING);
}

// The best kept run of the ranking on show that plays here, else the shipped one.
int begin(TitleDemo* demo, GameFlow* flow) {
  RunHeader header;
  const StageSet* set = nullptr;
  bool read = false;
  for (const KeptRun& kept : kept_runs_list(gameflow_ranking_path(flow), flow->hiscores)) {
    if (!kept.path.empty() && read_run(demo, kept.path, flow->set, &header, &set)) {
      read = true;
      break;
    }
  }
  // Made on the game's own stages.
  if (!read) read = read_run(demo, DEMO_SHIPPED_RUN, nullptr, &header, &set);
  if (!read) return 0;
  if (replay_run_start(&demo->run, flow->display, &demo->script, set, header.draws) == 0) {
    replay_run_end(&demo->run);
    run_seed_generator(gameflow_draws(flow));  // the generator as the game left it
    return 0;
  }
  // Hushed, not muted: the mute key stays the player's while the demo plays.
  sound_set_hushed(1);
  // Over the picture only, as a replay's marker: the frame stays the run's.
  display_set_marker(flow->display, DEMO_MARKER);
  demo->playing = 1;
  demo->played = 0;
  return 1;
}

}  // namespace

TitleDemo title_demo_start(int on) {
  TitleDemo demo{};
  demo.on = on != 0 ? 1 : 0;
  return demo;
}

void title_demo_stop(TitleDemo* demo, GameFlow* flow) {
  if (demo->playing == 0) return;
  replay_run_end(&demo->run);
  music_stop();
  effects_stop();
  sound_set_hushed(0);
  display_set_marker(flow != nullptr ? flow->display : nullptr, "");
  demo->playing = 0;
  demo->idle = 0;
  replay_run_give_title_back(flow);
}

int title_demo_tick(TitleDemo* demo, GameFlow* flow, std::int32_t tick) {
  if (demo->on == 0 || flow == nullptr) return gameflow_tick(flow, tick);
  if (demo->playing != 0) {
    // The press that ends the demo is spent on it: the title's flow does not see it.
    if (input_any_down() != 0 || demo->played >= DEMO_MAX_TICKS || demo->run.over != 0) {
      title_demo_stop(demo, flow);
      return 1;
    }
    replay_run_tick(&demo->run, tick, 0);
    demo->played += 1;
    return 1;
  }
  const int was = flow->state;
  const int result = gameflow_tick(flow, tick);
  // Ticks of the title itself: the one that loads its picture is not one yet.
  const bool quiet = was == FLOW_TITLE && flow->state == FLOW_TITLE && input_any_down() == 0 && input_held(0) == 0;
  demo->idle = quiet ? demo->idle + 1 : 0;
  if (demo->idle >= DEMO_IDLE_TICKS && begin(demo, flow) == 0) demo->idle = 0;  // no run to show: wait again
  return result;
}
