#include "app/title_demo.h"

#include <stdlib.h>  // initstate, setstate

#include <array>
#include <cstdlib>
#include <string>

#include "app/game_setup.h"
#include "input/input.h"

namespace {

// The demo draws from a generator of its own. The C library's rand draws from the state
// random() uses, so keeping the game's state aside and giving it back leaves the next
// run drawing exactly what it would have drawn without the demo.
constexpr std::size_t GENERATOR_STATE_BYTES = 128;  // the size of the library's own state
std::array<char, GENERATOR_STATE_BYTES> demo_generator{};

char* generator_set_aside() { return initstate(RANDOM_SEED, demo_generator.data(), demo_generator.size()); }
void generator_give_back(char* live) {
  if (live != nullptr) setstate(live);
}

int begin(TitleDemo* demo, GameFlow* flow) {
  const std::string path = title_demo_run_path(flow);
  std::string error;
  if (!input_script_load(path, &demo->script, &error)) return 0;
  // The shipped run was played on the game's own stages.
  const StageSet* set = path == DEMO_SHIPPED_RUN ? nullptr : flow->set;
  demo->live_generator = generator_set_aside();
  if (replay_run_start(&demo->run, flow->display, &demo->script, set, 0) == 0) {
    replay_run_end(&demo->run);
    generator_give_back(demo->live_generator);
    demo->live_generator = nullptr;
    return 0;
  }
  demo->levels = sound_levels();
  SoundLevels silent = demo->levels;
  silent.mute = 1;
  sound_set_levels(silent);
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

std::string title_demo_run_path(const GameFlow*) { return DEMO_SHIPPED_RUN; }

void title_demo_stop(TitleDemo* demo, GameFlow* flow) {
  if (demo->playing == 0) return;
  replay_run_end(&demo->run);
  music_stop();
  effects_stop();
  sound_set_levels(demo->levels);
  generator_give_back(demo->live_generator);
  demo->live_generator = nullptr;
  demo->playing = 0;
  demo->idle = 0;
  input_hold_pad0_forget();
  if (flow != nullptr) {
    // As after a run: the title picture again, the demo's sprites gone.
    hide_all_sprites(flow);
    flow->state = FLOW_LOAD_TITLE;
  }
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
  const int result = gameflow_tick(flow, tick);
  const bool quiet = flow->state == FLOW_TITLE && input_any_down() == 0 && input_held(0) == 0;
  demo->idle = quiet ? demo->idle + 1 : 0;
  if (demo->idle >= DEMO_IDLE_TICKS && begin(demo, flow) == 0) demo->idle = 0;  // no run to show: wait again
  return result;
}
