// The game flow state machine: title, the ten stages of a run, ending, hi-score entry.
#include "flow/gameflow.h"

#include "flow/kept_runs.h"
#include "flow/run_header.h"
#include "flow/screens.h"
#include "flow/stage_set.h"
#include "flow/stage_table.h"
#include "fixed/wait_counter.h"
#include "input/input.h"
#include "platform/file_lock.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "stage/stage_draw.h"

#include <cstdio>
#include <new>

namespace {

constexpr const char* TITLE_PATH = "data/title01.png";

constexpr int TITLE_LEAVE_STEP = 4;     // the prompt blinks four times as fast
constexpr int TITLE_LEAVE_END = 240;    // the start delay ends once counter passes this
constexpr int ENDING_LAST_TICK = 999;   // the ending is drawn with counter 0..999

void new_run(GameFlow* flow) {
  if (flow->stage != nullptr) flow->draws += flow->stage->draws;
  stage_destroy(flow->stage);
  flow->stage = stage_create(flow->display);
  if (flow->stage == nullptr) {
    // No memory for the run: back to the title; the next start press tries again.
    flow->state = FLOW_LOAD_TITLE;
    return;
  }
  stage_new_game(flow->stage);
  flow->stage_number = flow->set != nullptr ? flow->set->stages[0].number : 1;
  flow->set_index = 0;
  flow->score = 0;
  flow->state = FLOW_STAGE_SETUP;
}

void stage_setup_current(GameFlow* flow) {
  const int row = flow->stage_number - 1;
  if (flow->set != nullptr) {
    stage_setup_layout(flow->stage, flow->set->stages[flow->set_index].layout,
                       flow->stage_pictures[row].data(), STAGE_TABLE.launch_speed[row],
                       STAGE_TABLE.top_speed[row], flow->stage_number);
  } else {
    stage_setup(flow->stage, STAGE_TABLE.layout_file[row], flow->stage_pictures[row].data(),
                STAGE_TABLE.launch_speed[row], STAGE_TABLE.top_speed[row], flow->stage_number);
  }
  stage_set_score(flow->stage, flow->score);
  flow->state = FLOW_STAGE_PLAY;
}

void stage_play(GameFlow* flow) {
  const std::int32_t result = stage_tick(flow->stage);
  if (result == STAGE_RESULT_CLEARED) {
    flow->score = stage_score(flow->stage);
    if (flow->set != nullptr) {
      flow->set_index += 1;
      if (flow->set_index >= flow->set->count) {
        flow->state = FLOW_ENDING_START;
      } else {
        flow->stage_number = flow->set->stages[flow->set_index].number;
        flow->state = FLOW_STAGE_SETUP;
      }
    } else if (flow->stage_number >= STAGE_COUNT) {
      flow->state = FLOW_ENDING_START;
    } else {
      flow->stage_number += 1;
      flow->state = FLOW_STAGE_SETUP;
    }
  } else if (result == STAGE_RESULT_FAILED) {
    flow->score = stage_score(flow->stage);
    flow->state = FLOW_HISCORE;
  }
}

// Whether score goes into the table: some entry is at or below it.
bool score_enters(const GameFlow& flow) {
  for (const int entry : flow.hiscores) {
    if (entry <= flow.score) return true;
  }
  return false;
}

// The run that just ended is written beside the ranking before the ranking itself, so
// no moment leaves an entry pointing at a run that is not there yet. Where the caller
// asked for it, the run is also left in finished_run, kept or not.
void keep_run(GameFlow* flow, bool entered) {
  RunTape& tape = flow->tape;
  const bool whole = tape.taping != 0 && tape.faithful != 0;
  tape.taping = 0;
  const std::string ranking = gameflow_ranking_path(flow);
  const bool keep = whole && entered && !ranking.empty();
  const bool offer = whole && flow->finished_run_wanted != 0;
  if (keep || offer) {
    const std::string header = run_header_format(run_header_for(flow->set, tape.draws));
    const std::string text = run_tape_text(&tape, header, flow->stage_number, flow->score);
    std::string error;
    if (keep && !kept_run_write(ranking, text, flow->score, &error)) {
      std::fprintf(stderr, "zelq-block: the run is not kept: %s\n", error.c_str());
    }
    if (offer) flow->finished_run = text;
  }
  if (flow->finished_run_wanted != 0) {
    if (!offer) flow->finished_run.clear();
    flow->finished_run_ended = 1;
  }
  tape.lines = std::string();  // the memory goes back until the next run
}

bool save_ranking(GameFlow* flow) {
  if (flow->set == nullptr) return hiscores_save(flow);
  return stage_set_ranking_save(flow->set->ranking_path, flow->hiscores);
}

// Another game on the same ranking may have saved it since this one read it: its entries
// join this one's, so the save keeps both games' and the prune both games' runs.
void read_ranking_again(GameFlow* flow, const std::string& ranking) {
  if (ranking.empty()) return;
  Hiscores on_disk = flow->hiscores;
  const char* which = flow->set != nullptr ? "the set's ranking" : "the ranking";
  if (hiscores_read_again(ranking, which, &on_disk) != RANKING_READ || on_disk == flow->hiscores) return;
  flow->hiscores = hiscores_merge(flow->hiscores, on_disk);
}

// The hi-score row with the ranking kept: under the ranking's lock, the file read again,
// the run written beside it, the ranking saved, and only a saved ranking's runs pruned.
void enter_and_save(GameFlow* flow) {
  const std::string ranking = gameflow_ranking_path(flow);
  FileLock lock = ranking.empty() ? FileLock{-1} : file_lock_take(ranking);
  read_ranking_again(flow, ranking);
  const bool entered = score_enters(*flow);
  hiscore_insert(flow);
  keep_run(flow, entered);
  if (save_ranking(flow)) kept_runs_prune(ranking, flow->hiscores);
  file_lock_release(&lock);
  if (!ranking.empty()) platform_runs_saved(kept_runs_folder(ranking).c_str());
}

}  // namespace

