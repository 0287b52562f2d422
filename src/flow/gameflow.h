// The top of the game logic: a ten-state machine from the title screen through the ten
// stages and the ending to the hi-score entry. The frame loop calls gameflow_tick once
// per logic tick, right after input_poll; each call performs exactly one state's row.
#pragma once

#include "flow/run_tape.h"
#include "render/display.h"
#include "stage/stage.h"

#include <array>
#include <cstdint>
#include <string>

struct StageSet;

constexpr int STAGE_COUNT = 10;
constexpr int HISCORE_COUNT = 5;
constexpr int PATH_SIZE = 256;

enum FlowState : int {
  FLOW_LOAD_SHEET = 0,
  FLOW_LOAD_TITLE = 1,
  FLOW_TITLE = 2,
  FLOW_TITLE_LEAVE = 3,
  FLOW_NEW_RUN = 4,
  FLOW_STAGE_SETUP = 5,
  FLOW_STAGE_PLAY = 6,
  FLOW_ENDING_START = 7,
  FLOW_ENDING = 8,
  FLOW_HISCORE = 9,
};

constexpr const char* ENDING_PATH = "ending01.png";  // in the working directory itself
// The ending of a set or a code, which may have any number of stages: the same picture
// with words that hold for any run.
constexpr const char* ENDING_SET_PATH = "data/ending02.png";

struct GameFlow {
  int counter;       // ticks of the current screen: title blink, start delay, ending
  Display* display;  // not owned
  int state;
  Stage* stage;      // owned; the current run's, none before the first run
  int stage_number;  // 1..10
  int score;         // the run's score, carried from stage to stage
  std::array<int, HISCORE_COUNT> hiscores;  // entry 0 the highest
  std::array<std::array<char, PATH_SIZE>, STAGE_COUNT> stage_pictures;  // "" where none
  int hiscore_saving;  // 1: the ranking file is rewritten after every run; a replay sets 0
  const StageSet* set;  // not owned; none: the game's own ten stages
  int set_index;        // the set's stage being played, 0 first
  int set_entered;      // 1 once a set that skips the title has started its first run
  std::int64_t draws;   // pseudo-random numbers drawn by the runs whose Stage is released
  RunTape tape;         // the run under way, from its start press, for keeping it
  // 1: every faithful run that ends leaves its recording in finished_run, whether or
  // not it entered the ranking (the page's Send); the caller takes it from there.
  int finished_run_wanted;
  std::string finished_run;
  // 1 once any run has ended since the caller last looked, with finished_run empty for
  // one that cannot be sent: the caller drops the run it held, which is no longer the last.
  int finished_run_ended;
};

// Reads the stage picture list and the hi-score file. None when memory runs out.
// hiscore_saving starts at 1.
GameFlow* gameflow_create(Display* display);
// The same without reading either file (no paths, five zeros) and with hiscore_saving 0:
// for a replay that only checks the play.
GameFlow* gameflow_create_bare(Display* display);
void gameflow_destroy(GameFlow* flow);  // accepts none; releases the Stage too
// Plays set (kept by the caller for the flow's life) in place of the game's ten stages,
// with the set's ranking in place of the game's. Call once, before the first tick.
void gameflow_use_set(GameFlow* flow, const StageSet* set);
// One step of the flow. Returns 1, or 0 when flow is none.
int gameflow_tick(GameFlow* flow, int tick);
// 1 while a stage of the run waits for a start button to go on with no sign on screen
// that it does (stage_waits_for_press); 0 on every other screen and for none.
int gameflow_waits_for_press(const GameFlow* flow);
void hide_all_sprites(GameFlow* flow);
// Enters flow->score into the table above the first entry it reaches or equals.
void hiscore_insert(GameFlow* flow);
// Pseudo-random numbers drawn since the program started, as gameflow_create found it.
std::int64_t gameflow_draws(const GameFlow* flow);
// The ending picture a run of this flow reaches: ENDING_PATH for the game's own ten
// stages, ENDING_SET_PATH for a set or a code.
const char* gameflow_ending_path(const GameFlow* flow);
// The ranking file this flow saves ("" when its ranking is not kept).
std::string gameflow_ranking_path(const GameFlow* flow);
// The score the player sees now: the stage's while a run has one, else the run's.
int gameflow_score(const GameFlow* flow);
// The paddle's centre on the screen (y, 1/1024 px) while a stage is being played.
// Returns 0, leaving y alone, on every other screen and for none.
int gameflow_paddle_y(const GameFlow* flow, std::int32_t* y);
