// The title's demo: after DEMO_IDLE_TICKS on the title with no input, the best kept run of
// the ranking on show (the highest place with a run that plays here; the shipped one when
// none does) plays hushed (sound_set_hushed) in a game flow of its own, with DEMO_MARKER
// over the picture: the volume and mute keys meanwhile set the player's levels, heard
// after it. Any key, button, click or tap ends it (a replay's keys too), as do its last
// tick and DEMO_MAX_TICKS; the title then comes back, and the press that ended it starts
// no run.
// The game's own flow stands still meanwhile and keeps its ranking, and the generator the
// next run draws from is given back as the demo found it.
//
// Call title_demo_tick in place of gameflow_tick for every tick, after input_poll. With
// demos off it is exactly gameflow_tick.
#pragma once

#include <cstdint>
#include <string>

#include "app/replay_run.h"
#include "flow/stage_set.h"
#include "flow/gameflow.h"
#include "input/input_script.h"
#include "sound/sound.h"

constexpr std::int32_t DEMO_IDLE_TICKS = 1250;  // 20 s of 16 ms ticks
constexpr std::int32_t DEMO_MAX_TICKS = 3750;   // 60 s
// Made by the simulator's bot on the game's own stages.
constexpr const char* DEMO_SHIPPED_RUN = "data/demo.rec";
// What the picture says while the demo plays, where a replay says its speed.
constexpr const char* DEMO_MARKER = "DEMO";

struct TitleDemo {
  int on;                // 1: demos wanted ("demo yes", --demo)
  std::int32_t idle;     // title ticks in a row without input
  int playing;           // 1 while a demo plays
  std::int32_t played;   // ticks of the demo on show
  InputScript script;    // the run on show
  StageSet set;          // the stages it plays on, when not the game's own
  ReplayRun run;
};

// Demos on or off; nothing else is set up until one plays.
TitleDemo title_demo_start(int on);
// One tick of the game: the flow's (counting the title's quiet ticks), or the demo's.
// Returns what gameflow_tick returns.
int title_demo_tick(TitleDemo* demo, GameFlow* flow, std::int32_t tick);
// Ends a demo on show, its marker gone, and gives the title back (at shutdown too);
// nothing otherwise.
void title_demo_stop(TitleDemo* demo, GameFlow* flow);