GameFlow* gameflow_create(Display* display) {
  GameFlow* flow = new (std::nothrow) GameFlow{};
  if (flow == nullptr) return nullptr;
  flow->display = display;
  flow->state = FLOW_LOAD_SHEET;
  flow->stage = nullptr;
  flow->hiscore_saving = 1;
  stage_pictures_load(flow);
  hiscores_load(flow);
  return flow;
}

GameFlow* gameflow_create_bare(Display* display) {
  GameFlow* flow = new (std::nothrow) GameFlow{};
  if (flow == nullptr) return nullptr;
  flow->display = display;
  flow->state = FLOW_LOAD_SHEET;
  flow->hiscore_saving = 0;
  return flow;
}

std::int64_t gameflow_draws(const GameFlow* flow) {
  if (flow == nullptr) return 0;
  return flow->draws + (flow->stage != nullptr ? flow->stage->draws : 0);
}

const char* gameflow_ending_path(const GameFlow* flow) {
  return flow != nullptr && flow->set != nullptr ? ENDING_SET_PATH : ENDING_PATH;
}

std::string gameflow_ranking_path(const GameFlow* flow) {
  if (flow == nullptr) return "";
  return flow->set != nullptr ? flow->set->ranking_path : std::string(HISCORE_PATH);
}

void gameflow_destroy(GameFlow* flow) {
  if (flow == nullptr) return;
  stage_destroy(flow->stage);
  delete flow;
}

int gameflow_tick(GameFlow* flow, int /*tick*/) {
  if (flow == nullptr) return 0;
  if (flow->tape.taping != 0) run_tape_add(&flow->tape, input_held(0), input_pressed(0));
  switch (flow->state) {
    case FLOW_LOAD_SHEET:
      display_load_image(flow->display, IMAGE_SHEET, SHEET_PATH);
      flow->state = FLOW_LOAD_TITLE;
      break;
    case FLOW_LOAD_TITLE:
      display_load_image_converted(flow->display, IMAGE_PICTURE, TITLE_PATH);
      flow->counter = 0;
      flow->state = FLOW_TITLE;
      if (flow->set != nullptr && flow->set->skip_title != 0 && flow->set_entered == 0) {
        flow->set_entered = 1;
        flow->state = FLOW_NEW_RUN;
        // The run begins without a start press, as its replay does: taped from the next
        // tick on, after the two that brought the game here.
        run_tape_start(&flow->tape, gameflow_draws(flow));
      }
      break;
    case FLOW_TITLE:
      flow->counter = wait_counter_next(flow->counter, TITLE_PROMPT_PERIOD);
      title_screen_draw(flow);
      ranking_draw(flow);
      if ((input_pressed(0) & BTN_START_MASK) != 0) {
        run_tape_start(&flow->tape, gameflow_draws(flow));
        run_tape_add(&flow->tape, input_held(0), input_pressed(0));
        // A set that skips the title replays straight into its stage: a run started from
        // its title again has no recording that replays.
        if (flow->set != nullptr && flow->set->skip_title != 0) flow->tape.faithful = 0;
        effect_play(SE_RUN_START);
        flow->counter = 0;
        flow->state = FLOW_TITLE_LEAVE;
      }
      break;
    case FLOW_TITLE_LEAVE:
      flow->counter += TITLE_LEAVE_STEP;
      title_screen_draw(flow);
      ranking_draw(flow);
      if (flow->counter > TITLE_LEAVE_END) {
        hide_all_sprites(flow);
        flow->state = FLOW_NEW_RUN;
      }
      break;
    case FLOW_NEW_RUN:
      new_run(flow);
      break;
    case FLOW_STAGE_SETUP:
      stage_setup_current(flow);
      break;
    case FLOW_STAGE_PLAY:
      stage_play(flow);
      break;
    case FLOW_ENDING_START:
      display_load_image(flow->display, IMAGE_PICTURE, gameflow_ending_path(flow));
      flow->counter = 0;
      hide_all_sprites(flow);
      ending_screen_draw(flow);
      music_play_once(MUSIC_ENDING);
      flow->state = FLOW_ENDING;
      break;
    case FLOW_ENDING:
      ending_screen_draw(flow);
      flow->counter += 1;
      if (flow->counter > ENDING_LAST_TICK) {
        flow->counter = 0;
        flow->state = FLOW_HISCORE;
      }
      break;
    case FLOW_HISCORE: {
      if (flow->hiscore_saving != 0) {
        enter_and_save(flow);
      } else {
        hiscore_insert(flow);
      }
      flow->tape.taping = 0;
      hide_all_sprites(flow);
      flow->state = FLOW_LOAD_TITLE;
      break;
    }
    default:
      break;  // not a state: nothing happens
  }
  return 1;
}

void gameflow_use_set(GameFlow* flow, const StageSet* set) {
  if (flow == nullptr || set == nullptr || set->count < 1) return;
  flow->set = set;
  stage_set_ranking_load(set->ranking_path, &flow->hiscores);
}

int gameflow_score(const GameFlow* flow) {
  if (flow == nullptr) return 0;
  return flow->stage != nullptr ? stage_score(flow->stage) : flow->score;
}

int gameflow_paddle_y(const GameFlow* flow, std::int32_t* y) {
  if (flow == nullptr || flow->state != FLOW_STAGE_PLAY || flow->stage == nullptr) return 0;
  *y = stage_paddle_screen_y(flow->stage);
  return 1;
}

int gameflow_waits_for_press(const GameFlow* flow) {
  return flow != nullptr && flow->state == FLOW_STAGE_PLAY && stage_waits_for_press(flow->stage) ? 1 : 0;
}

void hide_all_sprites(GameFlow* flow) {
  if (flow == nullptr) return;
  display_hide_sprites(flow->display);
}

void hiscore_insert(GameFlow* flow) {
  if (flow == nullptr) return;
  auto& table = flow->hiscores;
  for (int i = 0; i < HISCORE_COUNT; ++i) {
    if (table[i] <= flow->score) {
      for (int j = HISCORE_COUNT - 1; j > i; --j) table[j] = table[j - 1];
      table[i] = flow->score;
      return;
    }
  }
}
